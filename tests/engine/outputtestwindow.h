// A main window for the output tests: owns an XVideoWidget, forwards
// FillData and CleanData to it like the player's window and is the
// process's window (getMainWindow) while it lives. It also notes each
// picture handed over, for the tests of when pictures are shown.
#pragma once

#include "mainwindow.h"
#include "xvideowidget.h"

#include <QMutex>
#include <QVector>

class OutputTestWindow : public IMainWindow {
public:
    OutputTestWindow(int width, int height);
    ~OutputTestWindow() override;

    void FillData(AVFrame* frame) override;
    void CleanData() override;

    XVideoWidget& Widget() { return m_widget; }

    // One picture handed over: its time relative to the session's first
    // picture (as the render thread counts it), and the wall clock
    // (CAudioClock::WallMs) and the session's audio clock (-1 unset) at
    // that moment.
    struct Shown {
        qint64 v;
        qint64 wall;
        qint64 audio;
    };
    // The pictures handed over since the last call, in order.
    QVector<Shown> TakeShown();

private:
    XVideoWidget m_widget;
    QMutex m_shownMutex;
    QVector<Shown> m_shown;
};
