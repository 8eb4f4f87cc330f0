// What of a subtitle cue the overlay lays out: the rows that fit the picture
// between the title bar and the transport bar, and no more characters than
// those rows could hold; the rest of the cue is cut. A line that runs past
// the last row is cut short with an ellipsis. Whatever the cue's size
// (thousands of rows, one line of megabytes), only that bounded part is
// ever copied, measured or handed to the label. GUI thread only.
#pragma once

#include <QList>
#include <QString>

class QFontMetrics;

class CLyricsFit {
public:
    struct Result {
        QString text;         // what the overlay shows
        QList<int> widths;    // text width of each non-empty line shown
        int wholeWidth = 0;   // text width of `text` when it has no such line
        bool cut = false;     // part of the cue was left out
    };

    // Rows of `rowHeight` between the title bar and the transport bar of a
    // window H high (from y 60 down to the row ending at H - 66); at least 1.
    static int RoomRows(int H, int rowHeight);
    // The most characters `rows` rows of a window W wide are given: more
    // than any text of visible glyphs fills.
    static int MaxChars(int W, int rows);
    // The part of `content` laid out in a W x H window, measured with
    // `metrics`. A cue that fits is shown as it is.
    static Result Fit(const QString& content, const QFontMetrics& metrics, int W, int H, int rowHeight);
};
