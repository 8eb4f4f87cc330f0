/*
 * Stands in for the player's main window in the output tests. While it lives it is g_mainWnd, and
 * it passes pictures on to its XVideoWidget. For each picture it notes the stream time, wall clock
 * and audio clock in a list under a mutex; TakeShown hands the list over and leaves it empty.
 */
#include "outputtestwindow.h"

#include "audioclock.h"
#include "engineglobals.h"
#include "media.h"

#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
}

OutputTestWindow::OutputTestWindow(int width, int height) {
    m_widget.resize(width, height);
    m_widget.show();
    g_mainWnd = this;
}

OutputTestWindow::~OutputTestWindow() {
    g_mainWnd = nullptr;
}

void OutputTestWindow::FillData(AVFrame* frame) {
    Media* media = Media::GetInstance();
    Shown shown;
    shown.wall = CAudioClock::WallMs();
    shown.audio = media->GetAudioCurPos();
    // Counted as the video render thread counts it.
    const qint64 ms = TicksToMs(frame->pts, g_v_base);
    // An INT64_MIN result counts as 0, and times before the session's first picture are clamped to
    // 0.
    shown.v = ms == INT64_MIN ? 0 : qMax<qint64>(0, ms - media->GetVideoFirstPos());
    {
        QMutexLocker lock(&m_shownMutex);
        m_shown.append(shown);
    }
    m_widget.PrepareData(frame);
}

QVector<OutputTestWindow::Shown> OutputTestWindow::TakeShown() {
    QMutexLocker lock(&m_shownMutex);
    QVector<Shown> out;
    out.swap(m_shown);
    return out;
}

void OutputTestWindow::CleanData() {
    m_widget.CleanData();
}

