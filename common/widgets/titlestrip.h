// A band along the top of a frameless window by which it is dragged (and,
// for a main window, maximised by a double-click). It is given in from the
// window's edges: columns from `left` pixels right of the window's left edge
// to `right` pixels left of its right edge, rows `top` to `bottom` counted
// from its top edge, all inclusive.
#pragma once

#include <QPoint>
#include <QRect>

struct TitleStrip {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    // Whether the screen point `global` lies in the strip of a window whose
    // geometry on the screen is `geometry`. A window too small for the
    // strip has none.
    bool Contains(const QRect& geometry, const QPoint& global) const {
        return global.x() >= geometry.left() + left && global.x() <= geometry.right() - right &&
               global.y() >= geometry.top() + top && global.y() <= geometry.top() + bottom;
    }
};
