// JPEGs coded arithmetically, as libjpeg's own writer makes them: the
// everyday form of a camera's or an editor's arithmetic-coded picture.
#pragma once

#include <QByteArray>

namespace ArithmeticJpeg {

// A colour JPEG of `w` x `h` (sampled 4:2:0, or 4:4:4 when `fullColour`) of
// a gradient under some noise, at quality 90, coded arithmetically;
// progressive in the ten scans of libjpeg's usual script, or in one pass.
// Empty when the writer fails.
QByteArray Colour(int w, int h, bool progressive, bool fullColour = false);

}   // namespace ArithmeticJpeg
