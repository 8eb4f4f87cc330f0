// PictureHeader: a JPEG's layout, its markers walked as its decoder walks
// them, from its start to the end of its picture.
#include "pictureheader.h"
#include "pictureorientation.h"

#include <QBuffer>
#include <QIODevice>
#include <QVector>
#include <cstring>

namespace PictureHeader {

namespace {

constexpr int kBlock = 8;                 // pixels a side of a DCT block
constexpr qint64 kBlockBytes = 64 * 2;    // 64 coefficients of two bytes
constexpr int kCoefficients = 64;         // of a block
constexpr int kComment = 0xfe, kExif = 0xe1;
constexpr int kJfif = 0xe0, kAdobe = 0xee;   // application markers that tell its colours
constexpr int kScan = 0xda, kStart = 0xd8, kEnd = 0xd9;
constexpr int kShortest = 2;   // a length word that names no data
constexpr int kLengthBytes = 2;

struct Component {
    int h = 0;
    int v = 0;
    int id = -1;
};

bool IsFrameMarker(int m) {
    return m >= 0xc0 && m <= 0xcf && m != 0xc4 && m != 0xc8 && m != 0xcc;
}

bool IsArithmetic(int m) {
    return m >= 0xc9 && m <= 0xcf && m != 0xcc;
}

bool IsProgressive(int m) {
    return m == 0xc2 || m == 0xc6 || m == 0xca || m == 0xce;
}

// A marker without a segment: a restart, or TEM.
bool StandsAlone(int m) {
    return m == 0x01 || (m >= 0xd0 && m <= 0xd7);
}

// Whether the decoder keeps, or reads past to no purpose, the marker `m`:
// a comment or an application's marker. Before the first scan JFIF's and
// Adobe's tell its colours (`colours`); after it they tell nothing more.
bool IsMetadata(int m, bool colours) {
    return m == kComment || (m >= 0xe0 && m <= 0xef && !(colours && (m == kJfif || m == kAdobe)));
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
    // The next two bytes as a number, -1 at the end.
    int Word() {
        const int hi = Next();
        const int lo = Next();
        return hi < 0 || lo < 0 ? -1 : hi << 8 | lo;
    }
    // The next `length` bytes; fewer at the end.
    QByteArray Read(int length) {
        QByteArray out;
        while (out.size() < length && (m_at < m_size || Fill())) {
            const int n = qMin(length - out.size(), m_size - m_at);
            out.append(m_data + m_at, n);
            m_at += n;
        }
        return out;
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
    // The next marker as the decoder looks for one between segments, or
    // in coded data once a scan's data ends: bytes up to a 0xff skipped,
    // fill bytes (0xff) swallowed, and a stuffed byte (0xff 0x00) taken
    // for data; `at` gets where its run of 0xff began. -1 at the end.
    int NextMarker(qint64& at) {
        for (;;) {
            if (!ToMarkerByte())
                return -1;
            at = Pos() - 1;
            int marker = Next();
            while (marker == 0xff)
                marker = Next();
            if (marker != 0x00)
                return marker;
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

// The frame header `frame` (after its length): its size and components;
// false when it is malformed.
bool ReadFrame(const QByteArray& frame, QSize& size, QVector<Component>& components) {
    const auto byte = [&frame](int at) { return static_cast<quint8>(frame[at]); };
    if (frame.size() < 6)
        return false;
    const int height = byte(1) << 8 | byte(2);
    const int width = byte(3) << 8 | byte(4);
    const int count = byte(5);
    if (height <= 0 || width <= 0 || count <= 0 || frame.size() != 6 + 3 * count)
        return false;
    components.clear();
    for (int i = 0; i < count; ++i) {
        const int sampling = byte(6 + 3 * i + 1);
        const Component c{sampling >> 4, sampling & 15, byte(6 + 3 * i)};
        if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4)
            return false;
        components << c;
    }
    size = QSize(width, height);
    return true;
}

// One segment left out of what the decoder is given: from the run of 0xff
// before its marker to its end. Kept up to kMaxJpegSpans spans, counted
// past them.
void LeaveOut(Jpeg& out, qint64 at, qint64 end) {
    const int before = out.skipped.size();
    if (AddSpan(out.skipped, at, end - at, kMaxJpegSpans) && out.skipped.size() == before)
        return;   // joined to the span before it
    ++out.spans;
}

// A segment's length word read after its marker; `end` gets where the
// segment ends. Of a comment or an application's marker, a length too
// short for any data is taken for one without, as its decoder takes it.
// False where the decoder stops: at the end, or a length too short of any
// other marker.
bool SegmentEnd(Walk& walk, int marker, qint64& end) {
    const int length = walk.Word();
    if (length < 0 || (length < kShortest && !IsMetadata(marker, false)))
        return false;
    end = walk.Pos() + qMax(0, length - kLengthBytes);
    return true;
}

// Walks the markers of the JPEG on `walk` from the end of its first scan's
// header to the end of the picture as its decoder does (coded data up to a
// 0xff that is neither a stuffed byte nor a restart, fill bytes, a marker
// and the segment its length names), counting its scans and the
// coefficients they code, and leaving its metadata out.
void WalkScans(Walk& walk, const QVector<Component>& components, bool progressive, Jpeg& out) {
    const QVector<qint64> blocks = ComponentBlocks(out.size, components);
    for (;;) {
        qint64 at = 0;
        int marker = walk.NextMarker(at);
        while (StandsAlone(marker))
            marker = walk.NextMarker(at);
        qint64 end = 0;
        if (marker < 0 || marker == kEnd || !SegmentEnd(walk, marker, end))
            return;
        if (marker == kScan) {
            ++out.scans;
            CountScan(walk.Read(int(end - walk.Pos())), components, blocks, progressive, out);
            continue;
        }
        if (IsMetadata(marker, false))
            LeaveOut(out, at, end);
        if (!walk.SkipTo(end))
            return;
    }
}

}   // namespace

bool ReadJpeg(QIODevice* device, Jpeg& out) {
    if (!device || !device->seek(0))
        return false;
    Walk walk(device);
    if (walk.Next() != 0xff || walk.Next() != kStart)
        return false;
    out = Jpeg();
    QSize size;
    QVector<Component> components;
    bool progressive = false;
    bool arithmetic = false;
    for (;;) {
        qint64 at = 0;
        const int marker = walk.NextMarker(at);
        if (marker < 0 || marker == kEnd)
            return false;
        if (StandsAlone(marker))
            continue;
        qint64 end = 0;
        if (!SegmentEnd(walk, marker, end))
            return false;
        if (IsFrameMarker(marker)) {
            if (!ReadFrame(walk.Read(int(end - walk.Pos())), size, components))
                return false;
            progressive = IsProgressive(marker);
            arithmetic = IsArithmetic(marker);
            continue;
        }
        if (marker == kScan) {
            const QByteArray head = walk.Read(int(end - walk.Pos()));
            const int inScan = head.isEmpty() ? 0 : static_cast<quint8>(head[0]);
            if (components.isEmpty() || inScan <= 0)
                return false;
            out.size = size;
            out.components = components.size();
            out.multiScan = progressive || inScan < components.size();
            out.coefficientBytes = out.multiScan ? CoefficientBytes(size, components) : 0;
            out.arithmetic = arithmetic;
            if (out.multiScan || arithmetic)
                out.blocks = CoefficientBytes(size, components) / kBlockBytes;
            CountScan(head, components, ComponentBlocks(size, components), progressive, out);
            WalkScans(walk, components, progressive, out);
            out.skipped.squeeze();
            return true;
        }
        // The orientation its first Exif segment states, the one tag read.
        if (marker == kExif && out.orientation == 0 && end > walk.Pos())
            out.orientation = PictureOrientation::FromExif(walk.Read(int(end - walk.Pos())));
        if (IsMetadata(marker, true))
            LeaveOut(out, at, end);
        if (!walk.SkipTo(end))
            return false;
    }
}

}   // namespace PictureHeader
