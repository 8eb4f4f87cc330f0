#include "skippingdevice.h"

#include <algorithm>

CSkippingDevice::CSkippingDevice(QIODevice* device, const QVector<PictureHeader::Span>& spans) : m_device(device) {
    const qint64 end = device->size();
    m_spans.reserve(spans.size());
    m_viewAt.reserve(spans.size());
    m_before.reserve(spans.size());
    qint64 left = 0;
    for (const PictureHeader::Span& span : spans) {
        const qint64 at = qMax(span.at, m_spans.isEmpty() ? 0 : m_spans.last().at + m_spans.last().length);
        const qint64 length = qMin(span.at + span.length, end) - at;
        if (length <= 0)
            continue;
        m_viewAt << at - left;
        m_before << left;
        m_spans << PictureHeader::Span{at, length};
        left += length;
    }
    m_size = end - left;
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 CSkippingDevice::size() const {
    return m_size;
}

qint64 CSkippingDevice::readData(char* data, qint64 maxSize) {
    qint64 done = 0;
    while (done < maxSize && pos() + done < m_size) {
        const qint64 at = pos() + done;
        // The spans that start at or before this place in the view are all
        // before it in the file.
        const int next = int(std::upper_bound(m_viewAt.begin(), m_viewAt.end(), at) - m_viewAt.begin());
        const qint64 left = next > 0 ? m_before.at(next - 1) + m_spans.at(next - 1).length : 0;
        const qint64 until = next < m_viewAt.size() ? m_viewAt.at(next) : m_size;
        const qint64 want = qMin(maxSize - done, until - at);
        if (m_device->pos() != at + left && !m_device->seek(at + left))
            return done > 0 ? done : -1;
        const qint64 got = m_device->read(data + done, want);
        if (got < 0) {
            setErrorString(m_device->errorString());
            return done > 0 ? done : -1;
        }
        done += got;
        if (got < want)
            break;
    }
    return done;
}

qint64 CSkippingDevice::writeData(const char*, qint64) {
    return -1;
}
