#include "picturereader.h"

#include "log.h"
#include "picturelayout.h"
#include "pictureorientation.h"
#include "pngdatawatch.h"
#include "skippingdevice.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtMath>
#include <limits>

namespace {

constexpr qint64 kMinBytesPerPixel = 4;   // what a picture takes on the screen
constexpr int kJpegSteps = 8;             // libjpeg's scales: M/8

qint64 Pixels(const QSize& size) {
    return qint64(size.width()) * size.height();
}

// The scale QImageReader asks libjpeg for when reading `full` at `target`:
// M/8 with M the smallest that still gives at least the target.
int JpegStep(const QSize& full, const QSize& target) {
    const double f = qMin(double(full.width()) / target.width(), double(full.height()) / target.height());
    return qBound(1, qCeil(kJpegSteps / f), kJpegSteps);
}

QSize JpegOutput(const QSize& full, int step) {
    return QSize(int((qint64(full.width()) * step + kJpegSteps - 1) / kJpegSteps),
                 int((qint64(full.height()) * step + kJpegSteps - 1) / kJpegSteps));
}

// A target that QImageReader reads at scale `step`/8 or below: a little
// under the exact scale, so that rounding never takes it to the next one.
QSize JpegTargetAtMost(const QSize& full, int step) {
    const auto side = [step](int length) {
        const qint64 exact = qint64(length) * step;
        qint64 t = exact / kJpegSteps;
        if (exact % kJpegSteps == 0 && t > 1)
            --t;
        return int(qMax<qint64>(1, t));
    };
    return QSize(side(full.width()), side(full.height()));
}

// What a JPEG read at `target` holds: the coefficients of a multi-scan
// stream, the spans its metadata is left out in, the picture decoded at
// scale `step`/8 (a byte a pixel for grey, copied to 32 bits to scale it or
// for the screen), the picture scaled from it to the target, and its copy
// turned as its orientation says.
qint64 JpegBytes(const PictureHeader::Jpeg& layout, int step, const QSize& target) {
    const QSize decoded = JpegOutput(layout.size, step);
    const bool grey = layout.components == 1;
    qint64 bytes = layout.coefficientBytes + layout.spans * PictureHeader::kSpanBytes +
                   PictureLayout::Bytes(decoded, grey ? 1 : kMinBytesPerPixel);
    if (grey)
        bytes += PictureLayout::Bytes(decoded, kMinBytesPerPixel);
    if (decoded != target)
        bytes += PictureLayout::Bytes(target, kMinBytesPerPixel);
    if (layout.orientation > 1)
        bytes += PictureLayout::Bytes(target, kMinBytesPerPixel);
    return bytes;
}

// The JPEG part of a plan: the decoded size within the budget.
void PlanJpeg(const PictureHeader::Jpeg& layout, CPictureReader::Plan& plan) {
    const QSize full = layout.size;
    for (int step = JpegStep(full, plan.read); step >= 1; --step) {
        const QSize target = step < JpegStep(full, plan.read) ? JpegTargetAtMost(full, step) : plan.read;
        const qint64 bytes = JpegBytes(layout, step, target);
        if (bytes <= CPictureReader::kBudgetBytes) {
            plan.read = target;
            plan.bytes = bytes;
            return;
        }
    }
    plan.size = plan.read = QSize();
    plan.refusal = QStringLiteral("%1 of %2 x %3 pixels refused: it needs %4 MiB to decode")
                       .arg(layout.multiScan ? QStringLiteral("progressive JPEG") : QStringLiteral("JPEG"))
                       .arg(full.width())
                       .arg(full.height())
                       .arg(JpegBytes(layout, 1, JpegTargetAtMost(full, 1)) >> 20);
}

// Whether every read of `reads` decodes straight at the size asked, so
// that a smaller read holds less.
bool ReadsScaled(const QVector<PictureHeader::Still>& reads) {
    if (reads.isEmpty())
        return false;
    for (const PictureHeader::Still& image : reads) {
        if (!image.scaledRead)
            return false;
    }
    return true;
}

// The largest size of `size`'s proportions whose read of `plan` fits the
// budget; an invalid size when none does.
QSize LargestWithin(const CPictureReader::Plan& plan, const QSize& size) {
    const auto at = [&size](int width) {
        return size.scaled(width, size.height(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    };
    int fits = 0;
    for (int low = 1, high = size.width(); low <= high;) {
        const int mid = low + (high - low) / 2;
        if (CPictureReader::ReadBytes(plan, at(mid)) <= CPictureReader::kBudgetBytes) {
            fits = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return fits > 0 ? at(fits) : QSize();
}

void LogWhy(const QString& why, const std::atomic<bool>* cancel) {
    LogManager::GetInstance()->Msg(cancel && cancel->load() ? 2 : 3, "%s", why.toUtf8().constData());
}

}   // namespace

QString CPictureReader::GivenUp() {
    return QStringLiteral("picture given up before it was decoded: no longer wanted");
}

QSize CPictureReader::ReadSize(const QSize& size, qint64 maxPixels) {
    if (!size.isValid() || size.isEmpty() || Pixels(size) > maxPixels)
        return {};
    if (size.width() <= kMaxSide && size.height() <= kMaxSide)
        return size;
    QSize bounded = size.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio);
    return bounded.expandedTo(QSize(1, 1));
}

CPictureReader::Plan CPictureReader::PlanRead(QIODevice* device, const QSize& within) {
    return PlanWithin(PlanHeaders(device), within);
}

CPictureReader::Plan CPictureReader::PlanHeaders(QIODevice* device) {
    Plan plan;
    if (!device || !device->isOpen()) {
        plan.refusal = QStringLiteral("no picture file");
        return plan;
    }
    // The format the decoder will take, then what it will make of the file,
    // read from the file's own headers.
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    PictureLayout::Layout layout;
    QString why;
    bool known = false;
    if (format.isEmpty())
        why = QStringLiteral("no picture size: %1").arg(reader.errorString());
    else
        known = PictureLayout::Read(device, format, layout, why);
    device->seek(0);
    plan.picture = !format.isEmpty() && layout.picture;
    if (!known) {
        plan.refusal = why;
        return plan;
    }
    const QSize full = layout.first;
    if (!full.isValid() || full.isEmpty()) {
        plan.picture = false;
        plan.refusal = QStringLiteral("no picture size: the %1 header names none").arg(QString::fromLatin1(format));
        return plan;
    }
    plan.full = full;
    plan.image = layout.image;
    plan.largest = layout.largest;
    plan.bounds = layout.bounds;
    plan.images = layout.images;
    plan.skipped = layout.skipped;
    plan.size = ReadSize(full, std::numeric_limits<qint64>::max());
    plan.reads = layout.reads;
    for (const PictureHeader::Still& image : layout.reads) {
        if (image.scaledRead && Pixels(image.size) > kMaxScaledReadPixels) {
            plan.refusal = QStringLiteral("picture of %1 x %2 pixels refused: read scaled, its decoder would go "
                                          "through more than %3 megapixels")
                               .arg(image.size.width())
                               .arg(image.size.height())
                               .arg(kMaxScaledReadPixels / 1000000);
            plan.size = plan.read = QSize();
            return plan;
        }
    }
    // Read straight at a smaller size, it is shown at the largest that
    // fits.
    if (!layout.jpeg && ReadsScaled(layout.reads) && ReadBytes(plan, plan.size) > kBudgetBytes) {
        const QSize fitted = LargestWithin(plan, plan.size);
        if (fitted.isValid())
            plan.size = fitted;
    }
    plan.read = plan.size;
    if (layout.jpeg) {
        plan.jpeg = layout.jpegLayout;
        plan.scales = true;
        plan.orientation = layout.jpegLayout.orientation;
        plan.size = PictureOrientation::Shown(plan.size, plan.orientation);
    }
    return plan;
}

CPictureReader::Plan CPictureReader::PlanWithin(Plan plan, const QSize& within) {
    if (plan.Refused())
        return plan;
    plan.read = plan.size;
    if (within.isValid() && !within.isEmpty() &&
        (plan.size.width() > within.width() || plan.size.height() > within.height()))
        plan.read = plan.size.scaled(within, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // Decoded as stored, shown turned.
    plan.read = PictureOrientation::Shown(plan.read, plan.orientation);
    if (plan.scales) {
        PlanJpeg(plan.jpeg, plan);
        return plan;
    }
    // Each image decoded at the size read (pages of other shapes scaled
    // to it), with its decoder's buffers, copies and data.
    const qint64 bytes = ReadBytes(plan, plan.read);
    if (bytes > kBudgetBytes) {
        plan.refusal = QStringLiteral("picture of %1 x %2 pixels refused: it needs %3 MiB to decode")
                           .arg(plan.largest.width())
                           .arg(plan.largest.height())
                           .arg(bytes >> 20);
        plan.size = plan.read = QSize();
        return plan;
    }
    plan.bytes = bytes;
    return plan;
}

bool CPictureReader::IsPicture(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    return buffer.open(QIODevice::ReadOnly) && PlanRead(&buffer).picture;
}

qint64 CPictureReader::ReadBytes(const Plan& plan, const QSize& read) {
    if (plan.scales)
        return JpegBytes(plan.jpeg, JpegStep(plan.full, read), read);
    qint64 most = 0;
    for (const PictureHeader::Still& image : plan.reads)
        most = qMax(most, PictureLayout::ReadBytes(image, read));
    return most;
}

void CPictureReader::Prepare(QImageReader& reader, const Plan& plan) {
    reader.setDecideFormatFromContent(true);
    // Images of other sizes (an icon's, a TIFF's pages) come at the
    // planned size too.
    if (plan.read != plan.full || plan.bounds != plan.full)
        reader.setScaledSize(plan.read);
}

bool CPictureReader::WithinPlan(const QImage& image, const Plan& plan) {
    const QSize limit = plan.scales ? JpegOutput(plan.full, JpegStep(plan.full, plan.read)) : plan.read;
    // Turned a quarter by its orientation tag, where Qt is told to apply it.
    const auto within = [&image](const QSize& bound) {
        return image.width() <= bound.width() && image.height() <= bound.height();
    };
    return within(limit) || within(limit.transposed());
}

QImage CPictureReader::Read(QIODevice* device, const QSize& within, QString* why, Plan* planOut,
                            const std::atomic<bool>* cancel, const Plan* headers) {
    const Plan plan = headers ? PlanWithin(*headers, within) : PlanRead(device, within);
    if (planOut)
        *planOut = plan;
    QString reason = plan.refusal;
    QImage image;
    CPngDataWatch watch(device, plan);
    if (!plan.Refused() && !watch.Found()) {
        // The decoder is given the picture without its metadata.
        CSkippingDevice view(watch.Device(), plan.skipped);
        QImageReader reader(&view);
        Prepare(reader, plan);
        if (plan.image > 0)
            reader.jumpToImage(plan.image);
        if (!reader.read(&image)) {
            reason = QStringLiteral("picture does not decode: %1").arg(reader.errorString());
        } else if (!WithinPlan(image, plan)) {
            reason = QStringLiteral("picture decoded at %1 x %2, larger than the %3 x %4 planned: dropped")
                         .arg(image.width())
                         .arg(image.height())
                         .arg(plan.read.width())
                         .arg(plan.read.height());
            image = QImage();
        }
        image = PictureOrientation::Apply(std::move(image), plan.orientation);
    }
    const QString past = watch.Finish();
    if (!past.isEmpty()) {
        reason = past;
        image = QImage();
    }
    if (cancel && cancel->load()) {
        reason = GivenUp();
        image = QImage();
    }
    if (image.isNull()) {
        LogWhy(reason, cancel);
        if (why)
            *why = reason;
    }
    return image;
}

QImage CPictureReader::Read(const QString& path, QString* why) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString reason = QStringLiteral("picture file cannot be read: %1").arg(file.errorString());
        LogManager::GetInstance()->Msg(3, "%s", reason.toUtf8().constData());
        if (why)
            *why = reason;
        return QImage();
    }
    return Read(&file, QSize(), why);
}
