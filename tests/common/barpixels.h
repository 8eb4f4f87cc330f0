// A progress bar as the players draw it: the time a pointer shows on the
// bar.
#pragma once

#include "myslider.h"

namespace barpixels {

// The time (in the slider's units) whose handle has its centre at `x`:
// what the pointer there shows.
inline double TimeAt(const MySlider* slider, int x) {
    const int handle = slider->HandleRect().width();
    const int along = slider->layoutDirection() == Qt::RightToLeft ? slider->width() - 1 - x : x;
    return double(along - (handle - 1) / 2) * (slider->maximum() - slider->minimum()) /
               (slider->width() - handle) +
           slider->minimum();
}

// The time one pixel of the bar spans.
inline double PixelTime(const MySlider* slider) {
    return double(slider->maximum() - slider->minimum()) / (slider->width() - slider->HandleRect().width());
}

}   // namespace barpixels
