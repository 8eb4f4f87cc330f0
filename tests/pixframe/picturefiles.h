// Picture files made at test time: plain PNG and JPEG of one colour, grey
// GIF animations, and hostile headers (a PNG or GIF that claims a size far
// beyond what it holds).
#pragma once

#include "../../common/images/icongen/gifwriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QVector>
#include <QtEndian>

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

inline bool Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}   // namespace PictureFiles
