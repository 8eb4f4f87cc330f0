// PictureHeader: the WebP container. A RIFF file ("RIFF", its length,
// "WEBP") of chunks, each a four-letter type, a little-endian length and
// its data, padded to an even length. The first chunk says the form:
//   "VP8 " a lossy bitstream: a key frame's tag (3 bytes), the start code
//          9d 01 2a, then width and height, 14 bits each in 16;
//   "VP8L" a lossless bitstream: 0x2f, then 14 bits of width - 1, 14 of
//          height - 1, the alpha bit and a version of 3 bits (0);
//   "VP8X" the extended form: flags (animation 0x02 among them), three
//          reserved bytes, then canvas width - 1 and height - 1, 24 bits
//          each. The picture follows in its own chunks (an "ALPH" alpha
//          plane before a "VP8 " one), or, for an animation, as frames:
//          "ANMF" chunks of x / 2, y / 2, width - 1 and height - 1 (24 bits
//          each), a duration (24) and a flags byte, then the frame's own
//          chunks.
#include "pictureheader.h"

#include <QIODevice>
#include <QtEndian>

namespace PictureHeader {

namespace {

constexpr int kRiffHeaderBytes = 12;
constexpr int kChunkHeaderBytes = 8;
constexpr int kVp8HeaderBytes = 10;
constexpr int kVp8lHeaderBytes = 5;
constexpr int kVp8xBytes = 10;
constexpr int kFrameHeaderBytes = 16;
constexpr int kMaxChunks = 1 << 16;   // chunks read in all; real files have a few a frame
constexpr quint8 kAnimationFlag = 0x02;
constexpr quint8 kAlphaFlag = 0x10;
constexpr int kPixelBytes = 4;             // the decoded picture, and a lossless decoder's own copy of it
constexpr int kAlphaPlaneBytes = 1;        // an alpha plane
constexpr int kLosslessAlphaBit = 28;      // of a lossless header's 32 bits after its signature

struct Chunk {
    QByteArray type;
    qint64 data = 0;    // where its data starts
    qint64 length = 0;  // as its header states
    qint64 next = 0;    // where the next chunk starts
};

quint32 Le24(const QByteArray& b, int at) {
    return static_cast<quint8>(b[at]) | static_cast<quint8>(b[at + 1]) << 8 | quint32(static_cast<quint8>(b[at + 2])) << 16;
}

// The chunks between `from` and `end`, one after the other, counted
// against one bound for the whole file.
class Chunks {
public:
    Chunks(QIODevice* device, qint64 from, qint64 end, int& budget)
        : m_device(device), m_at(from), m_end(end), m_budget(budget) {}

