// What the music player's bars need of their window: the tip strip, the
// loading indication (which this program does not show) and the layout.
// The window implements it; a bar finds it as its parent. GUI thread only.
#pragma once

#include <QString>

class IMusicWindow {
public:
    virtual ~IMusicWindow() = default;

    // A tip in the strip above the transport bar for 3 s, red when `error`;
    // an empty tip shows nothing.
    virtual void ShowPlayTip(QString tip, bool error) = 0;
    virtual void ShowLoading(bool show, int type) { (void)show, (void)type; }
    // Lays the window's children out again (after the window state changed).
    virtual void ArrangeControls() {}
};
