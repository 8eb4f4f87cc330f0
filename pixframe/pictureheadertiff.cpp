// PictureHeader: the TIFF layout. A header of the byte order ("II" little
// endian, "MM" big endian), the number 42 and the offset of the first
// image file directory (4 bytes), or, in a BigTIFF, the number 43, the
// offset size 8, a reserved 0 and an 8-byte offset. Each directory holds a
// count of entries (2 bytes; 8 in a BigTIFF), the entries, and the offset
// of the next directory (0 ends the chain). An entry is a tag, a type, a
// count of values and the values themselves where they fit in its value
// field (4 bytes; 8 in a BigTIFF), else the offset where they are. Tags
// read: ImageWidth 256, ImageLength 257, BitsPerSample 258,
// SamplesPerPixel 277, RowsPerStrip 278, TileWidth 322, TileLength 323.
#include "pictureheader.h"

#include <QIODevice>
#include <QSet>
#include <QtEndian>
#include <limits>

namespace PictureHeader {

namespace {

constexpr int kMaxDirectories = 1 << 16;
constexpr quint64 kMaxEntries = 0xffff;
constexpr int kMaxSampleValues = 16;     // BitsPerSample values looked at
constexpr qint64 kMost = qint64(1) << 62;
constexpr int kDeepBytesPerPixel = 8;    // samples of more than 8 bits
constexpr int kPlainBytesPerPixel = 4;

enum Tag : quint16 {
    kWidth = 256,
    kLength = 257,
    kBitsPerSample = 258,
    kSamplesPerPixel = 277,
    kRowsPerStrip = 278,
    kTileWidth = 322,
    kTileLength = 323,
};

qint64 Mul(qint64 a, qint64 b) {
    return a != 0 && b > kMost / a ? kMost : a * b;
}

// The bytes one value of a field type takes; 0 for a type not defined.
int TypeBytes(quint16 type) {
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;          // bytes, text
    case 3: case 8: return 2;                          // short
    case 4: case 9: case 11: case 13: return 4;        // long, float, directory
    case 5: case 10: case 12: case 16: case 17: case 18: return 8;   // rational, double, long8, directory8
    default: return 0;
    }
}

class Layout {
public:
    explicit Layout(QIODevice* device) : m_device(device), m_fileBytes(device->size()) {}

    // The header: byte order, form and the first directory's offset.
    bool Start(quint64& first) {
        const QByteArray head = ReadAt(m_device, 0, 16);
        if (head.size() < 8 || (!head.startsWith("II") && !head.startsWith("MM")))
            return false;
        m_bigEndian = head.startsWith("MM");
        const quint64 magic = Uint(head, 2, 2);
        if (magic == 42) {
            first = Uint(head, 4, 4);
            return true;
        }
        if (magic != 43 || head.size() < 16 || Uint(head, 4, 2) != 8 || Uint(head, 6, 2) != 0)
            return false;
        m_big = true;
        first = Uint(head, 8, 8);
        return true;
    }

    // Whether a directory could start at `at`.
    bool Inside(quint64 at) const { return at > 0 && at < quint64(m_fileBytes); }

