// PictureHeader: the TIFF layout. A header of the byte order ("II" little
// endian, "MM" big endian), the number 42 and the offset of the first
// image file directory (4 bytes), or, in a BigTIFF, the number 43, the
// offset size 8, a reserved 0 and an 8-byte offset. Each directory holds a
// count of entries (2 bytes; 8 in a BigTIFF), the entries, and the offset
// of the next directory (0 ends the chain). An entry is a tag, a type, a
// count of values and the values themselves where they fit in its value
// field (4 bytes; 8 in a BigTIFF), else the offset where they are.
//
// What Qt's decoder (over libtiff) holds for one image, as measured: the
// image (4 bytes a pixel; a byte for grey, a palette or bits, 2 for 16-bit
// grey, 8 for 16-bit colour), the mapped file, the tables of the strips'
// or tiles' places and lengths (16 bytes each), one strip or tile decoded
// (all its planes; an uncompressed image stored in one strip is read in
// strips of some 8 KiB), and the codec's own buffers: none worth counting for
// no compression, LZW, Deflate, PackBits, CCITT, NeXT and ThunderScan;
// PixarLog a 16-bit copy of every sample of a strip (of the whole image
// when tiled); JPEG, where a strip's or tile's stream is progressive or has
// its components in separate scans, the coefficients of that stream (the
// headers of a file's streams are read up to a bound: past it, a stream
// counts as one whose header is not known). A
// strip whose bits come in reverse order is copied before decoding. The
// file stays mapped until the image is scaled or turned. Other
// codecs (old-style JPEG, JBIG, SGILog, LZMA, ZSTD, WebP, LERC, and any
// other number) hold what their streams ask for: they are refused. An
// image turned a quarter by its orientation tag (5 to 8) is copied turned.
#include "pictureheader.h"

#include <QBuffer>
#include <QHash>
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
constexpr int kStrileBytes = 16;         // a strip's or tile's place and length, in memory
constexpr int kMaxJpegSegments = 1024;   // strips or tiles of an image whose JPEG streams are looked at
constexpr int kMaxJpegLooks = 65536;     // of the whole file: beyond, a stream's header is not known
constexpr qint64 kMaxJpegHeadBytes = qint64(64) << 20;   // read of the streams of the whole file
constexpr int kJpegFirstBytes = 4096;    // read of a stream first, up to its first scan
constexpr int kJpegHeadBytes = 65536;    // read of a stream whose first bytes do not reach it
constexpr qint64 kTallestJpeg = 65535;   // rows of the tallest frame a JPEG names
// What the decoder may read of the strips or tiles of an image: each is
// read and decoded whole, again for every strip that names the same bytes
// (an image's own strips, apart, are no larger than its file). Seconds of
// decoding at most.
constexpr qint64 kMaxSegmentBytes = qint64(512) << 20;
constexpr int kCountsRead = 65536;       // bytes of a table of strip lengths read at a time
constexpr int kBlock = 8;
constexpr int kCoefficientBlockBytes = 64 * 2;

enum Tag : quint16 {
    kWidth = 256,
    kLength = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kPhotometric = 262,
    kFillOrder = 266,
    kStripOffsets = 273,
    kOrientation = 274,
    kSamplesPerPixel = 277,
    kRowsPerStrip = 278,
    kStripByteCounts = 279,
    kPlanarConfig = 284,
    kPredictor = 317,
    kTileWidth = 322,
    kTileLength = 323,
    kTileOffsets = 324,
    kTileByteCounts = 325,
    kExtraSamples = 338,
};

// Codecs whose memory is counted.
enum Compression : quint64 {
    kNone = 1,
    kCcittRle = 2,
    kCcittFax3 = 3,
    kCcittFax4 = 4,
    kLzw = 5,
    kJpeg = 7,
    kAdobeDeflate = 8,
    kNext = 32766,
    kCcittRleW = 32771,
    kPackBits = 32773,
    kThunderScan = 32809,
    kPixarLog = 32909,
    kDeflate = 32946,
};

constexpr quint64 kMinIsWhite = 0, kMinIsBlack = 1, kRgb = 2, kPalette = 3, kYCbCr = 6;
constexpr qint64 kMaxSubsampling = 4;        // rows of a block of subsampled chroma
constexpr qint64 kChoppedBytes = 8192;       // a strip of an uncompressed image cut up
constexpr qint64 kMaxChoppedStrips = 1000000;   // strips it is cut into at most

qint64 Mul(qint64 a, qint64 b) {
    return a != 0 && b > kMost / a ? kMost : a * b;
}

