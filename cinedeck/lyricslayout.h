// Where the subtitle overlay goes: its rows from the width of each line
// (each line wider than the window wraps), its height from the rows, its top
// from the remembered height ratio or its current place, kept clear of the
// transport bar, and centred horizontally.
#pragma once

#include <QList>
#include <QRect>

class CLyricsLayout {
public:
    struct Result {
        QRect rect;
        float ratio = 0;   // distance of the top from the bottom, per window height
    };

    // `lineWidths`: the text width of each non-empty line (none: `wholeWidth`
    // is the width and there are no rows); W x H the window; `resize`: the
    // top comes from `ratio`, otherwise it stays at `currentTop`.
    static Result Place(const QList<int>& lineWidths, int wholeWidth, int W, int H, int rowHeight, bool resize,
                        int currentTop, float ratio);
};
