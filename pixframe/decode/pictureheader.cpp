#include "pictureheader.h"

#include <QBuffer>
#include <QIODevice>
#include <QVector>
#include <cstring>

namespace PictureHeader {

namespace {

// Markers read before the first scan; real files have a handful.
constexpr int kMaxSegments = 4096;
constexpr int kMaxStray = 65536;
// Markers walked after the first scan (every scan starts with one): past
// them, what is left of the file counts as markers the decoder keeps.
constexpr int kMaxScanMarkers = 1 << 20;
constexpr int kBlock = 8;                 // pixels a side of a DCT block
constexpr qint64 kBlockBytes = 64 * 2;    // 64 coefficients of two bytes
constexpr int kCoefficients = 64;         // of a block
constexpr int kComment = 0xfe, kExif = 0xe1, kProfile = 0xe2;   // the markers the decoder saves
constexpr int kJfif = 0xe0, kAdobe = 0xee;   // application markers that tell its colours
constexpr int kScan = 0xda, kEnd = 0xd9;
// What a byte of a saved marker holds: a comment the decoder's copy, Qt's
// string of it (UTF-16) and of the picture's description, grown by
// doubling; Exif or a profile the decoder's copy and Qt's.
constexpr qint64 kCommentCopies = 8;
constexpr qint64 kMarkerCopies = 3;

struct Component {
    int h = 0;
    int v = 0;
    int id = -1;
};

int Byte(QIODevice* device) {
    char c = 0;
    return device->getChar(&c) ? static_cast<quint8>(c) : -1;
}

int Word(QIODevice* device) {
    const int hi = Byte(device);
    const int lo = Byte(device);
    return hi < 0 || lo < 0 ? -1 : hi << 8 | lo;
}

bool IsFrameMarker(int m) {
    return m >= 0xc0 && m <= 0xcf && m != 0xc4 && m != 0xc8 && m != 0xcc;
}

bool IsArithmetic(int m) {
    return m >= 0xc9 && m <= 0xcf && m != 0xcc;
}

bool IsProgressive(int m) {
    return m == 0xc2 || m == 0xc6 || m == 0xca || m == 0xce;
}

qint64 CeilDiv(qint64 a, qint64 b) {
    return (a + b - 1) / b;
}

// The coefficient buffers of a multi-scan decode: each component's blocks,
// rounded up to whole units of its sampling factors.
QVector<qint64> ComponentBlocks(const QSize& size, const QVector<Component>& components) {
    int hMax = 1, vMax = 1;
    for (const Component& c : components) {
        hMax = qMax(hMax, c.h);
        vMax = qMax(vMax, c.v);
    }
    QVector<qint64> blocks;
    for (const Component& c : components) {
        const qint64 across = CeilDiv(CeilDiv(qint64(size.width()) * c.h, qint64(hMax) * kBlock), c.h) * c.h;
        const qint64 down = CeilDiv(CeilDiv(qint64(size.height()) * c.v, qint64(vMax) * kBlock), c.v) * c.v;
        blocks << across * down;
    }
    return blocks;
}

qint64 CoefficientBytes(const QSize& size, const QVector<Component>& components) {
    qint64 bytes = 0;
    for (const qint64 blocks : ComponentBlocks(size, components))
        bytes += blocks * kBlockBytes;
    return bytes;
}

// Whether the decoder keeps, or reads past to no purpose, the marker `m`:
// a comment or an application's marker (but JFIF's and Adobe's, which
// tell its colours).
bool IsMetadata(int m) {
    return m == kComment || (m >= 0xe0 && m <= 0xef && m != kJfif && m != kAdobe);
}

// What the decoder keeps of the marker `m` of `length` bytes when it is
// given to it.
qint64 KeptBytes(int m, qint64 length) {
    if (m == kComment)
        return length * kCommentCopies;
    return m == kExif || m == kProfile ? length * kMarkerCopies : 0;
}

// A device read forward a chunk at a time, for walking a file's markers
// through its coded data: by ordinary bounded reads, never a mapping, so
// that a file another program cuts meanwhile only reads short (its data
// ends there); a buffer's own bytes as they are.
class Walk {
public:
    explicit Walk(QIODevice* device) : m_device(device), m_end(device->size()) {
        if (auto* buffer = qobject_cast<QBuffer*>(device)) {
            m_data = buffer->data().constData();
            m_size = int(qMin<qint64>(buffer->data().size(), m_end));
            m_whole = true;
        }
    }

