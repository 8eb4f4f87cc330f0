/*
 * Builds an animated GIF in memory from equally sized frames: a header with a 256-entry grey ramp
 * as the global colour table and a looping block, then for each frame a control block, an image
 * descriptor and LZW data cut into sub-blocks. Frames are flattened onto black and reduced to grey
 * levels, which index the ramp directly. BitPacker packs LZW codes least significant bit first, as
 * GIF reads them.
 */
#include "gifwriter.h"

#include <QColor>
#include <unordered_map>

namespace {

const int kMinCodeSize = 8;
const int kClear = 1 << kMinCodeSize;
const int kEnd = kClear + 1;
const int kMaxCode = 4095;

class BitPacker {
public:
    void Put(int code, int bits) {
        // m_count stays below 8 between calls, so with codes of at most 12 bits the accumulator
        // never holds more than 19 bits.
        m_acc |= quint32(code) << m_count;
        m_count += bits;
        while (m_count >= 8) {
            m_out.append(char(m_acc & 0xff));
            m_acc >>= 8;
            m_count -= 8;
        }
    }
    QByteArray Finish() {
        if (m_count > 0)
            m_out.append(char(m_acc & 0xff));
        m_acc = 0;
        m_count = 0;
        return m_out;
    }

private:
    QByteArray m_out;
    quint32 m_acc = 0;
    int m_count = 0;
};

void PutWord(QByteArray& out, int value) {
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

}   // namespace

QByteArray GifWriter::Lzw(const QByteArray& indices) {
    BitPacker bits;
    int codeSize = kMinCodeSize + 1;
    int lastCode = kEnd;   // the highest code in the table
    std::unordered_map<quint32, int> table;
    bits.Put(kClear, codeSize);
    if (indices.isEmpty()) {
        bits.Put(kEnd, codeSize);
        return bits.Finish();
    }
    int current = quint8(indices.at(0));
    for (int i = 1; i < indices.size(); ++i) {
        const int symbol = quint8(indices.at(i));
        // A table entry is the code of the string so far shifted by 8 plus the next byte; codes up
        // to 4095 need at most 20 bits of the key.
        const quint32 key = (quint32(current) << 8) | quint32(symbol);
        const auto found = table.find(key);
        if (found != table.end()) {
            current = found->second;
            continue;
        }
        bits.Put(current, codeSize);
        table.emplace(key, ++lastCode);
        // Codes widen one bit once the newest entry no longer fits: adding entry 512 moves from 9
        // to 10 bits, up to the GIF limit of 12.
        if (lastCode >= (1 << codeSize) && codeSize < 12)
            ++codeSize;
        // When the table fills at 4095, a clear code written at 12 bits resets it to the 258 base
        // codes.
        if (lastCode == kMaxCode) {
            bits.Put(kClear, codeSize);
            table.clear();
            codeSize = kMinCodeSize + 1;
            lastCode = kEnd;
        }
        current = symbol;
    }
    bits.Put(current, codeSize);
    // Reading that last code, a decoder adds one more entry and may widen
    // its codes before it reads the end code.
    if (lastCode > kEnd && lastCode + 1 >= (1 << codeSize) && codeSize < 12)
        ++codeSize;
    bits.Put(kEnd, codeSize);
    return bits.Finish();
}

QByteArray GifWriter::Encode(const QVector<QImage>& frames, int delayCs) {
    if (frames.isEmpty())
        return QByteArray();
    const QSize size = frames.first().size();
    for (const QImage& f : frames) {
        if (f.size() != size)
            return QByteArray();
    }

    QByteArray out("GIF89a");
    PutWord(out, size.width());
    PutWord(out, size.height());
    out.append(char(0xf7));   // global table of 256 entries, 8-bit colour
    out.append(char(0));      // background index
    out.append(char(0));      // no aspect ratio
    for (int i = 0; i < 256; ++i)
        out.append(QByteArray(3, char(i)));
    // Loop for ever.
    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16);
    PutWord(out, 0);
    out.append(char(0));

    for (const QImage& frame : frames) {
        QImage opaque(size, QImage::Format_RGB32);
        opaque.fill(Qt::black);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QColor c = frame.pixelColor(x, y);
                const qreal a = c.alphaF();
                // Alpha is multiplied in, which composites over black: a pure red pixel at alpha
                // 0.5 becomes red 128.
                opaque.setPixel(x, y, qRgb(int(c.red() * a + 0.5), int(c.green() * a + 0.5), int(c.blue() * a + 0.5)));
            }
        }
        QByteArray indices;
        indices.reserve(size.width() * size.height());
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x)
                indices.append(char(qGray(opaque.pixel(x, y))));
        }

        out.append("\x21\xf9\x04", 3);
        out.append(char(0x04));   // keep the frame when the next one comes
        PutWord(out, delayCs);
        out.append(char(0));
        out.append(char(0));

        out.append(char(0x2c));
        PutWord(out, 0);
        PutWord(out, 0);
        PutWord(out, size.width());
        PutWord(out, size.height());
        out.append(char(0));

        out.append(char(kMinCodeSize));
        const QByteArray data = Lzw(indices);
        // Sub-blocks of at most 255 bytes, each led by its length: 600 bytes go out as 255, 255
        // and 90, then the 0 terminator.
        for (int pos = 0; pos < data.size(); pos += 255) {
            const QByteArray block = data.mid(pos, 255);
            out.append(char(block.size()));
            out.append(block);
        }
        out.append(char(0));
    }
    out.append(char(0x3b));
    return out;
}
