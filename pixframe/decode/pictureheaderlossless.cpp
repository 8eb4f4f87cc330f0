// PictureHeader: a lossless WebP bitstream, read as far as its decoder
// reads before it builds the prefix codes of the picture itself. The bits
// come least significant first: the transforms (each named once: a
// predictor or a colour transform with a picture of its own, one entry per
// block of 2^bits pixels a side; a colour table, a picture of its colours,
// that packs the pixels of a row; green subtracted), a colour cache, then,
// where a bit says so, a picture of the prefix-code groups ("entropy
// image", a pixel per block of 2^precision pixels a side). Each picture
// inside is coded like the main one, without transforms or groups: five
// prefix codes, then its pixels as literals, back references or cache
// hits. The decoder allocates every group's code tables at once (their
// number: the distinct groups the entropy image names, at most one a
// pixel of it and 65536, or, where it names no more than 1000, its
// largest group and those below it).
#include "pictureheader.h"

#include <QIODevice>
#include <QVector>

namespace PictureHeader {

namespace {

constexpr int kReadBytes = 65536;          // of the stream read at a time
constexpr int kLiterals = 256;
constexpr int kLengthCodes = 24;
constexpr int kDistanceCodes = 40;
constexpr int kCodeLengthCodes = 19;
constexpr int kMaxCodeLength = 15;
constexpr qint64 kCodesCost = 4096;   // a picture's codes, read and built, in pixels read past
constexpr int kMaxCacheBits = 11;
constexpr int kMaxGroups = 65536;
constexpr int kMaxUnmappedGroups = 1000;
// The code tables of a group, in entries of 4 bytes, by the bits of the
// colour cache; and the group's own record beside them (with its packed
// table).
constexpr qint64 kFixedTableEntries = 630 * 3 + 410;
constexpr int kTableExtra[kMaxCacheBits + 1] = {654, 656, 658, 662, 670, 686, 718, 782, 910, 1168, 1680, 2704};
constexpr qint64 kTableEntryBytes = 4;
constexpr qint64 kGroupBytes = 1024;
constexpr qint64 kMappingBytes = kMaxGroups * 4;   // the groups named, renumbered
constexpr qint64 kPixelBytes = 4;
const int kCodeLengthOrder[kCodeLengthCodes] = {17, 18, 0, 1, 2, 3, 4, 5, 16, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// The stream's bits, least significant first, read from the device a
// block at a time; past its end they read as zeros, and it is over.
class Bits {
public:
    Bits(QIODevice* device, qint64 at, qint64 length) : m_device(device), m_at(at), m_length(length) {}

    quint32 Read(int count) {
        quint32 value = 0;
        for (int i = 0; i < count; ++i)
            value |= quint32(Bit()) << i;
        return value;
    }
    int Bit() {
        const qint64 byte = m_bit >> 3;
        if (byte >= m_length) {
            m_over = true;
            return 0;
        }
        if (byte < m_from || byte >= m_from + m_block.size()) {
            m_from = byte;
            m_block = ReadAt(m_device, m_at + byte, int(qMin<qint64>(kReadBytes, m_length - byte)));
            if (m_block.isEmpty()) {
                m_over = true;
                return 0;
            }
        }
        const int bit = (static_cast<quint8>(m_block[int(byte - m_from)]) >> (m_bit & 7)) & 1;
        ++m_bit;
        return bit;
    }
    bool Over() const { return m_over; }

private:
    QIODevice* m_device;
    qint64 m_at;
    qint64 m_length;
    qint64 m_bit = 0;
    qint64 m_from = 0;
    QByteArray m_block;
    bool m_over = false;
};

// A prefix code as canonical code lengths give it; a code of one symbol
// takes no bits.
class Code {
public:
    // False for lengths that make no complete code, as the decoder builds
    // none of them.
    bool Build(const QVector<int>& lengths) {
        m_counts.fill(0, kMaxCodeLength + 1);
        for (const int length : lengths)
            ++m_counts[length];
        // The symbols by length, then by value.
        QVector<int> next(kMaxCodeLength + 1, 0);
        for (int length = 2; length <= kMaxCodeLength; ++length)
            next[length] = next.at(length - 1) + m_counts.at(length - 1);
        m_symbols.fill(0, next.at(kMaxCodeLength) + m_counts.at(kMaxCodeLength));
        for (int s = 0; s < lengths.size(); ++s)
            if (lengths.at(s) > 0)
                m_symbols[next[lengths.at(s)]++] = s;
        m_counts[0] = 0;
        if (m_symbols.isEmpty())
            return false;
        if (m_symbols.size() == 1) {
            m_single = true;
            return true;
        }
        m_single = false;
        qint64 left = 1;   // codes still open at each length
        for (int length = 1; length <= kMaxCodeLength; ++length) {
            left = left * 2 - m_counts.at(length);
            if (left < 0)
                return false;
        }
        return left == 0;
    }
    // The next symbol; -1 past the stream's end.
    int Decode(Bits& bits) const {
        if (m_single)
            return m_symbols.first();
        int code = 0, first = 0, index = 0;
        for (int length = 1; length <= kMaxCodeLength; ++length) {
            code |= bits.Bit();
            const int count = m_counts.at(length);
            if (code - first < count)
                return bits.Over() ? -1 : m_symbols.at(index + code - first);
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }

private:
    QVector<int> m_counts;
    QVector<int> m_symbols;
    bool m_single = false;
};

// A prefix code of `alphabet` symbols as the stream states it.
bool ReadCode(Bits& bits, int alphabet, Code& code) {
    QVector<int> lengths(qMax(alphabet, kLiterals), 0);
    if (bits.Read(1)) {   // one or two symbols
        const int symbols = int(bits.Read(1)) + 1;
        lengths[int(bits.Read(bits.Read(1) ? 8 : 1))] = 1;
        if (symbols == 2)
            lengths[int(bits.Read(8))] = 1;
    } else {
        QVector<int> codeLengths(kCodeLengthCodes, 0);
        const int count = int(bits.Read(4)) + 4;
        for (int i = 0; i < count; ++i)
            codeLengths[kCodeLengthOrder[i]] = int(bits.Read(3));
        Code lengthCode;
        if (!lengthCode.Build(codeLengths))
            return false;
        int most = alphabet;
        if (bits.Read(1)) {
            most = 2 + int(bits.Read(2 + 2 * int(bits.Read(3))));
            if (most > alphabet)
                return false;
        }
        int previous = 8;
        for (int symbol = 0; symbol < alphabet && most-- > 0;) {
            const int length = lengthCode.Decode(bits);
            if (length < 0)
                return false;
            if (length < 16) {
                lengths[symbol++] = length;
                if (length != 0)
                    previous = length;
                continue;
            }
            const int slot = length - 16;
            const int repeat = int(bits.Read(slot == 0 ? 2 : slot == 1 ? 3 : 7)) + (slot == 2 ? 11 : 3);
            if (symbol + repeat > alphabet)
                return false;
            for (int i = 0; i < repeat; ++i)
                lengths[symbol++] = slot == 0 ? previous : 0;
        }
    }
    lengths.resize(alphabet);
    return !bits.Over() && code.Build(lengths);
}

// The extra bits of a length or distance prefix; the value they give.
qint64 Copy(Bits& bits, int prefix) {
    if (prefix < 4)
        return prefix + 1;
    const int extra = (prefix - 2) >> 1;
    return (qint64(2 + (prefix & 1)) << extra) + bits.Read(extra) + 1;
}

qint64 SubSampled(qint64 size, int bits) {
    return (size + (qint64(1) << bits) - 1) >> bits;
}

// A picture inside the stream (of `pixels` pixels, taken from `budget`
// with its codes): its colour cache, its codes, and its pixels, read past;
// false when they cannot be, or the budget has too few left.
bool SkipPicture(Bits& bits, qint64 pixels, qint64& budget) {
    if (pixels + kCodesCost > budget)
        return false;
    budget -= pixels + kCodesCost;
    int cacheBits = 0;
    if (bits.Read(1)) {
        cacheBits = int(bits.Read(4));
        if (cacheBits < 1 || cacheBits > kMaxCacheBits)
            return false;
    }
    const int alphabets[5] = {kLiterals + kLengthCodes + (cacheBits > 0 ? 1 << cacheBits : 0), kLiterals, kLiterals,
                              kLiterals, kDistanceCodes};
    Code codes[5];
    for (int i = 0; i < 5; ++i)
        if (!ReadCode(bits, alphabets[i], codes[i]))
            return false;
    for (qint64 at = 0; at < pixels;) {
        const int green = codes[0].Decode(bits);
        if (green < 0)
            return false;
        if (green < kLiterals) {
            if (codes[1].Decode(bits) < 0 || codes[2].Decode(bits) < 0 || codes[3].Decode(bits) < 0)
                return false;
            ++at;
        } else if (green < kLiterals + kLengthCodes) {
            const qint64 length = Copy(bits, green - kLiterals);
            const int distance = codes[4].Decode(bits);
            if (distance < 0)
                return false;
            Copy(bits, distance);
            at += length;
        } else {
            ++at;   // from the colour cache
        }
        if (bits.Over())
            return false;
    }
    return true;
}

}   // namespace

qint64 LosslessBytes(QIODevice* device, qint64 at, qint64 length, const QSize& size, qint64& budget) {
    const qint64 width = qMax(1, size.width()), height = qMax(1, size.height());
    // Not read that far: as many groups as the largest entropy image may
    // name, each with the largest tables, and the largest pictures inside.
    const qint64 blocks = SubSampled(width, 2) * SubSampled(height, 2);
    const qint64 worst = qMax(qMin<qint64>(kMaxUnmappedGroups, width * height), qMin<qint64>(kMaxGroups, blocks)) *
                             ((kFixedTableEntries + kTableExtra[kMaxCacheBits]) * kTableEntryBytes + kGroupBytes) +
                         (3 * blocks + kLiterals + (qint64(1) << kMaxCacheBits)) * kPixelBytes + kMappingBytes;
    Bits bits(device, at, length);
    qint64 xsize = width;
    qint64 pictures = 0;   // pixels of the pictures inside, held while it decodes
    int seen = 0;
    while (bits.Read(1)) {
        const int type = int(bits.Read(2));
        if (seen & (1 << type))
            return worst;
        seen |= 1 << type;
        if (type == 0 || type == 1) {   // predictor, colour transform
            const int blockBits = int(bits.Read(3)) + 2;
            const qint64 pixels = SubSampled(xsize, blockBits) * SubSampled(height, blockBits);
            if (!SkipPicture(bits, pixels, budget))
                return worst;
            pictures += pixels;
        } else if (type == 3) {   // a colour table: rows packed
            const int colours = int(bits.Read(8)) + 1;
            if (!SkipPicture(bits, colours, budget))
                return worst;
            pictures += colours;
            xsize = SubSampled(xsize, colours > 16 ? 0 : colours > 4 ? 1 : colours > 2 ? 2 : 3);
        }
        if (bits.Over())
            return worst;
    }
    int cacheBits = 0;
    if (bits.Read(1)) {
        cacheBits = int(bits.Read(4));
        if (cacheBits < 1 || cacheBits > kMaxCacheBits)
            return worst;
    }
    qint64 groups = 1;
    if (bits.Read(1)) {
        const int precision = int(bits.Read(3)) + 2;
        const qint64 entropy = SubSampled(xsize, precision) * SubSampled(height, precision);
        groups = qMax(qMin<qint64>(kMaxUnmappedGroups, xsize * height), qMin<qint64>(kMaxGroups, entropy));
        pictures += entropy;
    }
    if (bits.Over())
        return worst;
    return groups * ((kFixedTableEntries + kTableExtra[cacheBits]) * kTableEntryBytes + kGroupBytes) +
           (pictures + (qint64(1) << cacheBits)) * kPixelBytes + kMappingBytes;
}

}   // namespace PictureHeader
