#include "pictureheader.h"

#include <QIODevice>
#include <QVector>

namespace PictureHeader {

namespace {

// Extensions read before a GIF's first frame, for its size; real files
// have a handful.
constexpr int kMaxExtensions = 4096;

int Byte(QIODevice* device) {
    char c = 0;
    return device->getChar(&c) ? static_cast<quint8>(c) : -1;
}

// The pixels the LZW codes of a GIF frame put out: its decoder writes
// every one, also those past the frame's end. Each code is a string of the
// table, which grows by one string a code, each one longer than the string
// before it: only their lengths are kept.
class LzwPixels {
public:
    explicit LzwPixels(int minimum) : m_minimum(qBound(0, minimum, kMaxBits - 1)) {
        for (int i = 0; i < kTable; ++i)
            m_length[i] = 1;
        Reset();
    }

    void Feed(const char* data, int size) {
        for (int i = 0; i < size; ++i) {
            m_bits |= quint32(static_cast<quint8>(data[i])) << m_held;
            m_held += 8;
            while (m_held >= m_width) {
                // The code's own width: the code may widen the next ones.
                const int code = int(m_bits & ((1u << m_width) - 1));
                m_bits >>= m_width;
                m_held -= m_width;
                Code(code);
            }
        }
    }

    qint64 Pixels() const { return m_pixels; }

private:
    static constexpr int kMaxBits = 12;
    static constexpr int kTable = 1 << kMaxBits;

    void Reset() {
        m_next = (1 << m_minimum) + 2;
        m_width = m_minimum + 1;
        m_previous = -1;
    }

    void Code(int code) {
        const int clear = 1 << m_minimum;
        if (code == clear) {
            Reset();
            return;
        }
        if (code == clear + 1)
            return;   // the end: counted past all the same, as a decoder may read on
        if (m_previous < 0) {
            m_pixels += code < m_next ? m_length[code] : 1;
            m_previous = code;
            return;
        }
        // A code not yet in the table names the string about to be made.
        const int made = qMin(m_length[m_previous] + 1, kTable);
        m_pixels += code < m_next ? m_length[code] : made;
        if (m_next < kTable) {
            m_length[m_next++] = made;
            if (m_next >= 1 << m_width && m_width < kMaxBits)
                ++m_width;
        }
        m_previous = qMin(code, m_next - 1);
    }