qint64 Add(qint64 a, qint64 b) {
    return a > kMost - b ? kMost : a + b;
}

qint64 Clamp(quint64 v) {
    return qint64(qMin<quint64>(v, quint64(kMost)));
}

qint64 CeilDiv(qint64 a, qint64 b) {
    return b <= 0 ? 0 : a / b + (a % b != 0);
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

// The fields of one directory that say what its decoder holds.
struct Fields {
    quint64 width = 0, length = 0, samples = 1, bits = 1, rows = 0, tileWidth = 0, tileLength = 0;
    quint64 compression = kNone, photometric = kMinIsWhite, fillOrder = 1, orientation = 1, planar = 1;
    quint64 predictor = 1, extra = 0;
    bool hasExtra = false;
    int offsetsEntry = -1, countsEntry = -1;   // where in the table their entries are
};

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

    // The directory at `at`: the image it describes with what decoding it
    // holds, and the offset of the next; false with `why` when it cannot
    // be read, or names a codec whose memory is not known.
    bool Directory(quint64 at, Still& image, quint64& next, QString& why) {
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
        Fields f;
        QSet<quint16> named;
        for (quint64 i = 0; i < count; ++i) {
            const int entry = int(i) * entryBytes;
            const quint16 tag = quint16(Uint(table, entry, 2));
            quint64* field = nullptr;
            switch (tag) {
            case kWidth: field = &f.width; break;
            case kLength: field = &f.length; break;
            case kBitsPerSample: field = &f.bits; break;
            case kCompression: field = &f.compression; break;
            case kPhotometric: field = &f.photometric; break;
            case kFillOrder: field = &f.fillOrder; break;
            case kOrientation: field = &f.orientation; break;
            case kSamplesPerPixel: field = &f.samples; break;
            case kRowsPerStrip: field = &f.rows; break;
            case kPlanarConfig: field = &f.planar; break;
            case kPredictor: field = &f.predictor; break;
            case kTileWidth: field = &f.tileWidth; break;
            case kTileLength: field = &f.tileLength; break;
            case kExtraSamples: field = &f.extra; break;
            case kStripOffsets: case kTileOffsets:
                if (f.offsetsEntry < 0)
                    f.offsetsEntry = entry;
                continue;
            case kStripByteCounts: case kTileByteCounts:
                if (f.countsEntry < 0)
                    f.countsEntry = entry;
                continue;
            default: continue;
            }
            // A tag named again is ignored: the decoder takes its first.
            if (named.contains(tag))
                continue;
            named.insert(tag);
            const bool first = tag == kExtraSamples;   // its first value counts; of the others the largest
            if (!Value(table, entry, *field, first))
                return false;
            f.hasExtra = f.hasExtra || tag == kExtraSamples;
        }
        const quint64 most = std::numeric_limits<qint32>::max();
        if (f.width == 0 || f.length == 0 || f.width > most || f.length > most)
            return false;
        next = Uint(table, int(count) * entryBytes, offsetBytes);
        return Decode(f, table, image, why);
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

    // Up to `most` values of the entry at `entry` of `table` (an unsigned
    // integer type), in its value field or where it points; false when
    // they lie outside the file.
    bool Values(const QByteArray& table, int entry, int most, QVector<quint64>& out) const {
        out.clear();
        const quint16 type = quint16(Uint(table, entry + 2, 2));
        const int bytes = TypeBytes(type);
        if (type != 1 && type != 3 && type != 4 && type != 16)
            return false;
        const int countBytes = m_big ? 8 : 4;
        const int fieldBytes = m_big ? 8 : 4;
        const quint64 count = Uint(table, entry + 4, countBytes);
        if (count == 0)
            return false;
        const int values = int(qMin<quint64>(count, quint64(most)));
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
        for (int i = 0; i < values && (i + 1) * bytes <= data.size(); ++i)
            out << Uint(data, i * bytes, bytes);
        return !out.isEmpty();
    }

    // The largest of the first values of an entry (its first, when `first`).
    bool Value(const QByteArray& table, int entry, quint64& out, bool first) const {
        QVector<quint64> values;
        if (!Values(table, entry, first ? 1 : kMaxSampleValues, values))
            return false;
        out = 0;
        for (const quint64 v : values)
            out = qMax(out, v);
        return true;
    }

    // The value at `index` of the entry at `entry` (an unsigned integer
    // type, its values where it points); false when it lies outside the
    // file.
    bool ValueAt(const QByteArray& table, int entry, quint64 index, quint64& out) const {
        const quint16 type = quint16(Uint(table, entry + 2, 2));
        const int bytes = TypeBytes(type);
        const int countBytes = m_big ? 8 : 4;
        const int fieldBytes = m_big ? 8 : 4;
        const quint64 count = Uint(table, entry + 4, countBytes);
        if ((type != 1 && type != 3 && type != 4 && type != 16) || index >= count)
            return false;
        if (count <= quint64(fieldBytes / bytes)) {
            out = Uint(table, entry + 4 + countBytes + int(index) * bytes, bytes);
            return true;
        }
        const quint64 at = Uint(table, entry + 4 + countBytes, fieldBytes) + index * quint64(bytes);
        const QByteArray data = at < quint64(m_fileBytes) ? ReadAt(m_device, qint64(at), bytes) : QByteArray();
        if (data.size() < bytes)
            return false;
        out = Uint(data, 0, bytes);
        return true;
    }

    // The coefficients libjpeg gathers for the JPEG stream of `count`
    // bytes at `offset` (none when it is read in one scan), as its header
    // tells within its first bytes; -1 when it does not, or when the
    // streams of the file have taken all that is read of them. Streams
    // that several strips or directories share are read once.
    qint64 StreamCoefficients(quint64 offset, quint64 count) {
        const QPair<quint64, quint64> key(offset, count);
        const auto known = m_jpegStreams.constFind(key);
        if (known != m_jpegStreams.constEnd())
            return known.value();
        qint64 found = -1;
        for (const int most : {kJpegFirstBytes, kJpegHeadBytes}) {
            const int bytes = int(qMin<quint64>(count, quint64(most)));
            if (m_jpegHeadBytes + bytes > kMaxJpegHeadBytes)
                return -1;
            m_jpegHeadBytes += bytes;
            QByteArray head = ReadAt(m_device, Clamp(offset), bytes);
            QBuffer buffer(&head);
            buffer.open(QIODevice::ReadOnly);
            Jpeg jpeg;
            if (ReadJpeg(&buffer, jpeg)) {
                found = jpeg.coefficientBytes;
                break;
            }
            if (quint64(bytes) == count || head.size() < bytes)
                break;   // the whole stream, or all the file has, was read
        }
        m_jpegStreams.insert(key, found);
        return found;
    }

    // The coefficients libjpeg gathers for the most costly of the streams
    // of `f`'s strips or tiles (each `segment` large, `components` each):
    // none for a stream read in one scan, as its frame header states them
    // for one of several scans (the last strip of a plane may be taller
    // than the others), and those of a whole segment for one whose header
    // does not tell within its first bytes (for the last strip, of the
    // tallest frame a JPEG has). Of more segments than are looked at, the
    // last strip of each plane is looked at, the others count whole.
    qint64 JpegCoefficients(const Fields& f, const QByteArray& table, qint64 segmentWidth, qint64 segmentLength,
                            qint64 segments, qint64 planes, qint64 components) {
        const auto coefficients = [&](qint64 rows) {
            return Mul(Mul(Mul(CeilDiv(segmentWidth, kBlock), CeilDiv(rows, kBlock)), components), kCoefficientBlockBytes);
        };
        const qint64 whole = coefficients(segmentLength);
        const bool tiled = f.tileWidth > 0 && f.tileLength > 0;
        const qint64 perPlane = CeilDiv(segments, qMax<qint64>(1, planes));
        const auto last = [&](qint64 index) { return !tiled && perPlane > 0 && index % perPlane == perPlane - 1; };
        const auto stream = [&](quint64 index) {
            const qint64 unknown = last(qint64(index)) ? coefficients(kTallestJpeg) : whole;
            quint64 offset = 0, count = 0;
            if (f.offsetsEntry < 0 || f.countsEntry < 0 || !ValueAt(table, f.offsetsEntry, index, offset) ||
                !ValueAt(table, f.countsEntry, index, count))
                return unknown;
            const qint64 found = StreamCoefficients(offset, count);
            return found < 0 ? unknown : found;
        };
        qint64 most = 0;
        if (segments > kMaxJpegSegments) {
            most = whole;
            for (qint64 plane = 1; plane <= planes; ++plane) {
                if (++m_jpegLooks > kMaxJpegLooks)
                    return qMax(most, coefficients(kTallestJpeg));
                most = qMax(most, stream(quint64(plane * perPlane - 1)));
            }
            return most;
        }
        QSet<quint64> seen;
        for (qint64 i = 0; i < segments; ++i) {
            if (++m_jpegLooks > kMaxJpegLooks) {
                // More streams than any file needs looked at: the rest
                // count as their headers are not known.
                most = qMax(most, last(segments - 1) ? coefficients(kTallestJpeg) : whole);
                break;
            }
            quint64 offset = 0;
            const bool known = f.offsetsEntry >= 0 && ValueAt(table, f.offsetsEntry, quint64(i), offset);
            if (known && seen.contains(offset) && qint64(i % qMax<qint64>(1, perPlane)) != perPlane - 1)
                continue;
            seen.insert(offset);
            most = qMax(most, stream(quint64(i)));
        }
        return most;
    }

    // The bytes the decoder reads of the first `segments` strips or tiles
    // of `f`: each one's length, as far as the file holds it.
    qint64 SegmentBytes(const Fields& f, const QByteArray& table, qint64 segments) const {
        if (f.countsEntry < 0)
            return 0;
        const int entry = f.countsEntry;
        const quint16 type = quint16(Uint(table, entry + 2, 2));
        const int bytes = TypeBytes(type);
        const int countBytes = m_big ? 8 : 4;
        const int fieldBytes = m_big ? 8 : 4;
        const quint64 named = Uint(table, entry + 4, countBytes);
        const quint64 count = qMin(named, quint64(qMax<qint64>(0, segments)));
        if (type != 1 && type != 3 && type != 4 && type != 16)
            return 0;
        qint64 sum = 0;
        const auto add = [&](quint64 length) { sum = Add(sum, Clamp(qMin(length, quint64(m_fileBytes)))); };
        if (named <= quint64(fieldBytes / bytes)) {
            for (quint64 i = 0; i < count; ++i)
                add(Uint(table, entry + 4 + countBytes + int(i) * bytes, bytes));
            return sum;
        }
        const quint64 at = Uint(table, entry + 4 + countBytes, fieldBytes);
        for (quint64 i = 0; i < count && at < quint64(m_fileBytes) && sum <= kMaxSegmentBytes;) {
            const int values = int(qMin<quint64>(count - i, quint64(kCountsRead / bytes)));
            const QByteArray data = ReadAt(m_device, Clamp(at + i * quint64(bytes)), values * bytes);
            for (int v = 0; v < data.size() / bytes; ++v)
                add(Uint(data, v * bytes, bytes));
            if (data.size() < values * bytes)
                break;
            i += quint64(values);
        }
        return sum;
    }

    // What decoding the image `f` describes holds; false with `why` for a
    // codec whose memory is not known, or for strips whose bytes the
    // decoder would read for too long.
    bool Decode(const Fields& f, const QByteArray& table, Still& image, QString& why) {
        image = Still();
        image.size = QSize(int(f.width), int(f.length));
        const qint64 width = Clamp(f.width), length = Clamp(f.length);
        const qint64 samples = qint64(qMin<quint64>(f.samples, 0xffff));
        const qint64 sampleBits = qint64(qMin<quint64>(f.bits, 64));
        const bool separate = f.planar == 2;
        const bool tiled = f.tileWidth > 0 && f.tileLength > 0;
        // A strip's rows: all of them when it names none.
        const qint64 stripRows = f.rows == 0 ? length : qMin(Clamp(f.rows), length);
        const qint64 segmentWidth = tiled ? Clamp(f.tileWidth) : width;
        const qint64 segmentLength = tiled ? Clamp(f.tileLength) : stripRows;
        // A strip or tile, of every sample (all the planes of a separate one).
        const qint64 rowBytes = (Mul(Mul(segmentWidth, samples), sampleBits) + 7) / 8;
        const qint64 segmentBytes = Mul(rowBytes, segmentLength);
        const qint64 segments = Mul(tiled ? Mul(CeilDiv(width, segmentWidth), CeilDiv(length, segmentLength))
                                          : CeilDiv(length, segmentLength),
                                    separate ? samples : 1);
        // An uncompressed image of every sample in one strip is cut up by
        // its decoder into strips of some 8 KiB (at least a row, or a row of
        // subsampled blocks), each read on its own, unless that makes more
        // strips than it lets a file name.
        const qint64 blockRows = f.photometric == kYCbCr ? kMaxSubsampling : 1;
        const qint64 blockBytes = Mul(rowBytes, blockRows);
        const qint64 choppedRows = blockBytes > kChoppedBytes ? blockRows : kChoppedBytes / qMax<qint64>(1, blockBytes) * blockRows;
        const bool chopped = f.compression == kNone && !separate && !tiled && segments == 1 &&
                             CeilDiv(length, choppedRows) <= kMaxChoppedStrips;
        const qint64 stripBytes = chopped ? qMin(segmentBytes, qMax(kChoppedBytes, blockBytes)) : segmentBytes;
        const qint64 strips = chopped ? CeilDiv(length, choppedRows) : segments;
        if (SegmentBytes(f, table, segments) > kMaxSegmentBytes) {
            why = QStringLiteral("TIFF of %1 x %2 pixels refused: its strips name more than %3 MiB to read, the "
                                 "same bytes over and over")
                      .arg(f.width)
                      .arg(f.length)
                      .arg(kMaxSegmentBytes >> 20);
            return false;
        }
        qint64 codec = 0;
        switch (f.compression) {
        case kNone: case kCcittRle: case kCcittFax3: case kCcittFax4: case kLzw: case kAdobeDeflate:
        case kNext: case kCcittRleW: case kPackBits: case kThunderScan: case kDeflate:
            break;
        case kPixarLog: {
            // Every sample of a strip in 16 bits; a tiled image is one strip.
            const qint64 rows = f.rows == 0 ? length : qMin(Clamp(f.rows), length);
            codec = Mul(Mul(Mul(separate ? 1 : samples, width), rows), 2);
            break;
        }
        case kJpeg:
            codec = JpegCoefficients(f, table, segmentWidth, segmentLength, segments, separate ? samples : 1,
                                     separate ? 1 : samples);
            break;
        default:
            why = QStringLiteral("TIFF compressed with codec %1 refused: the memory its decoder takes is not known")
                      .arg(f.compression);
            return false;
        }
        // The decoded image, as Qt's decoder makes it: bits, grey and a
        // palette of a byte, and 16 bits, are read a row at a time (a tile
        // at a time when tiled) straight into it; everything else through
        // a strip or tile decoded whole, into 32 bits.
        const bool grey = f.photometric == kMinIsWhite || f.photometric == kMinIsBlack;
        if (samples == 1 && ((grey && f.bits == 1) || ((grey || f.photometric == kPalette) && f.bits == 8))) {
            image.bitsPerPixel = f.bits == 1 ? 1 : 8;
            NotOnScreen(image);
        } else if (samples == 1 && f.photometric == kMinIsBlack && f.bits == 16) {
            image.bitsPerPixel = 16;
            NotOnScreen(image);
        } else {
            const bool alpha = samples >= 4;
            // Alpha whose kind is named comes premultiplied, unless 16 bits
            // a sample name it unassociated.
            const bool premultiplied = f.hasExtra && f.extra != 0 && !(f.bits == 16 && f.extra == 2);
            image.bitsPerPixel = f.bits == 16 && f.photometric == kRgb ? 64 : 32;
            image.convertBytesPerPixel = alpha && !premultiplied ? image.bitsPerPixel / 8 : 0;
        }
        const qint64 decoded = image.bitsPerPixel == 32 || tiled ? stripBytes : rowBytes;
        // The floating point predictor undoes its differences in a copy.
        const qint64 predictor = f.predictor == 3 ? decoded : 0;
        // Bits in reverse order: each strip copied out of the mapped file.
        const qint64 file = f.fillOrder == 2 ? Mul(m_fileBytes, 2) : m_fileBytes;
        image.workBytes = Add(Add(Add(Add(decoded, codec), predictor), file), Mul(strips, kStrileBytes));
        // The file stays mapped while the image is scaled or turned.
        image.heldBytes = m_fileBytes;
        image.turned = f.orientation >= 5 && f.orientation <= 8;
        return true;
    }

    QIODevice* m_device;
    qint64 m_fileBytes;
    qint64 m_directoryBytes = 0;   // of the directories read so far
    QHash<QPair<quint64, quint64>, qint64> m_jpegStreams;   // JPEG streams looked at: coefficients, -1 unknown
    int m_jpegLooks = 0;           // strips and tiles whose JPEG stream was asked for
    qint64 m_jpegHeadBytes = 0;    // read of JPEG streams so far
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
    // The chain ends at 0, at a directory seen before, or at an offset
    // outside the file, where the decoder's ends too.
    while (layout.Inside(at) && !seen.contains(at)) {
        if (seen.size() >= kMaxDirectories)
            return false;
        seen.insert(at);
        Still image;
        quint64 next = 0;
        if (!layout.Directory(at, image, next, out.refusal))
            return false;
        out.images << image;
        out.sizes << image.size;
        at = next;
    }
    out.count = out.images.size();
    return true;
}

}   // namespace PictureHeader
