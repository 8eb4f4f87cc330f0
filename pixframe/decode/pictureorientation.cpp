/*
 * Reads the Exif Orientation tag from APP1 data by walking the first directory of its TIFF
 * structure, and applies it. Number reads bounds-checked integers in either byte order and returns
 * -1 past the data, so a bad offset ends the walk with 0. Apply mirrors in place, then turns a
 * quarter into a copy.
 */
#include "pictureorientation.h"

#include <QTransform>

namespace PictureOrientation {

namespace {

// The TIFF tag number of Orientation, the SHORT field type, and the 12-byte size of a directory
// entry.
constexpr int kTag = 0x0112;
constexpr int kShort = 3;
constexpr int kEntryBytes = 12;
const QByteArray kExif("Exif\0\0", 6);

// An unsigned number of `bytes` bytes at `at` of `data` in its byte order;
// -1 when it lies beyond the data.
qint64 Number(const QByteArray& data, qint64 at, int bytes, bool bigEndian) {
    // Offsets are qint64 and come from 2- or 4-byte fields, so `at + bytes` cannot overflow.
    if (at < 0 || at + bytes > data.size())
        return -1;
    qint64 value = 0;
    for (int i = 0; i < bytes; ++i) {
        // Big-endian reads bytes in order, little-endian from the last: little-endian bytes 01 02
        // give 0x0201.
        const qint64 byte = static_cast<quint8>(data[int(at + (bigEndian ? i : bytes - 1 - i))]);
        value = value << 8 | byte;
    }
    return value;
}

}   // namespace

int FromExif(const QByteArray& segment) {
    if (!segment.startsWith(kExif))
        return 0;
    // TIFF offsets count from the TIFF header, just after the six Exif bytes.
    const QByteArray tiff = segment.mid(kExif.size());
    const bool big = tiff.startsWith("MM");
    if (!big && !tiff.startsWith("II"))
        return 0;
    if (Number(tiff, 2, 2, big) != 42)
        return 0;
    const qint64 directory = Number(tiff, 4, 4, big);
    // A directory past the data gives -1 entries, so the loop does not run and 0 is returned.
    const qint64 entries = Number(tiff, directory, 2, big);
    for (qint64 i = 0; i < entries; ++i) {
        const qint64 entry = directory + 2 + i * kEntryBytes;
        const qint64 tag = Number(tiff, entry, 2, big);
        if (tag < 0)
            return 0;
        if (tag != kTag)
            continue;
        // The tag must hold exactly one SHORT; the value sits in the first two bytes of the
        // entry's value field.
        if (Number(tiff, entry + 2, 2, big) != kShort || Number(tiff, entry + 4, 4, big) != 1)
            return 0;
        const qint64 value = Number(tiff, entry + 8, 2, big);
        return value >= 1 && value <= 8 ? int(value) : 0;
    }
    return 0;
}

bool Quarter(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

QSize Shown(const QSize& size, int orientation) {
    return Quarter(orientation) ? size.transposed() : size;
}

QImage Apply(QImage image, int orientation) {
    if (orientation < 2 || orientation > 8 || image.isNull())
        return image;
    // Mirrored first (2, 3, 4; and before the quarter turn of 5, 7 and 8,
    // 8 being turned half round and a quarter clockwise), in place.
    const bool across = orientation == 2 || orientation == 3 || orientation == 7 || orientation == 8;
    // Orientation 3 mirrors both ways, which is a half turn; 6 mirrors neither way and is only
    // turned.
    const bool down = orientation == 3 || orientation == 4 || orientation == 5 || orientation == 8;
    if (across || down)
        image = std::move(image).mirrored(across, down);
    if (Quarter(orientation))
        image = image.transformed(QTransform().rotate(90));
    return image;
}

}   // namespace PictureOrientation
