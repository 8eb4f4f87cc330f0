#include "pngdatawatch.h"

#include <QBuffer>
#include <QFile>

namespace {

// The rows of the one PNG of `plan` whose data may inflate far past them
// (0: none).
qint64 WatchedRows(const CPictureReader::Plan& plan) {
    for (const PictureHeader::Still& image : plan.reads) {
        if (image.pngMayInflatePast)
            return image.pngRows;
    }
    return 0;
}

}   // namespace

CPngDataWatch::CPngDataWatch(QIODevice* device, const CPictureReader::Plan& plan) : m_device(device) {
    const qint64 rows = WatchedRows(plan);
    if (rows <= 0 || !device || plan.Refused())
        return;
    m_refusal = QStringLiteral("PNG of %1 x %2 pixels refused: its image data inflates far past its rows (%3 bytes)")
                    .arg(plan.full.width())
                    .arg(plan.full.height())
                    .arg(rows);
    const qint64 end = device->size();
    const auto* file = dynamic_cast<QFileDevice*>(device);
    const auto* buffer = dynamic_cast<QBuffer*>(device);
    if (file && (file->handle() >= 0 || !file->fileName().isEmpty())) {
        // The file the decoder reads, opened again through its descriptor
        // (whatever is at its name by now), with a place of its own.
        const QString path = file->handle() >= 0 ? QStringLiteral("/proc/self/fd/%1").arg(file->handle())
                                                 : file->fileName();
        m_thread = std::thread([this, path, end, rows] {
            QFile own(path);
            if (own.open(QIODevice::ReadOnly) && PictureHeader::PngPastRows(&own, 0, end, rows, &m_done))
                m_past = true;
        });
    } else if (buffer) {
        const QByteArray data = buffer->data();
        m_thread = std::thread([this, data, end, rows] {
            QBuffer own;
            own.setData(data);
            if (own.open(QIODevice::ReadOnly) && PictureHeader::PngPastRows(&own, 0, end, rows, &m_done))
                m_past = true;
        });
    } else {
        const qint64 at = device->pos();
        m_past = PictureHeader::PngPastRows(device, 0, end, rows);
        device->seek(at);
        return;
    }
    m_guarded = std::make_unique<CStoppableDevice>(device, &m_past);
}

CPngDataWatch::~CPngDataWatch() {
    Finish();
}

QIODevice* CPngDataWatch::Device() {
    return m_guarded ? m_guarded.get() : m_device;
}

QString CPngDataWatch::Finish() {
    m_done = true;
    if (m_thread.joinable())
        m_thread.join();
    return m_past ? m_refusal : QString();
}
