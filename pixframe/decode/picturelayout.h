// What the decoder of a picture file will make of it, read from the file's
// own headers before anything is decoded: the size of every image it
// decodes (each image an icon holds, a GIF's canvas), and what each read
// of one holds (PictureHeader::Still: the image as decoded, its copies,
// and the buffers and data its decoder holds besides). Only formats whose headers are
// read here can be planned: the photo viewer shows no other. An icon's
// table names a size for each image, but its decoder decodes a PNG stored
// inside at the PNG's own size, so each image's own header is read (its
// largest image is the one shown, as other viewers show an icon); a
// WebP's canvas and every frame of its animation, and every page of a
// TIFF, are read the same way. Reads at most the headers' bytes.
#pragma once

#include "pictureheader.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QVector>

namespace PictureLayout {

struct Layout {
    QSize first;            // the image a still read decodes (a GIF's: its canvas; an icon's: its largest)
    int image = 0;          // its place among the file's images
    QSize largest;          // the largest image (in pixels) any read of the file decodes
    QSize bounds;           // each side the longest of any image's (pages of other shapes)
    QVector<PictureHeader::Still> reads;   // what each read of an image holds (not for a JPEG: planned by its scale)
    int images = 0;         // the images the file holds (an icon's, a TIFF's); 0: as many as its data holds
    bool jpeg = false;
    PictureHeader::Jpeg jpegLayout;
    QVector<PictureHeader::Span> skipped;   // bytes its decoder is not given: its metadata
    // A picture of its format: its headers, where they are read here, name
    // a size, whether it is then refused or not (a format whose headers are
    // not read here is one too).
    bool picture = false;
};

// The layout of the picture on `device` (read from its start) in `format`,
// the format QImageReader decodes it with; false with `why` when the format
// is none whose headers are read here, its headers cannot be read, or they
// tell a file to refuse.
bool Read(QIODevice* device, const QByteArray& format, Layout& out, QString& why);

// What `size` pixels take at `bytesPerPixel`, counted up to a bound far
// beyond any budget (sides of up to 2^31 cannot overflow it).
qint64 Bytes(const QSize& size, qint64 bytesPerPixel);

// What reading `image` at `read` holds at its most (an invalid `read`:
// at its own size). A decoder that decodes straight at the size asked
// holds that image and its rows; any other first holds the whole image and
// its buffers, then, to scale it, the whole image, a copy of it in 32 (or
// 64) bits where it is in another format, and the scaled image; a picture
// turned a quarter is copied turned; one not in a screen format is copied
// into one. Counted up to the same bound.
qint64 ReadBytes(const PictureHeader::Still& image, const QSize& read);

}   // namespace PictureLayout
