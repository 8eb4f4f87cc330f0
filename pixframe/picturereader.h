// Reads a picture file for display within fixed bounds, so that a hostile
// file cannot exhaust memory: its size is taken from the header first; a
// picture whose size is unknown, or that has more pixels than can be
// decoded within the bound, is refused; a larger picture is read scaled
// into 8192 × 8192, keeping its aspect ratio. A JPEG may be larger, since
// its decoder scales while it decodes and never holds the full size.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class QImageReader;

class CPictureReader {
public:
    static constexpr int kMaxSide = 8192;
    // Pixels decoded at full size before scaling.
    static constexpr qint64 kMaxPixels = qint64(kMaxSide) * kMaxSide;
    // Pixels of a picture whose format scales while it decodes.
    static constexpr qint64 kMaxScaledPixels = kMaxPixels * 16;

    // The size to read a picture of `size` at: itself within the bound,
    // else scaled into kMaxSide × kMaxSide; an invalid size when it is
    // refused (unknown, empty, or above `maxPixels`).
    static QSize ReadSize(const QSize& size, qint64 maxPixels = kMaxPixels);

    // The picture at `path` (format from its content), read within the
    // bounds; a null image when it is refused or does not decode, with
    // the reason in `why`.
    static QImage Read(const QString& path, QString* why = nullptr);

    // The size `reader`'s picture (or animation canvas) is to be read at;
    // invalid when it is refused. Sets nothing on the reader.
    static QSize BoundedSize(QImageReader& reader, QString* why = nullptr);
};
