// The main window of the playback benchmark: hands pictures to a video
// widget like the player's window and keeps a timing log of every picture
// that reached the screen (wall clock in ms since the epoch, the picture's
// play time, its mean luma), so that flashes can be matched with the sound.
#pragma once

#include "mainwindow.h"
#include "xvideowidget.h"

#include <QMutex>
#include <QVector>

class PlaybackProbe : public IMainWindow {
public:
    struct Shown {
        double wallMs;   // CLOCK_REALTIME
        qint64 ptsMs;    // relative play time
        int meanLuma;
    };

    PlaybackProbe(int width, int height);
    ~PlaybackProbe() override;

    void FillData(AVFrame* frame) override;
    void CleanData() override;

    XVideoWidget& Widget();
    QVector<Shown> TakeShown();
    int ShownCount();

    static double NowMs();

private:
    class ProbeWidget;
    ProbeWidget* m_widget;
};