    qint64 Pos() const { return m_base + m_at; }
    // The next byte, -1 at the end.
    int Next() {
        if (m_at >= m_size && !Fill())
            return -1;
        return static_cast<quint8>(m_data[m_at++]);
    }
    // Skips to the next 0xff (read); false at the end.
    bool ToMarkerByte() {
        for (;;) {
            const void* found = m_at < m_size ? std::memchr(m_data + m_at, 0xff, size_t(m_size - m_at)) : nullptr;
            if (found) {
                m_at = int(static_cast<const char*>(found) - m_data) + 1;
                return true;
            }
            m_at = m_size;
            if (!Fill())
                return false;
        }
    }
    bool SkipTo(qint64 pos) {
        if (pos >= m_base && pos <= m_base + m_size) {
            m_at = int(pos - m_base);
            return true;
        }
        if (m_whole || pos > m_end)
            return false;
        m_base = pos;
        m_size = m_at = 0;
        return true;
    }

private:
    static constexpr int kChunk = 1 << 20;

    bool Fill() {
        if (m_whole)
            return false;
        const qint64 next = m_base + m_size;
        m_base = next;
        m_at = m_size = 0;
        const int length = int(qMin<qint64>(kChunk, m_end - next));
        if (length <= 0 || (m_device->pos() != next && !m_device->seek(next)))
            return false;
        m_chunk.resize(length);
        m_data = m_chunk.constData();
        m_size = int(qMax<qint64>(0, m_device->read(m_chunk.data(), length)));
        return m_size > 0;
    }

