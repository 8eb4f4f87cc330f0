// PictureHeader: the formats that decode one image of the size their header
// states (PNG, BMP, PBM/PGM/PPM), and the header of an icon's bitmap.
#include "pictureheader.h"

#include <QIODevice>
#include <QtEndian>
#include <limits>
#include <zlib.h>

namespace PictureHeader {

namespace {

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr int kPngHeaderBytes = 8 + 8 + 13;   // signature, chunk length and type, IHDR
constexpr int kMaxNetpbmHeader = 65536;       // white space and comments before the size included
constexpr qint64 kPngChunkBytes = 12;         // a chunk's length, type and checksum
constexpr qint64 kMaxPngText = 8000000;       // the most of a text chunk its decoder keeps
constexpr qint64 kMaxDeflateRatio = 1032;     // the most a deflate stream expands
constexpr int kInflateBytes = 65536;          // image data read and expanded at a time
// What a byte of text holds: the decoder's copy, Qt's string of it (UTF-16)
// and of the picture's description, which gathers every text, grown by
// doubling.
constexpr qint64 kTextCopies = 8;
constexpr int kScaledReadRowBytes = 16;       // a row read, and the sums of the rows it goes into
constexpr qint64 kMostBytes = qint64(1) << 62;
constexpr qint64 kFlushBytes = 16;            // a block ended at a row: its end, an empty stored block, the next header
constexpr qint64 kZlibBytes = 6;              // a zlib stream's header and checksum
constexpr qint64 kPastStreamBytes = 4096;     // bytes a writer leaves after the stream
constexpr int kPassRead = 256 << 10;          // inflated at a time to look past a PNG's rows

qint64 SumOf(qint64 a, qint64 b) {
    return a > kMostBytes - b ? kMostBytes : a + b;
}

qint64 ProductOf(qint64 a, qint64 b) {
    return a != 0 && b > kMostBytes / a ? kMostBytes : a * b;
}

// A PNG's rows as its data inflates to them: a filter byte and the row's
// samples, each row of each pass (the seven of Adam7 when interlaced);
// `rows` the rows of every pass.
qint64 PngRowBytes(quint32 width, quint32 height, qint64 bitsPerPixel, bool interlaced, qint64& rows) {
    struct Pass {
        int x, y, dx, dy;
    };
    static const Pass kWhole[] = {{0, 0, 1, 1}};
    static const Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    qint64 bytes = 0;
    rows = 0;
    const Pass* passes = interlaced ? kAdam7 : kWhole;
    const int count = interlaced ? 7 : 1;
    for (int i = 0; i < count; ++i) {
        const Pass& p = passes[i];
        const qint64 across = width > quint32(p.x) ? (qint64(width) - p.x + p.dx - 1) / p.dx : 0;
        const qint64 down = height > quint32(p.y) ? (qint64(height) - p.y + p.dy - 1) / p.dy : 0;
        if (across == 0 || down == 0)
            continue;   // a pass of no pixels has no rows
        const qint64 row = 1 + (ProductOf(across, bitsPerPixel) + 7) / 8;
        bytes = SumOf(bytes, ProductOf(row, down));
        rows = SumOf(rows, down);
    }
    return bytes;
}

qint32 Le32(const QByteArray& b, int at) {
    return qFromLittleEndian<qint32>(b.constData() + at);
}

// Skips a PBM/PGM/PPM comment up to and with the line's "\n": the decoder
// ends a comment there only (a "\r" alone ends none); false when the data
// or the budget ends first.
bool SkipNetpbmComment(QIODevice* device, int& budget) {
    char c = 0;
    do {
        if (--budget < 0 || !device->getChar(&c))
            return false;
    } while (c != '\n');
    return true;
}

// A decimal number of a PBM/PGM/PPM header after white space and comments,
// read as the decoder reads it: a "#" straight after the digits ends the
// number and starts a comment; -1 when there is none, it overflows or the
// budget ends.
qint64 NetpbmNumber(QIODevice* device, int& budget) {
    char c = 0;
    for (;;) {
        if (--budget < 0 || !device->getChar(&c))
            return -1;
        if (c == '#') {
            if (!SkipNetpbmComment(device, budget))
                return -1;
            continue;
        }
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f')
            break;
    }
    if (c < '0' || c > '9')
        return -1;
    qint64 value = 0;
    for (;;) {
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<qint32>::max() || --budget < 0)
            return -1;
        if (!device->getChar(&c))
            return value;
        if (c < '0' || c > '9')
            break;
    }
    if (c == '#' && !SkipNetpbmComment(device, budget) && budget < 0)
        return -1;
    return value;
}

// The most the text chunk of `type` and `length` holds in its decoder:
// its words and its text, expanded as far as deflate goes where it may be
// compressed, up to what the decoder keeps of a chunk. Never expanded.
qint64 TextBytes(const QByteArray& type, qint64 length) {
    if (type == "tEXt")
        return qMin(kMaxPngText, length);
    return qMin(kMaxPngText, qMin(length, std::numeric_limits<qint64>::max() / kMaxDeflateRatio) * kMaxDeflateRatio);
}

// Whether the ancillary chunk `type` tells the decoder how its pixels come
// out (transparency, gamma, chromaticities, sRGB, significant bits): every
// other ancillary chunk (texts, colour profile, Exif, time, palette
// suggestions...) is no picture data.
bool TellsPixels(const QByteArray& type) {
    return type == "tRNS" || type == "gAMA" || type == "cHRM" || type == "sRGB" || type == "sBIT";
}

// What a PNG's chunks from `chunk` up to `end` tell: a transparent
// colour before the data, and the chunks its decoder is not given
// (`skip`: every ancillary chunk that does not tell its pixels), or, of
// those given to it, the text it reads (in chunks before and after the
// data; compressed, as large as it may expand, up to what the decoder
// keeps of a chunk), and the buffer it reads them into: cleared to the
// length a chunk states, whatever the file holds (text chunks, a palette
// suggestion, calibrations before the data). Walks no more than `budget`
// allows: the data past it counts as text of its size expanded as far as
// deflate goes, before the data.
struct PngChunks {
    bool transparent = false;
    qint64 textBytes = 0;
    qint64 bufferBytes = 0;   // the decoder's buffer for them: the longest that a chunk states
    qint64 dataBytes = 0;     // of image data (past the budget: the rest of the file)
    QVector<Span> skipped;
};

PngChunks WalkPng(QIODevice* device, qint64 chunk, qint64 end, PngBudget& budget, bool skip) {
    PngChunks out;
    bool data = false;
    while (chunk + kPngChunkBytes <= end) {
        if (--budget.chunks < 0) {
            out.transparent = out.transparent || !data;
            out.dataBytes += end - chunk;
            out.textBytes += qMin(end - chunk, std::numeric_limits<qint64>::max() / kMaxDeflateRatio) * kMaxDeflateRatio;
            break;
        }
        const QByteArray header = ReadAt(device, chunk, 8);
        if (header.size() < 8)
            break;
        const qint64 length = qFromBigEndian<quint32>(header.constData());
        const QByteArray type = header.mid(4, 4);
        const qint64 held = qMin(length, end - chunk - kPngChunkBytes);
        const bool ancillary = (type.at(0) & 0x20) != 0;
        if (type == "IDAT") {
            data = true;
            out.dataBytes += held;
        } else if (type == "IEND") {
            break;
        } else if (type == "tRNS") {
            out.transparent = out.transparent || !data;
        } else if (ancillary && !TellsPixels(type) && skip &&
                   AddSpan(out.skipped, chunk, qMin(kPngChunkBytes + length, end - chunk))) {
            chunk += kPngChunkBytes + length;
            continue;
        } else if (type == "tEXt" || type == "zTXt" || type == "iTXt" || type == "iCCP") {
            out.textBytes = SumOf(out.textBytes, TextBytes(type, held));
        }
        if (type == "tEXt" || type == "zTXt" || type == "iTXt" ||
            (!data && (type == "sPLT" || type == "pCAL" || type == "sCAL")))
            out.bufferBytes = qMax(out.bufferBytes, length + 1);
        chunk += kPngChunkBytes + length;
    }
    return out;
}

}   // namespace

