// Watches the X screen for a picture: polls one screen row through the
// platform's screen grab (the xcb platform reads the root window, so other
// processes' windows are seen) until enough of its pixels are pure red.
#pragma once

#include <QElapsedTimer>

class CScreenProbe {
public:
    // Milliseconds after `since` at which the middle row of the screen
    // showed at least `pixels` red pixels; -1 when that did not happen
    // within `timeoutMs`. Polls about every 2 ms.
    static qint64 WaitRed(const QElapsedTimer& since, int timeoutMs, int pixels = 200);
    // The number of red pixels in the middle row now.
    static int RedInMiddleRow();
};
