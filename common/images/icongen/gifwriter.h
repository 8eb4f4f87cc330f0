// A minimal GIF89a encoder for the loading animation (Qt reads GIF but does
// not write it): grey frames of one size, one global palette of 256 greys,
// LZW-compressed, looping for ever.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QVector>

class GifWriter {
public:
    // `frames` are composed over black and stored by their luminance;
    // `delayCs` is the time each frame shows, in hundredths of a second.
    // An empty result when there are no frames or their sizes differ.
    static QByteArray Encode(const QVector<QImage>& frames, int delayCs);

    // The LZW code stream of `indices` (8-bit symbols), packed into bytes,
    // without the sub-block framing.
    static QByteArray Lzw(const QByteArray& indices);
};