    // The directory at `at`: the image it describes, the largest strip or
    // tile its decoder holds, and the offset of the next.
    bool Directory(quint64 at, Still& image, qint64& chunkBytes, quint64& next) {
        const int countBytes = m_big ? 8 : 2;
        const int entryBytes = m_big ? 20 : 12;
        const int offsetBytes = m_big ? 8 : 4;
        const QByteArray countField = ReadAt(m_device, qint64(at), countBytes);
        if (countField.size() < countBytes)
            return false;
        const quint64 count = Uint(countField, 0, countBytes);
        const qint64 tableBytes = qint64(count) * entryBytes + offsetBytes;
        if (count == 0 || count > kMaxEntries || qint64(at) + countBytes + tableBytes > m_fileBytes)
            return false;
        // The directories of a file lie apart, so together they are no
        // larger than it; ones that overlap would have every entry read
        // again for each directory that covers it.
        m_directoryBytes += countBytes + tableBytes;
        if (m_directoryBytes > m_fileBytes)
            return false;
        const QByteArray table = ReadAt(m_device, qint64(at) + countBytes, int(tableBytes));
        if (table.size() < tableBytes)
            return false;
        quint64 width = 0, length = 0, samples = 1, bits = 1, rows = 0, tileWidth = 0, tileLength = 0;
        QSet<quint16> named;
        for (quint64 i = 0; i < count; ++i) {
            const int entry = int(i) * entryBytes;
            const quint16 tag = quint16(Uint(table, entry, 2));
            quint64* field = nullptr;
            switch (tag) {
            case kWidth: field = &width; break;
            case kLength: field = &length; break;
            case kBitsPerSample: field = &bits; break;
            case kSamplesPerPixel: field = &samples; break;
            case kRowsPerStrip: field = &rows; break;
            case kTileWidth: field = &tileWidth; break;
            case kTileLength: field = &tileLength; break;
            default: continue;
            }
            // A tag named again is ignored: the decoder takes its first.
            if (named.contains(tag))
                continue;
            named.insert(tag);
            if (!Value(table, entry, *field))
                return false;
        }
        const quint64 most = std::numeric_limits<qint32>::max();
        if (width == 0 || length == 0 || width > most || length > most)
            return false;
        image.size = QSize(int(width), int(length));
        image.bytesPerPixel = bits > 8 ? kDeepBytesPerPixel : kPlainBytesPerPixel;
        // A row of samples, rounded up to whole bytes; each sample counted
        // at most at 64 bits, a strip at most the whole image.
        const auto row = [&](quint64 pixels) {
            const qint64 sampleBits = qint64(qMin<quint64>(bits, 64));
            return (Mul(Mul(qint64(qMin<quint64>(pixels, most)), qint64(qMin<quint64>(samples, 0xffff))), sampleBits) + 7) / 8;
        };
        if (tileWidth > 0 && tileLength > 0)
            chunkBytes = Mul(row(tileWidth), qint64(qMin<quint64>(tileLength, most)));
        else
            chunkBytes = Mul(row(width), qint64(rows == 0 ? length : qMin(rows, length)));
        next = Uint(table, int(count) * entryBytes, offsetBytes);
        return true;
    }

private:
    quint64 Uint(const QByteArray& b, int at, int bytes) const {
        quint64 v = 0;
        for (int i = 0; i < bytes; ++i) {
            const quint64 byte = static_cast<quint8>(b[at + (m_bigEndian ? i : bytes - 1 - i)]);
            v = v << 8 | byte;
        }
        return v;
    }

    // The largest of the first values of the entry at `entry` of `table`
    // (an unsigned integer type), in its value field or where it points.
    bool Value(const QByteArray& table, int entry, quint64& out) const {
        const quint16 type = quint16(Uint(table, entry + 2, 2));
        const int bytes = TypeBytes(type);
        if (type != 1 && type != 3 && type != 4 && type != 16)
            return false;
        const int countBytes = m_big ? 8 : 4;
        const int fieldBytes = m_big ? 8 : 4;
        const quint64 count = Uint(table, entry + 4, countBytes);
        if (count == 0)
            return false;
        const int values = int(qMin<quint64>(count, kMaxSampleValues));
        QByteArray data;
        if (count <= quint64(fieldBytes / bytes)) {
            data = table.mid(entry + 4 + countBytes, fieldBytes);
        } else {
            const quint64 at = Uint(table, entry + 4 + countBytes, fieldBytes);
            if (at >= quint64(m_fileBytes) || qint64(at) + qint64(values) * bytes > m_fileBytes)
                return false;
            data = ReadAt(m_device, qint64(at), values * bytes);
            if (data.size() < values * bytes)
                return false;
        }
        out = 0;
        for (int i = 0; i < values && (i + 1) * bytes <= data.size(); ++i)
            out = qMax(out, Uint(data, i * bytes, bytes));
        return true;
    }

    QIODevice* m_device;
    qint64 m_fileBytes;
    qint64 m_directoryBytes = 0;   // of the directories read so far
    bool m_bigEndian = false;
    bool m_big = false;
};

}   // namespace

bool ReadTiff(QIODevice* device, Images& out) {
    out = Images();
    if (!device)
        return false;
    Layout layout(device);
    quint64 at = 0;
    if (!layout.Start(at) || !layout.Inside(at))
        return false;
    QSet<quint64> seen;
    qint64 largestChunk = 0;
    // The chain ends at 0, at a directory seen before, or at an offset
    // outside the file, where the decoder's ends too.
    while (layout.Inside(at) && !seen.contains(at)) {
        if (seen.size() >= kMaxDirectories)
            return false;
        seen.insert(at);
        Still image;
        qint64 chunkBytes = 0;
        quint64 next = 0;
        if (!layout.Directory(at, image, chunkBytes, next))
            return false;
        out.images << image;
        largestChunk = qMax(largestChunk, chunkBytes);
        at = next;
    }
    out.count = out.images.size();
    // The decoder maps the file, and decodes a strip or tile at a time.
    out.dataBytes = qMin(kMost, device->size() + largestChunk);
    return true;
}

}   // namespace PictureHeader