QByteArray ReadAt(QIODevice* device, qint64 at, int bytes) {
    if (!device || at < 0 || at > device->size() || !device->seek(at))
        return {};
    return device->read(bytes);
}

bool IsPng(QIODevice* device, qint64 at) {
    return ReadAt(device, at, kPngSignature.size()) == kPngSignature;
}

bool ReadPng(QIODevice* device, qint64 at, qint64 end, Still& out, PngBudget& budget, bool scaledRead) {
    out = Still();
    const QByteArray head = ReadAt(device, at, kPngHeaderBytes);
    if (head.size() < kPngHeaderBytes || !head.startsWith(kPngSignature) || head.mid(12, 4) != "IHDR" ||
        qFromBigEndian<quint32>(head.constData() + 8) != 13)
        return false;
    const quint32 width = qFromBigEndian<quint32>(head.constData() + 16);
    const quint32 height = qFromBigEndian<quint32>(head.constData() + 20);
    const int depth = static_cast<quint8>(head[24]);
    const int colour = static_cast<quint8>(head[25]);
    const bool interlaced = head[28] != 0;
    const quint32 most = std::numeric_limits<qint32>::max();
    if (width == 0 || height == 0 || width > most || height > most ||
        (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16))
        return false;
    out.size = QSize(int(width), int(height));
    // A transparent colour ("tRNS", before the data) gives grey or colour
    // an alpha channel (an icon's PNG counts as transparent); the text and
    // the buffer it was read into are held beside the picture while it
    // decodes, and with it after, as are the spans left out.
    const PngChunks walked = WalkPng(device, at + kPngHeaderBytes + 4, end, budget, scaledRead);
    out.skipped = walked.skipped;
    const bool transparent = walked.transparent || !scaledRead;
    const qint64 text = walked.textBytes > std::numeric_limits<qint64>::max() / kTextCopies
                            ? std::numeric_limits<qint64>::max() / kTextCopies
                            : walked.textBytes;
    out.workBytes = out.heldBytes = text * kTextCopies + walked.bufferBytes + walked.skipped.size() * kSpanBytes;
    // Image data longer than any writer makes for its rows is no picture:
    // its decoder would inflate every byte of it.
    const qint64 channels = colour == 0 || colour == 3 ? 1 : colour == 2 ? 3 : colour == 4 ? 2 : 4;
    qint64 rows = 0;
    out.pngRows = PngRowBytes(width, height, depth * channels, interlaced, rows);
    if (walked.dataBytes > PngMostData(out.pngRows, rows)) {
        out.refusal = QStringLiteral("PNG of %1 x %2 pixels refused: its image data of %3 bytes is longer than its "
                                     "rows can take (%4 bytes inflated)")
                          .arg(width)
                          .arg(height)
                          .arg(walked.dataBytes)
                          .arg(out.pngRows);
        return false;
    }
    out.pngMayInflatePast = ProductOf(walked.dataBytes, kMaxDeflateRatio) > SumOf(out.pngRows, kPngPastRows);
    const bool alpha = colour == 4 || colour == 6 || transparent;
    if (colour == 0 && !(depth == 16 && transparent)) {
        // Grey: a bit or a byte a pixel (a palette of greys), 16 bits.
        out.bitsPerPixel = depth == 1 && !transparent ? 1 : depth == 16 ? 16 : 8;
        NotOnScreen(out);
    } else if (colour == 3) {
        out.bitsPerPixel = depth == 1 ? 1 : 8;   // a palette
        NotOnScreen(out);
    } else if (depth == 16) {
        // 64 bits a pixel; with alpha unpremultiplied, copied premultiplied
        // to scale it; for the screen converted in place.
        out.bitsPerPixel = 64;
        out.convertBytesPerPixel = alpha ? 8 : 0;
    } else {
        out.convertBytesPerPixel = alpha ? 4 : 0;
        // Rows of the whole width, read and added into the smaller ones.
        out.scaledRead = scaledRead && !interlaced;
        if (out.scaledRead)
            out.workBytes += qint64(width) * kScaledReadRowBytes;
    }
    return true;
}

