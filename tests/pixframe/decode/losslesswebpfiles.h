// Lossless WebP streams made at test time, written bit by bit: a map of
// prefix-code groups naming as many groups as asked (each group's codes
// a few bits in the file, their tables kilobytes in its decoder), and
// frames whose transform pictures of millions of pixels take no bits.
#pragma once

#include "picturefiles.h"

namespace PictureFiles {

// The bits of a lossless WebP stream, least significant first; a prefix
// code's bits come most significant first.
class LosslessBits {
public:
    void Put(quint32 value, int count) {
        for (int i = 0; i < count; ++i)
            Bit((value >> i) & 1);
    }
    void Code(quint32 code, int length) {
        for (int i = length - 1; i >= 0; --i)
            Bit((code >> i) & 1);
    }
    // A code of one symbol, 0: it takes no bits.
    void OneSymbol() { Put(0x1, 4); }   // simple, one symbol, of 1 bit, 0
    // A code of `alphabet` symbols whose first 256 are 8 bits long.
    void Bytes(int alphabet) {
        Put(0, 1);
        Put(8, 4);   // 12 code length codes: 17, 18, 0 to 5, 16, 6, 7, 8
        for (int i = 0; i < 12; ++i)
            Put(i == 2 || i == 11 ? 1 : 0, 3);   // lengths 0 and 8, each a bit: "0" and "1"
        Put(0, 1);   // every symbol's length follows
        for (int s = 0; s < alphabet; ++s)
            Put(s < 256 ? 1 : 0, 1);
    }
    QByteArray Data() const { return m_data + QByteArray(16, 0); }

private:
    void Bit(int bit) {
        if (m_bits % 8 == 0)
            m_data += char(0);
        const int at = int(m_bits / 8);
        m_data[at] = char(static_cast<quint8>(m_data.at(at)) | bit << (m_bits % 8));
        ++m_bits;
    }
    QByteArray m_data;
    qint64 m_bits = 0;
};

// A lossless image stream of `w` x `h` whose map of prefix-code groups
// (a pixel a block of 4 x 4) names `groups` groups, each of codes of one
// symbol: its pixels take no bits, the groups' code tables are what its
// decoder holds. Cheap: some 5 bytes a group.
inline QByteArray GroupsStream(int w, int h, int groups) {
    LosslessBits bits;
    bits.Put(0, 1);   // no transform
    bits.Put(0, 1);   // no colour cache
    bits.Put(1, 1);   // a map of groups,
    bits.Put(0, 3);   // a pixel a block of 4 x 4
    bits.Put(0, 1);   // the map: no colour cache, green and red a byte each
    bits.Bytes(256 + 24);
    bits.Bytes(256);
    for (int i = 0; i < 3; ++i)
        bits.OneSymbol();
    const int blocks = ((w + 3) / 4) * ((h + 3) / 4);
    for (int i = 0; i < blocks; ++i) {
        const int group = i % groups;
        bits.Code(quint32(group & 0xff), 8);
        bits.Code(quint32(group >> 8), 8);
    }
    for (int i = 0; i < groups * 5; ++i)
        bits.OneSymbol();
    return bits.Data();
}

// An animated WebP on a canvas of 16384 x 16384 of `frames` lossless
// frames of its size, each stream a predictor transform whose picture of
// 4096 x 4096 pixels takes no bits (codes of one symbol): some 40 bytes a
// frame, every pixel of its picture read past to reach the frame's codes.
inline QByteArray TransformFramesWebp(int frames) {
    const int side = 16384;
    LosslessBits bits;
    bits.Put(0x2f, 8);
    bits.Put(side - 1, 14);
    bits.Put(side - 1, 14);
    bits.Put(0, 4);   // no alpha, version 0
    bits.Put(1, 1);   // a transform:
    bits.Put(0, 2);   // the predictor,
    bits.Put(0, 3);   // a pixel a block of 4 x 4: its picture,
    bits.Put(0, 1);   // without colour cache,
    for (int i = 0; i < 5; ++i)
        bits.OneSymbol();
    bits.Put(0, 3);   // no more transforms, no colour cache, no map
    for (int i = 0; i < 5; ++i)
        bits.OneSymbol();
    const QByteArray frame = Le(0, 3) + Le(0, 3) + Le(side - 1, 3) + Le(side - 1, 3) + Le(100, 3) + char(0) +
                             RiffChunk("VP8L", bits.Data());
    QByteArray chunks = Vp8x(0x02, side, side) + RiffChunk("ANIM", Le(0xffffffff, 4) + Le(0, 2));
    for (int i = 0; i < frames; ++i)
        chunks += RiffChunk("ANMF", frame);
    return Riff(chunks);
}

// A lossless WebP ("VP8L") of such a stream.
inline QByteArray GroupsWebp(int w, int h, int groups) {
    return Riff(RiffChunk("VP8L", char(0x2f) + Le(quint32(w - 1) | quint32(h - 1) << 14, 4) + GroupsStream(w, h, groups)));
}

// A lossy WebP of one colour whose alpha plane is such a stream.
inline QByteArray GroupsAlphaWebp(int w, int h, int groups) {
    return Riff(Vp8x(0x10, w, h) + RiffChunk("ALPH", char(0x01) + GroupsStream(w, h, groups)) +
                Webp(w, h, Qt::red, false).mid(12));
}

}   // namespace PictureFiles
