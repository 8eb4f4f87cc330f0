// The way a JPEG is shown, as its camera recorded it held: the one tag
// (Orientation) of the first directory of its Exif segment, read in its
// plan (nothing else of the segment is read, nor given to the decoder), and
// the picture decoded as stored, then turned and mirrored as the tag says,
// as other viewers show it: 1 as stored, 2 mirrored left to right, 3 turned
// half round, 4 mirrored top to bottom, 5 mirrored top to bottom and turned
// a quarter clockwise (its rows become its columns), 6 turned a quarter
// clockwise, 7 mirrored left to right and turned a quarter clockwise, 8
// turned a quarter anticlockwise.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace PictureOrientation {

// The orientation (1 to 8) that `segment`, the data of an APP1 segment,
// states when it is Exif ("Exif", two zero bytes, then a TIFF header in
// either byte order) whose first directory holds the tag as one SHORT; 0
// when it states none or cannot be read that far.
int FromExif(const QByteArray& segment);
// Whether `orientation` turns a picture a quarter: its sides swap.
bool Quarter(int orientation);
// What a picture of `size` stored is shown at.
QSize Shown(const QSize& size, int orientation);
// `image` as `orientation` shows it (mirrored in place, turned into a copy:
// at most two images at once).
QImage Apply(QImage image, int orientation);

}   // namespace PictureOrientation
