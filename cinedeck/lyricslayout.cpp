/*
 * Computes where the subtitle overlay sits. RowsOf counts the rows a padded line wraps to, and
 * Place adds up those rows, takes the widest padded line (at most W), puts the top at the ratio or
 * the current top, lifts it clear of the transport bar and centres it. It also returns the ratio
 * that gives back that top.
 */
#include "lyricslayout.h"

#include <QtGlobal>

int CLyricsLayout::RowsOf(int textWidth, int W) {
    if (W <= 0)
        return 1;
    // Widening to qint64 keeps the padding from overflowing. With W 1000, a width of 950 pads to
    // 1000 and takes 1 row, while 951 pads to 1001 and takes 2.
    const qint64 w = static_cast<qint64>(textWidth) + kLinePadding;
    return static_cast<int>(qMax<qint64>(1, (w + W - 1) / W));
}

CLyricsLayout::Result CLyricsLayout::Place(const QList<int>& lineWidths, int wholeWidth, int W, int H, int rowHeight,
                                           bool resize, int currentTop, float ratio) {
    Result out;
    if (W <= 0 || H <= 0)
        return out;
    int widest = 0, rows = 0;
    if (lineWidths.isEmpty()) {
        widest = wholeWidth;
    } else {
        // Every line takes the rows its own width needs, also one narrower
        // than a wider line before it.
        for (int text : lineWidths) {
            widest = qMax(widest, text + kLinePadding);
            rows += RowsOf(text, W);
        }
    }
    const int width = qMin(widest, W);
    const int height = rows * rowHeight;
    int top = resize ? qMax(static_cast<int>((1.0f - ratio) * static_cast<float>(H)), 60) : currentTop;
    // With H 768 and height 80, any top from 624 down is moved up to 623, so the overlay ends at
    // 703.
    if (top + height >= H - 64)
        top = H - 65 - height;
    out.rect = QRect((W - width) / 2, top, width, height);
    // (1 - ratio) * H gives this top back on the next resize.
    out.ratio = static_cast<float>(H - top) / static_cast<float>(H);
    return out;
}
