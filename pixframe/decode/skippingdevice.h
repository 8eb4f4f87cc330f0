// A read-only view of another device without some of its bytes (the spans
// its plan left out: a picture's metadata), so that a decoder reading
// through it never sees them. The spans lie in file order and do not
// overlap; a span past the device's end is cut there.
#pragma once

#include "pictureheader.h"

#include <QIODevice>
#include <QVector>

class CSkippingDevice : public QIODevice {
public:
    // Reads `device` (open) from its start, without `spans`.
    CSkippingDevice(QIODevice* device, const QVector<PictureHeader::Span>& spans);

    bool isSequential() const override { return false; }
    qint64 size() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QIODevice* m_device;
    QVector<PictureHeader::Span> m_spans;
    QVector<qint64> m_viewAt;    // where each span would start in the view
    QVector<qint64> m_before;    // the bytes left out before each span
    qint64 m_size = 0;
};