    int m_minimum;
    int m_length[kTable];
    int m_next = 0;
    int m_width = 0;
    int m_previous = -1;
    quint32 m_bits = 0;
    int m_held = 0;
    qint64 m_pixels = 0;
};

// The most pixels a frame's codes may put out: twice what the canvas
// shows of it, and some.
constexpr qint64 kGifSparePixels = 65536;

}   // namespace

bool AddSpan(QVector<Span>& spans, qint64 at, qint64 length, int most) {
    if (!spans.isEmpty() && spans.last().at + spans.last().length == at) {
        spans.last().length += length;
        return true;
    }
    if (spans.size() >= most)
        return false;
    spans << Span{at, length};
    return true;
}

QSize GifCanvas(QIODevice* device) {
    if (!device || !device->seek(0))
        return {};
    const QByteArray head = device->read(13);
    if (head.size() < 13 || !(head.startsWith("GIF87a") || head.startsWith("GIF89a")))
        return {};
    const auto le16 = [](const QByteArray& b, int at) {
        return static_cast<quint8>(b[at]) | static_cast<quint8>(b[at + 1]) << 8;
    };
    QSize canvas(le16(head, 6), le16(head, 8));
    if (canvas.width() > 0 && canvas.height() > 0)
        return canvas;
    // A side of 0: the decoder takes the first frame's far edge.
    const int flags = static_cast<quint8>(head[10]);
    const int table = flags & 0x80 ? 3 << ((flags & 7) + 1) : 0;
    if (device->skip(table) != table)
        return {};
    for (int blocks = 0; blocks < kMaxExtensions; ++blocks) {
        const int kind = Byte(device);
        if (kind == 0x2c) {
            const QByteArray frame = device->read(8);
            if (frame.size() < 8)
                return {};
            if (canvas.width() == 0)
                canvas.setWidth(le16(frame, 0) + le16(frame, 4));
            if (canvas.height() == 0)
                canvas.setHeight(le16(frame, 2) + le16(frame, 6));
            return canvas;
        }
        if (kind != 0x21 || Byte(device) < 0)
            return {};
        // An extension's data blocks, up to the empty one.
        for (int length = Byte(device); length != 0; length = Byte(device)) {
            if (length < 0 || device->skip(length) != length)
                return {};
        }
    }
    return {};
}

void NotOnScreen(Still& image) {
    image.convertBytesPerPixel = 4;
    image.readyBytesPerPixel = 4;
}

bool ReadGif(QIODevice* device, Still& out) {
    out = Still();
    const QSize canvas = GifCanvas(device);
    if (!canvas.isValid() || !device->seek(10))
        return false;
    out.size = canvas;
    const int flags = Byte(device);
    const int table = flags & 0x80 ? 3 << ((flags & 7) + 1) : 0;
    if (flags < 0 || device->skip(2 + table) != 2 + table)
        return true;   // decoded as far as it goes: the canvas alone
    bool transparent = false;
    int disposal = 0;
    int restoreWidth = 0, restoreHeight = 0;
    int blocks = 0;
    // The data blocks up to the empty one.
    const auto skipData = [&] {
        for (int length = Byte(device); length > 0 && ++blocks < kMaxGifBlocks; length = Byte(device)) {
            if (device->skip(length) != length)
                return false;
        }
        return true;
    };
    for (; blocks < kMaxGifBlocks; ++blocks) {
        const int kind = Byte(device);
        if (kind == 0x21) {
            const int label = Byte(device);
            if (label == 0xf9) {   // graphic control: the next frame's disposal and transparency
                const QByteArray control = device->read(Byte(device));
                if (control.size() >= 4) {
                    disposal = (static_cast<quint8>(control[0]) >> 2) & 7;
                    transparent = transparent || (control[0] & 1);
                }
            } else if (label == 0xff) {
                // An application's: its decoder reads its first block (the
                // application's name), even an empty one, then its data
                // blocks.
                const int name = Byte(device);
                if (name < 0 || device->skip(name) != name)
                    break;
            }
            if (label < 0 || !skipData())
                break;
        } else if (kind == 0x2c) {
            const QByteArray frame = device->read(9);
            if (frame.size() < 9)
                break;
            const auto le16 = [&frame](int at) {
                return static_cast<quint8>(frame[at]) | static_cast<quint8>(frame[at + 1]) << 8;
            };
            if (disposal == 3) {
                // The decoder keeps a copy of what the frame covers,
                // within the canvas, each side the longest of any.
                const int left = qMin(canvas.width() - 1, le16(0)), top = qMin(canvas.height() - 1, le16(2));
                const int right = qMin(canvas.width() - 1, le16(0) + le16(4) - 1);
                const int bottom = qMin(canvas.height() - 1, le16(2) + le16(6) - 1);
                restoreWidth = qMax(restoreWidth, right - left + 1);
                restoreHeight = qMax(restoreHeight, bottom - top + 1);
            }
            disposal = 0;
            const int local = static_cast<quint8>(frame[8]);
            const int colours = local & 0x80 ? 3 << ((local & 7) + 1) : 0;
            const int minimum = device->skip(colours) == colours ? Byte(device) : -1;
            if (minimum < 0)
                break;
            // The frame's codes, each string of them put out pixel by pixel.
            LzwPixels pixels(minimum);
            bool whole = true;
            for (int length = Byte(device); length > 0 && ++blocks < kMaxGifBlocks; length = Byte(device)) {
                const QByteArray data = device->read(length);
                pixels.Feed(data.constData(), data.size());
                if (data.size() != length) {
                    whole = false;
                    break;
                }
            }
            // The decoder walks the frame's every pixel and writes those
            // the canvas shows.
            const qint64 area = qMin(qint64(le16(4)) * le16(6), kMaxGifFramePixels);
            const qint64 shown = qint64(qMin(le16(4), canvas.width())) * qMin(le16(6), canvas.height());
            if (area > shown)
                out.framePixels = qMax(out.framePixels, area);
            if (pixels.Pixels() > 2 * qMax(area, shown) + kGifSparePixels) {
                out.refusal = QStringLiteral("GIF whose frame of %1 x %2 pixels decodes to %3 pixels refused")
                                  .arg(le16(4))
                                  .arg(le16(6))
                                  .arg(pixels.Pixels());
                return false;
            }
            if (!whole)
                break;
        } else {
            break;   // the trailer, or data the decoder stops at
        }
    }
    if (blocks >= kMaxGifBlocks) {
        // The codes of the frames past the blocks walked are not counted:
        // they may name thousands of pixels each.
        out.refusal = QStringLiteral("GIF of more than %1 blocks refused: what its frames decode to is not looked at")
                          .arg(kMaxGifBlocks);
        return false;
    }
    // Transparent: the canvas has alpha, and a copy premultiplies it.
    out.convertBytesPerPixel = transparent ? 4 : 0;
    out.workBytes = out.heldBytes = qint64(qMax(0, restoreWidth)) * qMax(0, restoreHeight) * 4;
    return true;
}

}   // namespace PictureHeader
