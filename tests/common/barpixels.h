// A progress bar as the players draw it, read from a window's pixels and
// its clicks' places: the part drawn as played, and the time a pointer shows
// on the bar.
#pragma once

#include "myslider.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <functional>

namespace barpixels {

// Along the middle row of the bar `slider` in `image` (a window's picture,
// the slider's top-left corner at `sliderInImage`), its handle left out:
// the columns whose colour `played` takes for the played part.
struct Fill {
    int columns = 0;           // how many
    bool beforeHandle = true;  // all on the side of the handle the bar starts at
};

inline Fill PlayedPart(const QImage& image, const MySlider* slider, const QPoint& sliderInImage,
                       const std::function<bool(const QColor&)>& played) {
    const bool fromRight = slider->layoutDirection() == Qt::RightToLeft;
    const QRect handle = slider->HandleRect().adjusted(-1, 0, 1, 0);
    const int y = sliderInImage.y() + slider->height() / 2;
    Fill fill;
    for (int x = 0; x < slider->width(); ++x) {
        if (handle.contains(QPoint(x, handle.top())) || !played(image.pixelColor(sliderInImage.x() + x, y)))
            continue;
        ++fill.columns;
        if (fromRight ? x < handle.left() : x > handle.right())
            fill.beforeHandle = false;
    }
    return fill;
}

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
