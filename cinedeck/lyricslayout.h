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
    // Each line is given its text width and this much room.
    static constexpr int kLinePadding = 50;
    // The rows a line of `textWidth` takes in a window W wide: at least 1.
    static int RowsOf(int textWidth, int W);

    static Result Place(const QList<int>& lineWidths, int wholeWidth, int W, int H, int rowHeight, bool resize,
                        int currentTop, float ratio);
};