qint64 PngMostData(qint64 rowBytes, qint64 rows) {
    qint64 most = SumOf(SumOf(SumOf(rowBytes, rowBytes / 8), ProductOf(rows, kFlushBytes)), kZlibBytes);
    most = SumOf(SumOf(most, most / 8), kPastStreamBytes);
    return most;
}

bool PngPastRows(QIODevice* device, qint64 at, qint64 end, qint64 rows, const std::atomic<bool>* stop,
                 qint64* looked) {
    const qint64 most = SumOf(rows, kPngPastRows);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    QByteArray out(kPassRead, Qt::Uninitialized);
    qint64 inflated = 0;
    int result = Z_OK;
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    for (qint64 chunk = at + kPngSignature.size(); chunk + kPngChunkBytes <= end && result == Z_OK && !stopped();) {
        const QByteArray header = ReadAt(device, chunk, 8);
        if (header.size() < 8)
            break;
        const qint64 length = qMin<qint64>(qFromBigEndian<quint32>(header.constData()), end - chunk - kPngChunkBytes);
        if (header.mid(4, 4) == "IEND")
            break;
        if (header.mid(4, 4) == "IDAT") {
            for (qint64 read = 0; read < length && result == Z_OK && !stopped();) {
                QByteArray in = ReadAt(device, chunk + 8 + read, int(qMin<qint64>(length - read, kInflateBytes)));
                if (in.isEmpty())
                    break;
                read += in.size();
                stream.next_in = reinterpret_cast<Bytef*>(in.data());
                stream.avail_in = uInt(in.size());
                while (result == Z_OK && stream.avail_in > 0 && !stopped()) {
                    stream.next_out = reinterpret_cast<Bytef*>(out.data());
                    stream.avail_out = uInt(out.size());
                    result = inflate(&stream, Z_NO_FLUSH);
                    const qint64 produced = out.size() - qint64(stream.avail_out);
                    inflated += produced;
                    if (looked)
                        *looked -= produced;
                    if (inflated > most || (looked && *looked < 0)) {
                        inflateEnd(&stream);
                        return true;
                    }
                    if (result == Z_BUF_ERROR && stream.avail_out > 0)
                        break;
                }
                if (result == Z_BUF_ERROR)
                    result = Z_OK;
            }
        }
        chunk += kPngChunkBytes + length;
    }
    inflateEnd(&stream);
    return false;
}

