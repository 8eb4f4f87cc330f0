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
constexpr int kPlainBytesPerPixel = 4;     // the decoded picture
constexpr int kLosslessBytesPerPixel = 8;  // and the lossless decoder's own copy of it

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

// The size a "VP8 " or "VP8L" chunk's bitstream states; false when the
// chunk is neither or its header is malformed.
bool Bitstream(QIODevice* device, const Chunk& chunk, Still& out) {
    if (chunk.type == "VP8 ") {
        const QByteArray b = Data(device, chunk, kVp8HeaderBytes);
        if (b.isEmpty() || (static_cast<quint8>(b[0]) & 1) != 0 || b.mid(3, 3) != QByteArray("\x9d\x01\x2a", 3))
            return false;   // only a key frame starts a picture
        out.size = QSize(qFromLittleEndian<quint16>(b.constData() + 6) & 0x3fff,
                         qFromLittleEndian<quint16>(b.constData() + 8) & 0x3fff);
        out.bytesPerPixel = kPlainBytesPerPixel;
    } else if (chunk.type == "VP8L") {
        const QByteArray b = Data(device, chunk, kVp8lHeaderBytes);
        if (b.isEmpty() || static_cast<quint8>(b[0]) != 0x2f)
            return false;
        const quint32 bits = qFromLittleEndian<quint32>(b.constData() + 1);
        if (bits >> 29 != 0)
            return false;   // an unknown version
        out.size = QSize(int(bits & 0x3fff) + 1, int((bits >> 14) & 0x3fff) + 1);
        out.bytesPerPixel = kLosslessBytesPerPixel;
    } else {
        return false;
    }
    return !out.size.isEmpty();
}

// The picture among `chunks` (an alpha plane, then its bitstream): its
// size; with an alpha plane, decoded through a plane of its own.
bool Picture(QIODevice* device, Chunks chunks, Still& out) {
    Chunk chunk;
    bool alpha = false;
    while (chunks.Next(chunk)) {
        if (chunk.type == "ALPH") {
            alpha = true;
            continue;
        }
        if (chunk.type != "VP8 " && chunk.type != "VP8L")
            continue;
        if (!Bitstream(device, chunk, out))
            return false;
        if (alpha)
            out.bytesPerPixel = kLosslessBytesPerPixel;
        return true;
    }
    return false;
}

// An animation frame: the size its header states and the size of its
// bitstream, both counted.
bool Frame(QIODevice* device, const Chunk& chunk, qint64 end, int& budget, Images& out) {
    const QByteArray b = Data(device, chunk, kFrameHeaderBytes);
    if (b.isEmpty())
        return false;
    Still frame;
    frame.size = QSize(int(Le24(b, 6)) + 1, int(Le24(b, 9)) + 1);
    Still picture;
    const qint64 frameEnd = qMin(end, chunk.data + chunk.length);
    if (!Picture(device, Chunks(device, chunk.data + kFrameHeaderBytes, frameEnd, budget), picture))
        return false;
    frame.bytesPerPixel = picture.bytesPerPixel;
    out.images << frame << picture;
    ++out.count;
    return true;
}

qint64 Bytes(const Still& still) {
    return qint64(still.size.width()) * still.size.height() * still.bytesPerPixel;
}

}   // namespace

bool ReadWebp(QIODevice* device, Images& out) {
    out = Images();
    const QByteArray riff = ReadAt(device, 0, kRiffHeaderBytes);
    if (riff.size() < kRiffHeaderBytes || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WEBP")
        return false;
    const qint64 fileBytes = device->size();
    // A file cut short still decodes as far as its data goes.
    const qint64 end = qMin(fileBytes, kChunkHeaderBytes + qint64(qFromLittleEndian<quint32>(riff.constData() + 4)));
    int budget = kMaxChunks;
    Chunks chunks(device, kRiffHeaderBytes, end, budget);
    Chunk first;
    if (!chunks.Next(first))
        return false;
    out.dataBytes = fileBytes;   // the decoder reads the whole file first
    if (first.type != "VP8X") {
        Still picture;
        if (!Bitstream(device, first, picture))
            return false;
        out.images << picture;
        out.count = 1;
        return true;
    }
    const QByteArray x = Data(device, first, kVp8xBytes);
    if (x.isEmpty())
        return false;
    const quint8 flags = static_cast<quint8>(x[0]);
    Still canvas;
    canvas.size = QSize(int(Le24(x, 4)) + 1, int(Le24(x, 7)) + 1);
    if (!(flags & kAnimationFlag)) {
        // A still picture: the canvas, and the bitstream that fills it.
        Still picture;
        if (!Picture(device, chunks, picture))
            return false;
        canvas.bytesPerPixel = picture.bytesPerPixel;
        out.images << canvas << picture;
        out.count = 1;
        return true;
    }
    // An animation: every frame is decoded on its own, then painted on the
    // canvas.
    out.images << canvas;
    qint64 largestFrame = 0;
    Chunk chunk;
    while (chunks.Next(chunk)) {
        if (chunk.type != "ANMF")
            continue;
        const int before = out.images.size();
        if (!Frame(device, chunk, end, budget, out))
            return false;
        for (int i = before; i < out.images.size(); ++i)
            largestFrame = qMax(largestFrame, Bytes(out.images.at(i)));
    }
    if (out.count == 0 || budget < 0)
        return false;
    out.dataBytes += largestFrame;
    return true;
}

}   // namespace PictureHeader