    // The next chunk; false at the end, or when its header cannot be read.
    bool Next(Chunk& chunk) {
        if (m_at + kChunkHeaderBytes > m_end || --m_budget < 0)
            return false;
        const QByteArray head = ReadAt(m_device, m_at, kChunkHeaderBytes);
        if (head.size() < kChunkHeaderBytes)
            return false;
        chunk.type = head.left(4);
        chunk.length = qFromLittleEndian<quint32>(head.constData() + 4);
        chunk.data = m_at + kChunkHeaderBytes;
        chunk.next = chunk.data + chunk.length + (chunk.length & 1);
        m_at = chunk.next;
        return true;
    }

private:
    QIODevice* m_device;
    qint64 m_at;
    qint64 m_end;
    int& m_budget;
};

// `bytes` bytes of `chunk`'s data, all within the chunk and the file.
QByteArray Data(QIODevice* device, const Chunk& chunk, int bytes) {
    if (chunk.length < bytes)
        return {};
    const QByteArray data = ReadAt(device, chunk.data, bytes);
    return data.size() == bytes ? data : QByteArray();
}

// A decoded bitstream: its size, and what its decoder holds besides the
// picture (a lossless decoder its own copy of it).
struct Bits {
    QSize size;
    qint64 work = 0;        // bytes a pixel held besides the picture
    qint64 tables = 0;      // bytes held besides for a lossless stream's pictures and code tables
    bool alpha = false;     // a lossless bitstream says it has alpha
};

// The size a "VP8 " or "VP8L" chunk's bitstream states; false when the
// chunk is neither or its header is malformed.
bool Bitstream(QIODevice* device, const Chunk& chunk, Bits& out, qint64& inner) {
    if (chunk.type == "VP8 ") {
        const QByteArray b = Data(device, chunk, kVp8HeaderBytes);
        if (b.isEmpty() || (static_cast<quint8>(b[0]) & 1) != 0 || b.mid(3, 3) != QByteArray("\x9d\x01\x2a", 3))
            return false;   // only a key frame starts a picture
        out.size = QSize(qFromLittleEndian<quint16>(b.constData() + 6) & 0x3fff,
                         qFromLittleEndian<quint16>(b.constData() + 8) & 0x3fff);
    } else if (chunk.type == "VP8L") {
        const QByteArray b = Data(device, chunk, kVp8lHeaderBytes);
        if (b.isEmpty() || static_cast<quint8>(b[0]) != 0x2f)
            return false;
        const quint32 bits = qFromLittleEndian<quint32>(b.constData() + 1);
        if (bits >> 29 != 0)
            return false;   // an unknown version
        out.size = QSize(int(bits & 0x3fff) + 1, int((bits >> 14) & 0x3fff) + 1);
        out.work = kPixelBytes;
        out.tables =
            LosslessBytes(device, chunk.data + kVp8lHeaderBytes, chunk.length - kVp8lHeaderBytes, out.size, inner);
        out.alpha = (bits >> kLosslessAlphaBit) & 1;
    } else {
        return false;
    }
    return !out.size.isEmpty();
}

// The picture among `chunks` (an alpha plane, then its bitstream): its
// size; an alpha plane is decoded into a plane of its own, a lossless one
// (compression 1) through a lossless decoder's copy too.
bool Picture(QIODevice* device, Chunks chunks, Bits& out, qint64& inner) {
    out = Bits();   // a frame's own
    Chunk chunk;
    qint64 alpha = 0;
    Chunk lossless;   // a lossless alpha plane's chunk
    while (chunks.Next(chunk)) {
        if (chunk.type == "ALPH") {
            const QByteArray method = Data(device, chunk, 1);
            const bool compressed = method.isEmpty() || (method[0] & 3) != 0;
            alpha = kAlphaPlaneBytes + (compressed ? kPixelBytes : 0);
            lossless = compressed ? chunk : Chunk();
            continue;
        }
        if (chunk.type != "VP8 " && chunk.type != "VP8L")
            continue;
        if (!Bitstream(device, chunk, out, inner))
            return false;
        out.work += alpha;
        if (!lossless.type.isEmpty())
            out.tables += LosslessBytes(device, lossless.data + 1, lossless.length - 1, out.size, inner);
        return true;
    }
    return false;
}

qint64 Bytes(const QSize& size, qint64 bytesPerPixel) {
    return qint64(size.width()) * size.height() * bytesPerPixel;
}

// A still picture: decoded into an image of its own, with alpha (as the
// file's flags say) unpremultiplied; the file is held throughout.
Still Decoded(const Bits& bits, bool alpha, qint64 fileBytes) {
    Still still;
    still.size = bits.size;
    still.convertBytesPerPixel = alpha ? kPixelBytes : 0;
    still.workBytes = Bytes(bits.size, bits.work) + bits.tables + fileBytes;
    still.heldBytes = fileBytes;
    return still;
}

}   // namespace

bool ReadWebp(QIODevice* device, Images& out) {
    out = Images();
    const QByteArray riff = ReadAt(device, 0, kRiffHeaderBytes);
    if (riff.size() < kRiffHeaderBytes || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WEBP")
        return false;
    // The decoder reads the whole file first, and holds it.
    const qint64 fileBytes = device->size();
    // A file cut short still decodes as far as its data goes.
    const qint64 end = qMin(fileBytes, kChunkHeaderBytes + qint64(qFromLittleEndian<quint32>(riff.constData() + 4)));
    int budget = kMaxChunks;
    qint64 inner = kMaxLosslessPixels;   // of the pictures inside lossless streams, read past
    Chunks chunks(device, kRiffHeaderBytes, end, budget);
    Chunk first;
    if (!chunks.Next(first))
        return false;
    Bits bits;
    if (first.type != "VP8X") {
        if (!Bitstream(device, first, bits, inner))
            return false;
        out.images << Decoded(bits, bits.alpha, fileBytes);
        out.sizes << bits.size;
        out.count = 1;
        return true;
    }
    const QByteArray x = Data(device, first, kVp8xBytes);
    if (x.isEmpty())
        return false;
    const quint8 flags = static_cast<quint8>(x[0]);
    const bool alpha = flags & kAlphaFlag;
    const QSize canvas(int(Le24(x, 4)) + 1, int(Le24(x, 7)) + 1);
    if (!(flags & kAnimationFlag)) {
        // A still picture: the canvas, and the bitstream that fills it.
        if (!Picture(device, chunks, bits, inner))
            return false;
        Still still = Decoded(bits, alpha, fileBytes);
        still.size = still.size.expandedTo(canvas);
        out.images << still;
        out.sizes << canvas << bits.size;
        out.count = 1;
        return true;
    }
    // An animation: every frame is decoded on its own, then painted on the
    // decoder's canvas; each read hands back a copy of the canvas, with
    // alpha, unpremultiplied.
    out.sizes << canvas;
    qint64 largestFrame = 0;
    Chunk chunk;
    while (chunks.Next(chunk)) {
        if (chunk.type != "ANMF")
            continue;
        const QByteArray b = Data(device, chunk, kFrameHeaderBytes);
        if (b.isEmpty())
            return false;
        const QSize frame(int(Le24(b, 6)) + 1, int(Le24(b, 9)) + 1);
        const qint64 frameEnd = qMin(end, chunk.data + chunk.length);
        if (!Picture(device, Chunks(device, chunk.data + kFrameHeaderBytes, frameEnd, budget), bits, inner))
            return false;
        // The frame as its header and its bitstream state it, and what its
        // decoder holds besides.
        const QSize decoded = frame.expandedTo(bits.size);
        largestFrame = qMax(largestFrame, Bytes(decoded, kPixelBytes + bits.work) + bits.tables);
        out.sizes << frame << bits.size;
        ++out.count;
    }
    if (out.count == 0 || budget < 0)
        return false;
    Still still;
    still.size = canvas;
    still.convertBytesPerPixel = kPixelBytes;
    still.heldBytes = Bytes(canvas, kPixelBytes) + fileBytes;
    still.workBytes = still.heldBytes + largestFrame;
    out.images << still;
    return true;
}

}   // namespace PictureHeader
