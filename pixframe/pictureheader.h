// What a picture's header says about the memory its decoder will take,
// read before anything is decoded. A JPEG read in one pass (one scan that
// holds every component) is decoded a row of blocks at a time, at any of
// libjpeg's scales M/8; a progressive JPEG, or one whose components come in
// separate scans, first gathers the coefficients of the whole picture (two
// bytes each), whatever the scale. A GIF decoder paints every frame on a
// canvas of the logical screen's size, which the first frame's extent does
// not tell. A PNG, a BMP and a PBM, PGM or PPM decode to the size their
// header states (pictureheaderstill.cpp). Reads at most the header's
// bytes; the device is left where the header ended.
#pragma once

#include <QSize>
#include <QtGlobal>

class QIODevice;

namespace PictureHeader {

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

}   // namespace PictureHeader
