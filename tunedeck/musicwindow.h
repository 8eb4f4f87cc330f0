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
    // Whether the current song waits for the network to be opened again,
    // and the place it goes on at and its length (seconds; -1: its start,
    // or a length not known).
    virtual bool WaitsForNetwork(int& place, int& total) const {
        (void)place, (void)total;
        return false;
    }
    // A song that waits for the network is opened now, at `seconds` when
    // that is 0 or more (its start at 0), else at the place it keeps;
    // false when no song waits.
    virtual bool ReconnectNow(int seconds = -1) {
        (void)seconds;
        return false;
    }
};
