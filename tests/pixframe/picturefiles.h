// Picture files made at test time: plain PNG and JPEG of one colour, grey
// GIF animations, and hostile headers (a PNG or GIF that claims a size far
// beyond what it holds, an icon whose table names a size far below its
// PNG's, a PBM whose comment hides its height). Large pictures are written
// straight into their format's bytes, or kept at a bit a pixel, never
// painted first: a grey JPEG of any size (baseline or progressive, a bit or
// two a block), an animation of solid frames on a canvas of any size (a few
// codes a frame), a black PNG or PBM of a bit a pixel, a black colour PNG
// or TIFF strip whose zlib stream is written directly, a PNG's compressed
// text (a few bytes a kilobyte). WebP and TIFF files (where Qt's plug-in
// writes WebP), their containers built here: an animation's frames, a
// TIFF's pages, strips uncompressed or in Deflate, PixarLog or JPEG (its
// components in separate scans), and headers that claim sizes far beyond
// their data or name the same data many times (lossless WebP streams
// written bit by bit: losslesswebpfiles.h). JPEGs as Qt writes them with
// segments put in: an Exif orientation, markers a sound decoder walks as
// they are (a length too short for data, stray bytes, thousands of
// comments), a million markers between scans; an icon of several images.
#pragma once

#include "../../common/images/icongen/gifwriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRect>
#include <QVector>
#include <QtEndian>
#include <functional>

