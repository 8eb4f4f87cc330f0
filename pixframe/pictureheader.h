// What a picture's header says about the memory its decoder will take,
// read before anything is decoded. A JPEG read in one pass (one scan that
// holds every component) is decoded a row of blocks at a time, at any of
// libjpeg's scales M/8; a progressive JPEG, or one whose components come in
// separate scans, first gathers the coefficients of the whole picture (two
// bytes each), whatever the scale. A GIF decoder paints every frame on a
// canvas of the logical screen's size, which the first frame's extent does
// not tell. A PNG, a BMP and a PBM, PGM or PPM decode to the size their
// header states (pictureheaderstill.cpp). A WebP (pictureheaderwebp.cpp)
// and a TIFF (pictureheadertiff.cpp) hold several images, each decoded
// whole, beside the file's data that their decoders keep in memory. Reads
// at most the headers' bytes, every offset and length bounded by the
// file; the device is left where the header ended.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QVector>
#include <QtGlobal>

class QIODevice;

namespace PictureHeader {

// `bytes` bytes at `at` of `device`; fewer when the data ends sooner,
// none when `at` lies outside it.
QByteArray ReadAt(QIODevice* device, qint64 at, int bytes);

struct Jpeg {
    QSize size;                     // the frame header's width and height
    bool multiScan = false;         // progressive, or components in separate scans
    qint64 coefficientBytes = 0;    // what a multi-scan decode holds besides the output
};

// The layout of the JPEG on `device` (read from its start); false when the
// markers up to the first scan cannot be read (then nothing is known).
bool ReadJpeg(QIODevice* device, Jpeg& out);

// The canvas the GIF on `device` (read from its start) is painted on: its
// logical screen, where a side of 0 is, as the decoder takes it, the first
// frame's far edge (its offset plus its extent); an invalid size when the
// data is no GIF, or a side of 0 has no frame to take it from.
QSize GifCanvas(QIODevice* device);

// One image as its decoder makes it.
struct Still {
    QSize size;
    int bytesPerPixel = 4;   // at least what it takes on the screen
};

// Whether a PNG's signature stands at `at`.
bool IsPng(QIODevice* device, qint64 at);
// The PNG at `at` (its signature and header chunk); false when the header
// cannot be read or states no valid size. A picture of 16 bits a channel
// decodes at 8 bytes a pixel.
bool ReadPng(QIODevice* device, qint64 at, Still& out);
// The BMP on `device` (file header, then info header, from its start).
bool ReadBmp(QIODevice* device, Still& out);
// The PBM, PGM or PPM on `device` (from its start: "P1" to "P6", width,
// height, comments and white space between).
bool ReadNetpbm(QIODevice* device, Still& out);
// Width and height as a device-independent bitmap's info header at `at`
// states them (an icon's image that is no PNG; the height covers the
// picture and its mask).
bool ReadDib(QIODevice* device, qint64 at, qint32& width, qint32& height);

// The images of a file that holds several (a WebP, a TIFF), each as its
// decoder makes it.
struct Images {
    QVector<Still> images;    // the first is what a still read decodes
    qint64 dataBytes = 0;     // what the decoder holds besides any one image
    int count = 0;            // the images a read of every image returns
};

// The WebP on `device` (its RIFF container from the start): a lossy
// ("VP8 ") or lossless ("VP8L") picture, or the extended form ("VP8X")
// with its canvas and, for an animation, every frame ("ANMF") with its
// own bitstream. The decoder keeps the whole file in memory; a lossless
// bitstream decodes through a picture of its own (8 bytes a pixel in
// all), and an animation's frames are painted on a canvas held beside
// the frame being decoded. False when the headers cannot be read or name
// an empty image.
bool ReadWebp(QIODevice* device, Images& out);

// The TIFF on `device`: the width and length of every image (each
// directory of the chain, classic or BigTIFF, either byte order); a chain
// that returns to a directory seen ends there, and a tag a directory names
// twice counts at its first, as the decoder's do. The decoder maps the
// file and decodes a strip or tile at a time beside the image (8 bytes a
// pixel for samples of more than 8 bits). False when the headers cannot be
// read, a directory names no size, directories overlap, or the chain is
// longer than any file needs.
bool ReadTiff(QIODevice* device, Images& out);

}   // namespace PictureHeader