bool ReadBmp(QIODevice* device, Still& out) {
    out = Still();
    const QByteArray head = ReadAt(device, 0, 30);
    if (head.size() < 26 || !head.startsWith("BM"))
        return false;
    const qint32 infoSize = Le32(head, 14);
    qint64 width = 0, height = 0;
    int bits = 0;
    if (infoSize == 12) {   // the OS/2 header: sides of 16 bits
        width = qFromLittleEndian<quint16>(head.constData() + 18);
        height = qFromLittleEndian<quint16>(head.constData() + 20);
        bits = qFromLittleEndian<quint16>(head.constData() + 24);
    } else if (infoSize >= 40 && head.size() >= 30) {
        width = Le32(head, 18);
        height = qAbs(qint64(Le32(head, 22)));   // negative: stored top down
        bits = qFromLittleEndian<quint16>(head.constData() + 28);
    }
    if (width <= 0 || height <= 0 || height > std::numeric_limits<qint32>::max())
        return false;
    out.size = QSize(int(width), int(height));
    if (bits <= 8) {
        out.bitsPerPixel = bits == 1 ? 1 : 8;   // a palette
        NotOnScreen(out);
    } else {
        // 32 bits (16 with their masks) may carry alpha: unpremultiplied.
        out.convertBytesPerPixel = bits == 24 ? 0 : 4;
    }
    return true;
}

bool ReadNetpbm(QIODevice* device, Still& out) {
    out = Still();
    const QByteArray magic = ReadAt(device, 0, 2);
    if (magic.size() < 2 || magic[0] != 'P' || magic[1] < '1' || magic[1] > '6')
        return false;
    int budget = kMaxNetpbmHeader;
    const qint64 width = NetpbmNumber(device, budget);
    const qint64 height = NetpbmNumber(device, budget);
    if (width <= 0 || height <= 0)
        return false;
    out.size = QSize(int(width), int(height));
    // A bitmap or grey map: a bit or a byte a pixel, copied to 32 bits.
    if (magic[1] != '3' && magic[1] != '6')
        NotOnScreen(out);
    out.bitsPerPixel = magic[1] == '3' || magic[1] == '6' ? 32 : magic[1] == '1' || magic[1] == '4' ? 1 : 8;
    return true;
}

bool ReadDib(QIODevice* device, qint64 at, qint32& width, qint32& height) {
    const QByteArray head = ReadAt(device, at, 12);
    if (head.size() < 12)
        return false;
    width = Le32(head, 4);
    height = Le32(head, 8);
    return true;
}

}   // namespace PictureHeader