    QIODevice* m_device;
    qint64 m_end;
    QByteArray m_chunk;
    const char* m_data = nullptr;
    bool m_whole = false;   // a buffer: all of the data is there
    qint64 m_base = 0;
    int m_size = 0;
    int m_at = 0;
};

// Counts the coefficients the scan whose header (after its length) is
// `head` codes into `out`: its band of every block of its components (a
// one-pass scan codes all 64), as a first pass or, a progressive scan that
// refines what an earlier one coded (its Ah not 0), as a refinement; a
// malformed header counts nothing.
void CountScan(const QByteArray& head, const QVector<Component>& components, const QVector<qint64>& blocks,
               bool progressive, Jpeg& out) {
    const int count = head.isEmpty() ? 0 : static_cast<quint8>(head[0]);
    if (count <= 0 || head.size() < 1 + 2 * count + 3)
        return;
    const int start = static_cast<quint8>(head[1 + 2 * count]);
    const int end = static_cast<quint8>(head[2 + 2 * count]);
    const bool refines = progressive && (static_cast<quint8>(head[3 + 2 * count]) >> 4) != 0;
    const qint64 band = progressive ? qBound(1, end - start + 1, kCoefficients) : kCoefficients;
    qint64 coefficients = 0;
    for (int i = 0; i < count; ++i) {
        const int id = static_cast<quint8>(head[1 + 2 * i]);
        for (int c = 0; c < components.size(); ++c) {
            if (components.at(c).id == id) {
                coefficients += blocks.at(c) * band;
                break;
            }
        }
    }
    (refines ? out.refinements : out.coefficients) += coefficients;
}

// The frame header's size and components; false when it is malformed.
bool ReadFrame(QIODevice* device, int length, QSize& size, QVector<Component>& components) {
    if (length < 6 || Byte(device) < 0)
        return false;
    const int height = Word(device);
    const int width = Word(device);
    const int count = Byte(device);
    if (height <= 0 || width <= 0 || count <= 0 || length != 6 + 3 * count)
        return false;
    components.clear();
    for (int i = 0; i < count; ++i) {
        const int id = Byte(device);
        const int sampling = Byte(device);
        if (Byte(device) < 0)
            return false;
        const Component c{sampling >> 4, sampling & 15, id};
        if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4)
            return false;
        components << c;
    }
    size = QSize(width, height);
    return true;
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

bool AddSpan(QVector<Span>& spans, qint64 at, qint64 length) {
    if (!spans.isEmpty() && spans.last().at + spans.last().length == at) {
        spans.last().length += length;
        return true;
    }
    if (spans.size() >= kMaxSpans)
        return false;
    spans << Span{at, length};
    return true;
}

namespace {

// Walks the markers of the JPEG on `walk` from the end of its first scan's
// header to the end of the picture as its decoder does (coded data up to a
// 0xff that is neither a stuffed byte nor a restart, fill bytes, a marker
// and the segment its length names), counting its scans and the
// coefficients they code, and leaving its metadata out.
void WalkScans(Walk& walk, qint64 end, const QVector<Component>& components, bool progressive, Jpeg& out) {
    const QVector<qint64> blocks = ComponentBlocks(out.size, components);
    for (int markers = 0; markers < kMaxScanMarkers; ++markers) {
        int marker = 0;
        do {
            if (!walk.ToMarkerByte())
                return;
            marker = walk.Next();
            while (marker == 0xff)
                marker = walk.Next();
        } while (marker == 0x00 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01);
        if (marker < 0 || marker == kEnd)
            return;
        const qint64 at = walk.Pos() - 2;
        const int hi = walk.Next(), lo = walk.Next();
        if (hi < 0 || lo < 0)
            return;
        const qint64 length = hi << 8 | lo;
        if (length < 2)
            return;   // the decoder stops at a malformed segment
        if (marker == kScan) {
            QByteArray head;
            for (int i = 0; i < length - 2; ++i) {
                const int c = walk.Next();
                if (c < 0)
                    return;
                head += char(c);
            }
            ++out.scans;
            CountScan(head, components, blocks, progressive, out);
            continue;
        }
        if (IsMetadata(marker) && !AddSpan(out.skipped, at, 2 + length))
            out.markerBytes += KeptBytes(marker, length - 2);
        if (!walk.SkipTo(at + 2 + length))
            return;
    }
    // More markers than are walked: the rest of the file may be comments.
    out.markerBytes += kCommentCopies * qMax<qint64>(0, end - walk.Pos());
}

}   // namespace

bool ReadJpeg(QIODevice* device, Jpeg& out) {
    if (!device || !device->seek(0) || Byte(device) != 0xff || Byte(device) != 0xd8)
        return false;
    QSize size;
    QVector<Component> components;
    bool progressive = false;
    bool arithmetic = false;
    qint64 markers = 0;
    QVector<Span> skipped;
    for (int segments = 0; segments < kMaxSegments; ++segments) {
        // Stray bytes before a marker are skipped, as the decoder does.
        int c = Byte(device);
        for (int stray = 0; c != 0xff && c >= 0 && stray < kMaxStray; ++stray)
            c = Byte(device);
        if (c != 0xff)
            return false;
        int marker = 0xff;
        while (marker == 0xff)   // fill bytes
            marker = Byte(device);
        if (marker < 0 || marker == kEnd)
            return false;
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue;   // stand-alone markers
        const qint64 at = device->pos() - 2;
        const int length = Word(device);
        if (length < 2)
            return false;
        if (IsFrameMarker(marker)) {
            if (!ReadFrame(device, length - 2, size, components))
                return false;
            progressive = IsProgressive(marker);
            arithmetic = IsArithmetic(marker);
            continue;
        }
        if (marker == kScan) {
            const QByteArray head = device->read(length - 2);
            const int inScan = head.isEmpty() ? 0 : static_cast<quint8>(head[0]);
            if (components.isEmpty() || inScan <= 0)
                return false;
            out.size = size;
            out.components = components.size();
            out.multiScan = progressive || inScan < components.size();
            out.coefficientBytes = out.multiScan ? CoefficientBytes(size, components) : 0;
            out.markerBytes = markers;
            out.arithmetic = arithmetic;
            out.skipped = skipped;
            if (out.multiScan || arithmetic)
                out.blocks = CoefficientBytes(size, components) / kBlockBytes;
            out.scans = 1;
            out.coefficients = out.refinements = 0;
            CountScan(head, components, ComponentBlocks(size, components), progressive, out);
            Walk walk(device);
            if (walk.SkipTo(at + 2 + length))
                WalkScans(walk, device->size(), components, progressive, out);
            return true;
        }
        if (IsMetadata(marker) && !AddSpan(skipped, at, 2 + length))
            markers += KeptBytes(marker, length - 2);
        if (device->skip(length - 2) != length - 2)
            return false;
    }
    return false;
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
    for (int blocks = 0; blocks < kMaxSegments; ++blocks) {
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