namespace PictureFiles {

inline QByteArray Encode(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

inline QImage Filled(int w, int h, QColor color, QImage::Format format = QImage::Format_RGB32) {
    QImage image(w, h, format);
    image.fill(color);
    return image;
}

inline QByteArray Png(int w, int h, QColor color) {
    return Encode(Filled(w, h, color), "PNG");
}

inline QByteArray Jpeg(int w, int h, QColor color) {
    return Encode(Filled(w, h, color), "JPEG", 90);
}

// A grey PNG (one byte a pixel decoded), cheap at large sizes.
inline QByteArray GreyPng(int w, int h, int grey) {
    return Encode(Filled(w, h, QColor(grey, grey, grey), QImage::Format_Grayscale8), "PNG");
}

// An animation of `greys.size()` frames of `w` x `h`, each one grey level,
// `delayCs` hundredths of a second apiece, looping.
inline QByteArray Gif(int w, int h, const QVector<int>& greys, int delayCs = 10) {
    QVector<QImage> frames;
    for (const int g : greys)
        frames << Filled(w, h, QColor(g, g, g));
    return GifWriter::Encode(frames, delayCs);
}

// A black PNG of a bit a pixel (QImage's own writer): a few kilobytes even
// at sizes whose decoded picture takes a gigabyte on the screen.
inline QByteArray MonoPng(int w, int h) {
    QImage image(w, h, QImage::Format_Mono);
    image.fill(0);
    return Encode(image, "PNG");
}

// An icon whose table has `entries` entries, each naming `side` x `side`
// pixels (0: 256) and all pointing at `png`, stored once after the table
// (or, with `copies`, each at a copy of its own).
inline QByteArray Icon(const QByteArray& png, int entries = 1, int side = 0, bool copies = false) {
    QByteArray out;
    const auto le = [&out](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += char((v >> (8 * i)) & 0xff);
    };
    le(0, 2);         // reserved
    le(1, 2);         // an icon
    le(entries, 2);
    const quint32 offset = 6 + 16 * entries;
    for (int i = 0; i < entries; ++i) {
        le(side, 1);
        le(side, 1);
        le(0, 2);     // colours, reserved
        le(1, 2);     // planes
        le(32, 2);    // bits a pixel
        le(png.size(), 4);
        le(offset + (copies ? quint32(i) * quint32(png.size()) : 0), 4);
    }
    for (int i = 0; i < (copies ? entries : 1); ++i)
        out += png;
    return out;
}

// A black PBM of a bit a pixel ("P4"), `between` written straight after
// its width.
inline QByteArray NetpbmBits(int w, int h, const QByteArray& between = " ") {
    return "P4 " + QByteArray::number(w) + between + QByteArray::number(h) + '\n' +
           QByteArray(int(qint64(w + 7) / 8 * h), '\xff');
}

inline quint32 Crc32(const QByteArray& data) {
    quint32 crc = 0xffffffffu;
    for (const char c : data) {
        crc ^= static_cast<quint8>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Puts `v` big-endian at `at` (replaced, not written through data(): GCC's
// object-size check at -O2 takes that for a write into an empty array).
inline void PutBigEndian(QByteArray& bytes, int at, quint32 v) {
    char b[4];
    qToBigEndian(v, b);
    bytes.replace(at, 4, b, 4);
}

// A small PNG whose header (with a valid checksum) claims `w` x `h`.
inline QByteArray PngClaiming(quint32 w, quint32 h) {
    QByteArray png = Png(4, 4, Qt::red);
    // Signature (8), IHDR length (4), "IHDR" at 12, width at 16, height at 20.
    PutBigEndian(png, 16, w);
    PutBigEndian(png, 20, h);
    PutBigEndian(png, 29, Crc32(png.mid(12, 17)));
    return png;
}

// A small animation whose canvas claims `w` x `h` (at most 65535 each).
inline QByteArray GifClaiming(quint16 w, quint16 h) {
    QByteArray gif = Gif(4, 4, {0, 255});
    qToLittleEndian(w, gif.data() + 6);
    qToLittleEndian(h, gif.data() + 8);
    return gif;
}

// A GIF of one frame of `w` x `h` whose LZW codes go on for `bytes`: its
// table grown to the full with strings each a pixel longer, then its last
// code, a string of some 3800 pixels, over and over. Its codes start at
// `minimum` + 1 bits and widen as its decoder widens them; `before` comes
// between the screen and the frame.
inline QByteArray LongCodesGif(quint16 w, quint16 h, int bytes, int minimum = 8,
                               const QByteArray& before = QByteArray()) {
    QByteArray data;
    quint32 acc = 0;
    int held = 0;
    const auto bits = [&](quint32 value, int length) {
        acc |= value << held;
        held += length;
        while (held >= 8) {
            data += char(acc & 0xff);
            acc >>= 8;
            held -= 8;
        }
    };
    const int clear = 1 << minimum;
    int width = minimum + 1, last = 0;
    bits(quint32(clear), width);
    bits(0, width);
    for (int next = clear + 2; next < 4096;) {
        // The string about to be made, or a pixel where its code does not
        // fit yet.
        const int code = next < 1 << width ? next : 0;
        bits(quint32(code), width);
        last = code > 0 ? code : last;
        if (++next >= 1 << width && width < 12)
            ++width;
    }
    while (data.size() < bytes)
        bits(quint32(last), 12);
    if (held > 0)
        bits(0, 8 - held);
    QByteArray out("GIF89a", 6);
    out += char(w & 0xff);
    out += char(w >> 8);
    out += char(h & 0xff);
    out += char(h >> 8);
    out += QByteArray("\xf7\x00\x00", 3) + QByteArray(768, 0);   // 256 colours
    out += before;
    out += QByteArray("\x2c\x00\x00\x00\x00", 5);
    out += char(w & 0xff);
    out += char(w >> 8);
    out += char(h & 0xff);
    out += char(h >> 8);
    out += QByteArray(1, 0) + char(minimum);   // no table of its own
    for (int at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out += char(block.size());
        out += block;
    }
    return out + QByteArray("\x00;", 2);
}

// The 35-byte GIF: a canvas of `w` x `h`, one frame of one pixel.
inline QByteArray ScreenGif(quint16 w, quint16 h) {
    QByteArray out("GIF89a", 6);
    out += char(w & 0xff);
    out += char(w >> 8);
    out += char(h & 0xff);
    out += char(h >> 8);
    out += QByteArray("\x80\x00\x00", 3);                    // two colours
    out += QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    out += QByteArray("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);   // 1 x 1 at 0, 0
    out += QByteArray("\x02\x02\x44\x01\x00\x3b", 6);        // clear, 0, end
    return out;
}

// A GIF on a canvas of `w` x `h` of `frames` frames of one pixel (the
// 35-byte GIF's), each shown 100 ms, looping.
inline QByteArray PixelFramesGif(quint16 w, quint16 h, int frames) {
    const QByteArray one = ScreenGif(w, h);
    QByteArray out = one.left(19) + QByteArray("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    const QByteArray frame = QByteArray("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8) + one.mid(19, 15);
    for (int i = 0; i < frames; ++i)
        out += frame;
    return out + ';';
}

// Appends a JPEG marker segment: the marker, its length and `body`.
inline void JpegSegment(QByteArray& out, quint8 marker, const QByteArray& body) {
    out += char(0xff);
    out += char(marker);
    const int length = body.size() + 2;
    out += char(length >> 8);
    out += char(length & 0xff);
    out += body;
}

// `jpeg` with `count` segments of `marker` of 64 KiB each before its
// frame (comments, Exif, colour profiles).
inline QByteArray JpegWithMarkers(const QByteArray& jpeg, quint8 marker, int count) {
    QByteArray segments;
    for (int i = 0; i < count; ++i)
        JpegSegment(segments, marker, QByteArray(65533, 'x'));
    return jpeg.left(2) + segments + jpeg.mid(2);
}

// A grey JPEG of `w` x `h` (one component, every block mid-grey): one
// scan of DC and AC codes, or, when `progressive`, the progressive DC scan
// alone (the decoder then gathers the coefficients of the whole picture).
inline QByteArray GreyJpeg(quint16 w, quint16 h, bool progressive) {
    QByteArray out("\xff\xd8", 2);
    const auto segment = [&out](quint8 marker, const QByteArray& body) { JpegSegment(out, marker, body); };
    segment(0xdb, QByteArray(1, 0) + QByteArray(64, 1));   // quantisation table 0
    QByteArray frame(1, 8);
    frame += char(h >> 8);
    frame += char(h & 0xff);
    frame += char(w >> 8);
    frame += char(w & 0xff);
    frame += QByteArray("\x01\x01\x11\x00", 4);   // one component, 1x1, table 0
    segment(progressive ? 0xc2 : 0xc0, frame);
    // Huffman tables with one code, "0": DC difference 0, and the AC end of
    // block.
    QByteArray oneCode(16, 0);
    oneCode[0] = 1;
    segment(0xc4, QByteArray(1, 0x00) + oneCode + QByteArray(1, 0x00));
    if (!progressive)
        segment(0xc4, QByteArray(1, 0x10) + oneCode + QByteArray(1, 0x00));
    segment(0xda, progressive ? QByteArray("\x01\x01\x00\x00\x00\x00", 6) : QByteArray("\x01\x01\x00\x00\x3f\x00", 6));
    const qint64 bits = qint64((w + 7) / 8) * ((h + 7) / 8) * (progressive ? 1 : 2);
    out += QByteArray(int(bits / 8), 0);
    if (bits % 8)
        out += char(0xff >> (bits % 8));   // padded with ones
    out += QByteArray("\xff\xd9", 2);
    return out;
}

// A grey progressive JPEG of `side` x `side` (a side of 1024 to 8192,
// a multiple of 1024) whose DC scan is followed by `scans` scans of its AC
// coefficients, each a few end-of-band runs over every block: its decoder
// walks every block at each scan (with `refine`, scans that refine the
// coefficients by a bit, at which it looks at each coefficient of every
// block).
inline QByteArray ScansJpeg(quint16 side, int scans, bool refine = false) {
    QByteArray out = GreyJpeg(side, side, true);
    out.chop(2);   // its end
    // AC: one code, "0": a run of end of bands of 2^14 and more (14 bits).
    QByteArray oneCode(16, 0);
    oneCode[0] = 1;
    JpegSegment(out, 0xc4, QByteArray(1, 0x10) + oneCode + QByteArray(1, char(0xe0)));
    const qint64 blocks = qint64(side / 8) * (side / 8);
    const int runs = int(blocks / 16384);   // each of 16384 blocks: "0" and 14 zero bits
    QByteArray data((runs * 15 + 7) / 8, 0);
    const int padding = data.size() * 8 - runs * 15;
    if (padding > 0)
        data[data.size() - 1] = char((1 << padding) - 1);   // padded with ones
    QByteArray scan;
    JpegSegment(scan, 0xda, QByteArray("\x01\x01\x00\x01\x3f", 5) + char(refine ? 0x10 : 0x00));
    scan += data;
    for (int i = 0; i < scans; ++i)
        out += scan;
    return out + QByteArray("\xff\xd9", 2);
}

// A grey JPEG of `side` x `side` coded arithmetically, in one scan: the
// first bytes of its data (found by trying each byte in turn against the
// decoder) train its adaptive model until the zeros its decoder reads
// past the data's end decode to blocks whose every coefficient is set,
// each of many decisions: a file of 256 bytes whose decoder takes
// microseconds a block.
inline QByteArray DenseArithmeticJpeg(quint16 side) {
    QByteArray out("\xff\xd8", 2);
    const auto segment = [&out](quint8 marker, const QByteArray& body) { JpegSegment(out, marker, body); };
    segment(0xdb, QByteArray(1, 0) + QByteArray(64, 1));
    QByteArray frame(1, 8);
    frame += char(side >> 8);
    frame += char(side & 0xff);
    frame += char(side >> 8);
    frame += char(side & 0xff);
    frame += QByteArray("\x01\x01\x11\x00", 4);
    segment(0xc9, frame);   // arithmetic coding, sequential
    segment(0xda, QByteArray("\x01\x01\x00\x00\x3f\x00", 6));
    out += QByteArray::fromHex(
        "100000000000000000005f000000ec000000000000000000b300000000000000"
        "000017000000000000000000000000750000000000007600000000000000eb00"
        "00000000000000000000000000000000d9000028000000000000000000000000"
        "000000c500000000000000d30013000000000000410000000000000000000000"
        "000000000000000000000000009e00000000000000000063000000000000b400");
    return out + QByteArray("\xff\xd9", 2);
}

// An animation of `frames` frames, each the whole `w` x `h` canvas in one
// colour (black and white by turns), `delayCs` hundredths of a second
// apiece, looping. The LZW codes of a run of one colour are written
// directly.
inline QByteArray SolidGif(quint16 w, quint16 h, int frames, int delayCs = 10) {
    QByteArray out("GIF89a", 6);
    const auto le16 = [&out](int v) {
        out += char(v & 0xff);
        out += char((v >> 8) & 0xff);
    };
    le16(w);
    le16(h);
    out += char(0x80);   // a global colour table of two entries
    out += char(0);
    out += char(0);
    out += QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    out += QByteArray("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);   // loop for ever
    const qint64 pixels = qint64(w) * h;
    for (int f = 0; f < frames; ++f) {
        out += QByteArray("\x21\xf9\x04\x00", 4);
        le16(delayCs);
        out += QByteArray("\x00\x00", 2);
        out += char(0x2c);
        le16(0);
        le16(0);
        le16(w);
        le16(h);
        out += char(0);
        const int minCodeSize = 2, clear = 4, end = 5;
        out += char(minCodeSize);
        QByteArray data;
        quint32 acc = 0;
        int held = 0, width = minCodeSize + 1, next = end + 1;
        const auto put = [&](int code) {
            acc |= quint32(code) << held;
            held += width;
            while (held >= 8) {
                data += char(acc & 0xff);
                acc >>= 8;
                held -= 8;
            }
        };
        const int colour = f % 2;
        qint64 left = pixels;
        put(clear);
        int run = 1;   // the longest run the table holds, plus one
        while (left > 0) {
            const int length = int(qMin<qint64>(run, left));
            put(length == 1 ? colour : length + 4);
            left -= length;
            if (next > (1 << width) - 1 && width < 12)
                ++width;
            if (left == 0)
                break;
            ++next;   // the run one longer
            run = length + 1;
            if (next == 4096) {
                put(clear);
                width = minCodeSize + 1;
                next = end + 1;
                run = 1;
            }
        }
        put(end);
        if (held > 0)
            data += char(acc & 0xff);
        for (int at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            out += char(block.size());
            out += block;
        }
        out += char(0);
    }
    out += char(0x3b);
    return out;
}

// WebP and TIFF: read and written by Qt's image-formats plug-in, where it
// is installed.
inline bool CanRead(const char* format) {
    return QImageReader::supportedImageFormats().contains(format);
}

// A WebP of one colour: lossy ("VP8 "; with an alpha below 255, the
// extended form with an alpha plane) or lossless ("VP8L").
inline QByteArray Webp(int w, int h, QColor color, bool lossless) {
    const bool alpha = color.alpha() < 255;
    return Encode(Filled(w, h, color, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32), "WEBP",
                  lossless ? 100 : 80);
}

// `v` in `bytes` bytes, little endian.
inline QByteArray Le(quint64 v, int bytes) {
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out += char((v >> (8 * i)) & 0xff);
    return out;
}

inline QByteArray RiffChunk(const char* type, const QByteArray& data) {
    QByteArray out = QByteArray(type, 4) + Le(quint32(data.size()), 4) + data;
    if (data.size() % 2)
        out += char(0);
    return out;
}

inline QByteArray Riff(const QByteArray& chunks) {
    return "RIFF" + Le(quint32(4 + chunks.size()), 4) + "WEBP" + chunks;
}

// The extended form's header chunk: `flags`, a canvas of `w` x `h`.
inline QByteArray Vp8x(quint8 flags, quint32 w, quint32 h) {
    return RiffChunk("VP8X", char(flags) + QByteArray(3, 0) + Le(w - 1, 3) + Le(h - 1, 3));
}

// One frame of an animated WebP: a picture of one colour over `area` of
// the canvas (x and y even); its header may claim another size.
struct WebpFrame {
    QRect area;
    QColor color;
    QSize claimed;   // invalid: the area's
};

// An animated WebP on a canvas of `canvas`: each frame a lossy picture of
// its own (with an alpha plane where its colour has alpha), drawn without
// blending, `ms` milliseconds apiece, looping.
inline QByteArray AnimatedWebp(const QSize& canvas, const QVector<WebpFrame>& frames, int ms = 100) {
    bool alpha = false;
    for (const WebpFrame& f : frames)
        alpha = alpha || f.color.alpha() < 255;
    QByteArray chunks = Vp8x(alpha ? 0x12 : 0x02, canvas.width(), canvas.height());
    chunks += RiffChunk("ANIM", Le(0xffffffff, 4) + Le(0, 2));
    for (const WebpFrame& f : frames) {
        const QSize size = f.claimed.isValid() ? f.claimed : f.area.size();
        QByteArray data = Le(f.area.x() / 2, 3) + Le(f.area.y() / 2, 3) + Le(size.width() - 1, 3) +
                          Le(size.height() - 1, 3) + Le(ms, 3) + char(0x02);
        // Its "VP8 " chunk, after its own header ("VP8X", 18 bytes) and
        // alpha plane where it has one.
        const int kExtendedBytes = 18;
        data += Webp(f.area.width(), f.area.height(), f.color, false).mid(12 + (f.color.alpha() < 255 ? kExtendedBytes : 0));
        chunks += RiffChunk("ANMF", data);
    }
    return Riff(chunks);
}

// A WebP whose header claims `w` x `h` over a few bytes of data: a
// lossless bitstream (sides up to 16384), or the extended form's canvas
// over a lossy picture of 4 x 4.
inline QByteArray WebpClaiming(bool lossless, quint32 w, quint32 h) {
    if (lossless)
        return Riff(RiffChunk("VP8L", char(0x2f) + Le((w - 1) | (h - 1) << 14, 4) + QByteArray(8, 0)));
    return Riff(Vp8x(0, w, h) + Webp(4, 4, Qt::red, false).mid(12));
}

// One page of a TIFF: its picture, and the size its directory claims.
struct TiffPage {
    QImage image;
    QSize claimed;   // invalid: the picture's
};

// A TIFF of `pages`, each uncompressed RGB of 8 bits a sample in one
// strip: in either byte order, classic or BigTIFF; `bits` stated for its
// samples; when `loop`, the last directory's next one is the first again.
inline QByteArray Tiff(const QVector<TiffPage>& pages, bool bigEndian = false, bool big = false, int bits = 8,
                       bool loop = false) {
    const auto put = [bigEndian](quint64 v, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out += char((v >> (8 * (bigEndian ? bytes - 1 - i : i))) & 0xff);
        return out;
    };
    const int offsetBytes = big ? 8 : 4;
    QByteArray out = bigEndian ? "MM" : "II";
    out += big ? put(43, 2) + put(8, 2) + put(0, 2) : put(42, 2);
    int nextField = out.size();   // where the offset of the next directory goes
    out += put(0, offsetBytes);
    qint64 first = 0;
    for (const TiffPage& page : pages) {
        const QImage rgb = page.image.convertToFormat(QImage::Format_RGB888);
        const qint64 strip = out.size();
        for (int y = 0; y < rgb.height(); ++y)
            out += QByteArray(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
        const qint64 stripBytes = out.size() - strip;
        if (out.size() % 2)
            out += char(0);
        const qint64 bitsAt = out.size();
        out += put(bits, 2) + put(bits, 2) + put(bits, 2);
        const QSize size = page.claimed.isValid() ? page.claimed : rgb.size();
        struct Entry {
            quint16 tag, type;
            quint64 count, value;
        };
        const quint16 longType = big ? 16 : 4;
        const QVector<Entry> entries{
            {256, 4, 1, quint64(size.width())}, {257, 4, 1, quint64(size.height())},
            {258, 3, 3, quint64(bitsAt)},       {259, 3, 1, 1},
            {262, 3, 1, 2},                     {273, longType, 1, quint64(strip)},
            {277, 3, 1, 3},                     {278, 4, 1, quint64(size.height())},
            {279, longType, 1, quint64(stripBytes)}, {284, 3, 1, 1}};
        const qint64 directory = out.size();
        out.replace(nextField, offsetBytes, put(quint64(directory), offsetBytes));
        if (!first)
            first = directory;
        out += put(quint64(entries.size()), big ? 8 : 2);
        for (const Entry& e : entries) {
            out += put(e.tag, 2) + put(e.type, 2) + put(e.count, big ? 8 : 4);
            const int valueBytes = e.type == 3 && e.count == 1 ? 2 : e.type == 16 ? 8 : e.type == 3 && big ? 6 : 4;
            // The three sizes of BitsPerSample fit a BigTIFF's field; a
            // classic one points at them.
            const quint64 value = e.tag == 258 && big ? 0 : e.value;
            QByteArray field = e.tag == 258 && big ? put(bits, 2) + put(bits, 2) + put(bits, 2) : put(value, valueBytes);
            out += field + QByteArray(offsetBytes - field.size(), 0);
        }
        nextField = out.size();
        out += put(0, offsetBytes);
    }
    if (loop)
        out.replace(nextField, offsetBytes, put(quint64(first), offsetBytes));
    return out;
}

// A zlib stream of `count` zero bytes and `past` more after them (data
// beyond a picture's rows; its checksum counts the first `count` only),
// kept small by repeating one deflate block: its codes are length 258 and
// distance 1 of a bit each, so that a block of about a kilobyte makes a
// mebibyte of zeros (a gigabyte in a megabyte). Past a mebibyte, `empty`
// empty stored blocks (5 bytes each) may come before its last block.
inline QByteArray ZeroZlib(qint64 count, qint64 past = 0, int empty = 0) {
    QByteArray out("\x78\x01", 2);
    quint64 acc = 0;
    int held = 0;
    const auto bits = [&](quint32 value, int length) {   // least significant first
        acc |= quint64(value) << held;
        held += length;
        while (held >= 8) {
            out += char(acc & 0xff);
            acc >>= 8;
            held -= 8;
        }
    };
    const auto code = [&](quint32 value, int length) {   // a Huffman code: most significant first
        quint32 reversed = 0;
        for (int i = 0; i < length; ++i)
            reversed |= ((value >> i) & 1) << (length - 1 - i);
        bits(reversed, length);
    };
    // A dynamic block's header: codes for the literal 0 and the end of the
    // block (2 bits), length 258 and distance 1 (a bit each); 106 bits.
    const auto header = [&] {
        bits(0, 1);
        bits(2, 2);
        bits(29, 5);   // 286 literal and length codes
        bits(0, 5);    // one distance code
        bits(14, 4);   // 18 code length codes, in their order
        const int order[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
        for (const int symbol : order)
            bits(symbol == 1 || symbol == 2 || symbol == 17 || symbol == 18 ? 2 : 0, 3);
        const auto zeros = [&](int run) {   // code length code 18: 11 to 138 zeros
            for (; run > 0; run -= qMin(run, 138)) {
                code(3, 2);
                bits(quint32(qMin(run, 138) - 11), 7);
            }
        };
        code(1, 2);   // literal 0: 2 bits
        zeros(255);
        code(1, 2);   // end of block: 2 bits
        zeros(28);
        code(0, 2);   // length 258: 1 bit
        code(0, 2);   // distance 1: 1 bit
    };
    const qint64 total = count + past;
    constexpr qint64 kFirst = 1 + 4093 * 258;
    constexpr qint64 kMiddle = 4094 * 258;
    qint64 left = total;
    bool literal = true;
    if (total >= kFirst) {
        // A literal, then copies: byte-aligned (106 + 2 + 4093 * 2 + 2 bits).
        header();
        code(2, 2);
        for (int i = 0; i < 4093; ++i)
            bits(0, 2);
        code(3, 2);
        left -= kFirst;
        literal = false;
        const int start = out.size();
        header();
        for (int i = 0; i < 4094; ++i)
            bits(0, 2);
        code(3, 2);
        const QByteArray block = out.mid(start);
        out.truncate(start);
        out.reserve(int(out.size() + left / kMiddle * block.size() + 4096));
        for (; left >= kMiddle; left -= kMiddle)
            out += block;
        for (int i = 0; i < empty; ++i)
            out += QByteArray("\x00\x00\x00\xff\xff", 5);
    }
    // The rest in the fixed codes: copies of 258, then literals.
    bits(1, 1);
    bits(1, 2);
    if (literal && left > 0) {
        code(0x30, 8);
        --left;
    }
    for (; left >= 258; left -= 258) {
        code(0xc5, 8);
        code(0, 5);
    }
    for (; left > 0; --left)
        code(0x30, 8);
    code(0, 7);
    if (held > 0)
        bits(0, 8 - held);
    const quint32 adler = quint32(count % 65521) << 16 | 1;
    char tail[4];
    qToBigEndian(adler, tail);
    return out + QByteArray(tail, 4);
}

// A PNG chunk: its length, type, data and checksum.
inline QByteArray PngChunk(const char* type, const QByteArray& data) {
    QByteArray out(4, 0);
    PutBigEndian(out, 0, quint32(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, 0);
    PutBigEndian(crc, 0, Crc32(body));
    return out + body + crc;
}

// The start of a chunk of `type` that states `length` bytes: a keyword
// and a few bytes of data, then whatever follows in the file.
inline QByteArray PngChunkClaiming(const char* type, quint32 length) {
    QByteArray out(4, 0);
    PutBigEndian(out, 0, length);
    return out + QByteArray(type, 4) + QByteArray("Comment\0\0", 9) + QByteArray(32, 0);
}

// A black PNG of 8-bit RGB, its data written directly; `before` and
// `after` are chunks put before and after its data.
inline QByteArray ColourPng(quint32 w, quint32 h, const QByteArray& before = QByteArray(),
                            const QByteArray& after = QByteArray()) {
    QByteArray header(13, 0);
    PutBigEndian(header, 0, w);
    PutBigEndian(header, 4, h);
    header[8] = 8;   // bits a sample
    header[9] = 2;   // RGB
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + before +
           PngChunk("IDAT", ZeroZlib((qint64(w) * 3 + 1) * h)) + after + PngChunk("IEND", QByteArray());
}

// A PNG of `w` x `h` of `depth` bits a sample and colour type `colour`
// (a palette of two entries for 3), interlaced or not, whose image data
// is `stream`, cut into chunks of `chunkBytes`.
inline QByteArray PngOf(quint32 w, quint32 h, int depth, int colour, const QByteArray& stream, bool interlaced = false,
                        int chunkBytes = 1 << 20) {
    QByteArray header(13, 0);
    PutBigEndian(header, 0, w);
    PutBigEndian(header, 4, h);
    header[8] = char(depth);
    header[9] = char(colour);
    header[12] = interlaced ? 1 : 0;
    QByteArray out = QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header);
    if (colour == 3)
        out += PngChunk("PLTE", QByteArray("\x00\x00\x00\xff\xff\xff", 6));
    for (int at = 0; at < stream.size(); at += chunkBytes)
        out += PngChunk("IDAT", stream.mid(at, chunkBytes));
    return out + PngChunk("IEND", QByteArray());
}

// The bytes a PNG's rows take inflated: a filter byte and the samples of
// each row of each pass (Adam7 when interlaced).
inline qint64 PngRows(quint32 w, quint32 h, int bitsPerPixel, bool interlaced) {
    const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const int whole[1][4] = {{0, 0, 1, 1}};
    qint64 bytes = 0;
    for (int i = 0; i < (interlaced ? 7 : 1); ++i) {
        const int* p = interlaced ? passes[i] : whole[0];
        const qint64 across = w > quint32(p[0]) ? (qint64(w) - p[0] + p[2] - 1) / p[2] : 0;
        const qint64 down = h > quint32(p[1]) ? (qint64(h) - p[1] + p[3] - 1) / p[3] : 0;
        if (across > 0 && down > 0)
            bytes += (1 + (across * bitsPerPixel + 7) / 8) * down;
    }
    return bytes;
}

// A zlib stream of `bytes` zeros in stored blocks (zlib at level 0).
inline QByteArray StoredZlib(qint64 bytes) {
    return qCompress(QByteArray(int(bytes), '\0'), 0).mid(4);
}

// `count` compressed texts ("zTXt", or "iTXt" flagged compressed) of
// `bytes` letters each: a few kilobytes a megabyte.
inline QByteArray PngTexts(const char* type, int count, int bytes) {
    const QByteArray compressed = qCompress(QByteArray(bytes, 'a'), 9).mid(4);   // its zlib stream
    const QByteArray words = qstrcmp(type, "iTXt") == 0 ? QByteArray("Comment\0\1\0\0\0", 12)
                                                        : QByteArray("Comment\0\0", 9);
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += PngChunk(type, words + compressed);
    return out;
}

// A JPEG of `w` x `h` whose `components` components (each 1 x 1, every
// block black) come one a scan, one after the other: its decoder gathers
// the coefficients of the whole picture before it puts out a row.
inline QByteArray SeparateScanJpeg(quint16 w, quint16 h, int components) {
    QByteArray out("\xff\xd8", 2);
    const auto segment = [&out](quint8 marker, const QByteArray& body) { JpegSegment(out, marker, body); };
    segment(0xdb, QByteArray(1, 0) + QByteArray(64, 1));
    QByteArray frame(1, 8);
    frame += char(h >> 8);
    frame += char(h & 0xff);
    frame += char(w >> 8);
    frame += char(w & 0xff);
    frame += char(components);
    for (int c = 0; c < components; ++c)
        frame += QByteArray(1, char(c + 1)) + QByteArray("\x11\x00", 2);
    segment(0xc0, frame);
    QByteArray oneCode(16, 0);
    oneCode[0] = 1;
    segment(0xc4, QByteArray(1, 0x00) + oneCode + QByteArray(1, 0x00));
    segment(0xc4, QByteArray(1, 0x10) + oneCode + QByteArray(1, 0x00));
    const qint64 bits = qint64((w + 7) / 8) * ((h + 7) / 8) * 2;   // DC 0 and the end of block, a block
    for (int c = 0; c < components; ++c) {
        segment(0xda, QByteArray("\x01", 1) + char(c + 1) + QByteArray("\x00\x00\x3f\x00", 4));
        out += QByteArray(int(bits / 8), 0);
        if (bits % 8)
            out += char(0xff >> (bits % 8));
    }
    out += QByteArray("\xff\xd9", 2);
    return out;
}

// A TIFF of one page of `size` in strips of `rows` rows (0: one strip),
// each strip's stream made by `strip` from its rows (the full strips
// share one); 3 samples (RGB) or 4 (RGB and alpha of the kind
// `extraSamples` names), 8 bits each. When `namedAgain` is valid, its
// directory names that size too, after its own, in entries of their own.
inline QByteArray StripTiff(const QSize& size, quint16 compression, int rows,
                            const std::function<QByteArray(int rows)>& strip, int samples = 3, int extraSamples = 0,
                            int orientation = 1, const QSize& namedAgain = QSize()) {
    const int kRows = rows > 0 ? qMin(rows, size.height()) : size.height();
    const int strips = (size.height() + kRows - 1) / kRows;
    const QByteArray full = strip(kRows), last = strips > 1 ? strip(size.height() - (strips - 1) * kRows) : full;
    const quint32 fullAt = 8, lastAt = strips > 1 ? fullAt + full.size() : fullAt;
    QByteArray out = "II" + Le(42, 2) + Le(lastAt + last.size(), 4);
    out += full;
    if (strips > 1)
        out += last;
    QByteArray offsets, counts;
    for (int i = 0; i < strips; ++i) {
        offsets += Le(i + 1 < strips ? fullAt : lastAt, 4);
        counts += Le(i + 1 < strips ? full.size() : last.size(), 4);
    }
    struct Entry {
        quint16 tag, type;
        quint32 count, value;
    };
    QVector<Entry> entries{{256, 4, 1, quint32(size.width())}, {257, 4, 1, quint32(size.height())}};
    if (namedAgain.isValid())
        entries += {{256, 4, 1, quint32(namedAgain.width())}, {257, 4, 1, quint32(namedAgain.height())}};
    const int more = 8 + (samples > 3) + (orientation != 1);
    const quint32 tables = out.size() + 2 + 12 * (entries.size() + more) + 4;   // after the directory
    const quint32 offsetsAt = tables, countsAt = tables + offsets.size(), bitsAt = countsAt + counts.size();
    entries += {{258, 3, quint32(samples), bitsAt}, {259, 3, 1, compression}, {262, 3, 1, 2}};
    entries += {273, 4, quint32(strips), strips == 1 ? fullAt : offsetsAt};
    if (orientation != 1)
        entries += {274, 3, 1, quint32(orientation)};
    entries += {{277, 3, 1, quint32(samples)},
                {278, 4, 1, quint32(kRows)},
                {279, 4, quint32(strips), strips == 1 ? quint32(full.size()) : countsAt},
                {284, 3, 1, 1}};
    if (samples > 3)
        entries += {338, 3, 1, quint32(extraSamples)};
    out += Le(entries.size(), 2);
    for (const Entry& e : entries)
        out += Le(e.tag, 2) + Le(e.type, 2) + Le(e.count, 4) + Le(e.value, 4);
    out += Le(0, 4) + offsets + counts;
    for (int i = 0; i < samples; ++i)
        out += Le(8, 2);
    return out;
}

// A black TIFF of `size` (RGB, 8 bits a sample) in Deflate strips of 64
// rows that share their data: a few kilobytes however large. When
// `namedAgain` is valid, its directory names that size too, after its
// own, in entries of their own.
inline QByteArray BlankTiff(const QSize& size, const QSize& namedAgain = QSize()) {
    return StripTiff(
        size, 8, 64, [&size](int rows) { return ZeroZlib(qint64(rows) * size.width() * 3); }, 3, 0, 1, namedAgain);
}

// A TIFF of `directories` directories that overlap: each starts an entry
// after the one before and holds the next `directories` entries, a picture
// of 1 x 1 among them; the next offsets are entries of tags nobody reads.
// Read whole, each directory reads most of the file again.
inline QByteArray OverlappingTiff(int directories) {
    const int count = directories + 1, base = 8;
    QByteArray out = "II" + Le(42, 2) + Le(base, 4) + Le(count, 2);
    for (int entry = 0; entry < count + directories; ++entry) {
        if (entry == directories - 1 || entry == directories) {   // width, then length: 1 (short)
            out += Le(entry == directories ? 257 : 256, 2) + Le(3, 2) + Le(1, 4) + Le(1, 2) + Le(count, 2);
        } else if (entry < count) {   // a tag of no meaning; its last two bytes the next directory's count
            out += Le(0x8000, 2) + Le(3, 2) + Le(1, 4) + Le(0, 2) + Le(count, 2);
        } else {   // directory `entry - count`'s next offset, as tag and type
            const int next = entry - count + 1;
            out += Le(next < directories ? base + 12 * next : 0, 4) + Le(1, 4) + Le(1, 4);
        }
    }
    return out;
}

// A TIFF of `directories` directories of 64 x `strips` pixels, each in
// JPEG strips of a row whose streams start at a byte of their own in one
// run of 64 KiB that holds no frame header; every directory names the
// same strips.
inline QByteArray JpegStripsTiff(int directories, int strips) {
    const int kHeadBytes = 65536;
    QByteArray out = "II" + Le(42, 2) + Le(0, 4);
    const quint32 run = out.size();
    out += QByteArray("\xff\xd8", 2) + QByteArray(kHeadBytes + strips, 0);
    const quint32 offsetsAt = out.size();
    for (int i = 0; i < strips; ++i)
        out += Le(run + i, 4);
    const quint32 countsAt = out.size();
    for (int i = 0; i < strips; ++i)
        out += Le(kHeadBytes, 4);
    const quint32 bitsAt = out.size();
    out += Le(8, 2) + Le(8, 2) + Le(8, 2);
    int nextField = 4;
    for (int d = 0; d < directories; ++d) {
        const quint32 entries[][4] = {{256, 4, 1, 64},      {257, 4, 1, quint32(strips)},
                                      {258, 3, 3, bitsAt},  {259, 3, 1, 7},
                                      {262, 3, 1, 2},       {273, 4, quint32(strips), offsetsAt},
                                      {277, 3, 1, 3},       {278, 4, 1, 1},
                                      {279, 4, quint32(strips), countsAt}, {284, 3, 1, 1}};
        out.replace(nextField, 4, Le(out.size(), 4));
        out += Le(10, 2);
        for (const auto& e : entries)
            out += Le(e[0], 2) + Le(e[1], 2) + Le(e[2], 4) + Le(e[3], 4);
        nextField = out.size();
        out += Le(0, 4);
    }
    return out;
}

inline bool Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A progressive JPEG of `image` (Qt's writer: its JFIF segment first, then
// some ten scans).
inline QByteArray ProgressiveJpeg(const QImage& image, int quality = 90) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(true);
    writer.write(image);
    return bytes;
}

// `jpeg` (as Qt writes it: its start, then its JFIF segment) with `body`
// put in before the JFIF segment or after it.
inline QByteArray JpegWith(const QByteArray& jpeg, const QByteArray& body, bool afterJfif = false) {
    int at = 2;
    if (afterJfif && jpeg.mid(2, 2) == QByteArray("\xff\xe0", 2))
        at = 4 + (static_cast<quint8>(jpeg[4]) << 8 | static_cast<quint8>(jpeg[5]));
    return jpeg.left(at) + body + jpeg.mid(at);
}

// The Exif segment of a JPEG whose first directory states `orientation`
// (its tag written by hand: a SHORT of count 1), big- or little-endian.
inline QByteArray ExifSegment(int orientation, bool bigEndian = true) {
    QByteArray tiff;
    const auto put = [&tiff, bigEndian](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            tiff += char((v >> (8 * (bigEndian ? bytes - 1 - i : i))) & 0xff);
    };
    tiff += bigEndian ? "MM" : "II";
    put(42, 2);
    put(8, 4);              // the first directory
    put(2, 2);              // two entries: the picture's description, its orientation
    put(0x010e, 2);         // ImageDescription, ASCII, 4 bytes in the entry
    put(2, 2);
    put(4, 4);
    tiff += QByteArray("abc", 4);
    put(0x0112, 2);         // Orientation, SHORT, one
    put(3, 2);
    put(1, 4);
    put(quint32(orientation), 2);
    put(0, 2);
    put(0, 4);              // no further directory
    QByteArray segment;
    JpegSegment(segment, 0xe1, QByteArray("Exif\0\0", 6) + tiff);
    return segment;
}

// A picture of four quadrants, top left, top right, bottom left, bottom
// right in `colours`' order.
inline QImage Quadrants(int w, int h, const QVector<QColor>& colours) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = colours.value((x < w / 2 ? 0 : 1) + (y < h / 2 ? 0 : 2)).rgb();
    }
    return image;
}

// A JPEG that its decoder walks as it is, hard for a walk that stops at
// what it does not expect (as files from old cameras and editors are):
// an APP1 whose length says 1 (no data; its data follows as stray bytes),
// `count` stray bytes after the JFIF segment, or `count` comments before
// the frame.
inline QByteArray BogusLengthJpeg(const QByteArray& jpeg) {
    return JpegWith(jpeg, QByteArray("\xff\xe1\x00\x01", 4) + ExifSegment(6).mid(4));
}

inline QByteArray StrayBytesJpeg(const QByteArray& jpeg, int count) {
    return JpegWith(jpeg, QByteArray(count, 'x'), true);
}

inline QByteArray CommentsJpeg(const QByteArray& jpeg, int count) {
    QByteArray comments;
    for (int i = 0; i < count; ++i)
        JpegSegment(comments, 0xfe, QByteArray("c"));
    return JpegWith(jpeg, comments);
}

// `progressive` with `pairs` pairs of a comment and a segment of `second`
// (a JFIF segment for 0xe0; for 0xc4 a Huffman table no scan uses) between
// its first two scans.
inline QByteArray MarkerPairsJpeg(const QByteArray& progressive, int pairs, quint8 second = 0xe0) {
    const QByteArray scan("\xff\xda", 2);
    const int at = progressive.indexOf(scan, progressive.indexOf(scan) + 2);
    if (at < 0)
        return {};
    QByteArray oneCode(16, 0);
    oneCode[0] = 1;
    QByteArray pair;
    JpegSegment(pair, 0xfe, QByteArray("c"));
    JpegSegment(pair, second,
                second == 0xe0 ? QByteArray("JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14)
                               : QByteArray(1, 0x13) + oneCode + QByteArray(1, 0));
    QByteArray out = progressive.left(at);
    out.reserve(progressive.size() + pair.size() * pairs);
    for (int i = 0; i < pairs; ++i)
        out += pair;
    return out + progressive.mid(at);
}

// An icon of `images`, each stored as a PNG of its own, in this order.
inline QByteArray IconOf(const QVector<QImage>& images) {
    QByteArray out;
    const auto le = [&out](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += char((v >> (8 * i)) & 0xff);
    };
    QVector<QByteArray> pngs;
    for (const QImage& image : images)
        pngs << Encode(image, "PNG");
    le(0, 2);
    le(1, 2);
    le(images.size(), 2);
    quint32 offset = 6 + 16 * images.size();
    for (int i = 0; i < images.size(); ++i) {
        le(images.at(i).width() >= 256 ? 0 : images.at(i).width(), 1);
        le(images.at(i).height() >= 256 ? 0 : images.at(i).height(), 1);
        le(0, 2);
        le(1, 2);
        le(32, 2);
        le(pngs.at(i).size(), 4);
        le(offset, 4);
        offset += pngs.at(i).size();
    }
    for (const QByteArray& png : pngs)
        out += png;
    return out;
}

}   // namespace PictureFiles
