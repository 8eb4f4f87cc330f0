// One subtitle cue: its number, its span in milliseconds from the start of
// the video (-1 when unreadable) and its text, lines separated by "\n".
#pragma once

#include <QString>

struct LyricsItem {
    int no = -1;
    int begin = -1;
    int end = -1;
    QString content;
};
