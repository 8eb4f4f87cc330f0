// What a picture's header says about the memory its decoder will take,
// read before anything is decoded. A JPEG read in one pass (one scan that
// holds every component) is decoded a row of blocks at a time, at any of
// libjpeg's scales M/8; a progressive JPEG, or one whose components come in
// separate scans, first gathers the coefficients of the whole picture (two
// bytes each), whatever the scale. A GIF decoder paints every frame on a
// canvas of the logical screen's size, which the first frame's extent does
// not tell. Reads at most the header's bytes; the device is left where the
// header ended.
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

// The logical screen of the GIF on `device` (read from its start); an
// invalid size when the data is no GIF. A side of 0 is taken from the first
// frame by the decoder and left 0 here.
QSize GifScreen(QIODevice* device);

}   // namespace PictureHeader
