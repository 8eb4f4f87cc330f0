/*
 * Stands in as the engine's main window, registered in g_mainWnd, and logs each picture that
 * reached the screen. FillData samples a frame's luma and play time, stashes both under the
 * widget's mutex, then hands the frame to the widget. The next paint whose upload count moved
 * appends a Shown record with the wall time and those stashed values, and TakeShown drains the
 * records.
 */
#include "playbackprobe.h"

#include "engineglobals.h"
#include "media.h"
#include "sync.h"

#include <ctime>

extern "C" {
#include <libavutil/frame.h>
}

// Records a picture when a paint uploaded a new one.
class PlaybackProbe::ProbeWidget : public XVideoWidget {
public:
    void Filled(qint64 pts, int luma) {
        Sync lock(&m_mutex);
        m_pts = pts;
        m_luma = luma;
    }
    QVector<Shown> Take() {
        Sync lock(&m_mutex);
        QVector<Shown> out;
        out.swap(m_shown);
        return out;
    }
    int Count() {
        Sync lock(&m_mutex);
        return m_count;
    }

protected:
    // A paint counts only when the widget's upload count moved since the last one, so repaints of
    // the same picture log nothing; the record takes the values of the latest FillData.
    void paintEvent(QPaintEvent* event) override {
        XVideoWidget::paintEvent(event);
        const int uploads = UploadCount();
        if (uploads == m_lastUploads)
            return;
        m_lastUploads = uploads;
        Sync lock(&m_mutex);
        m_shown.append({NowMs(), m_pts, m_luma});
        ++m_count;
    }

private:
    QMutex m_mutex;
    qint64 m_pts = -1;
    int m_luma = 0;
    int m_lastUploads = 0;
    int m_count = 0;
    QVector<Shown> m_shown;
};

double PlaybackProbe::NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // Milliseconds of the realtime clock, e.g. 2 s and 500,000,000 ns give 2500.0.
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

PlaybackProbe::PlaybackProbe(int width, int height) : m_widget(new ProbeWidget) {
    m_widget->resize(width, height);
    m_widget->show();
    g_mainWnd = this;
}

PlaybackProbe::~PlaybackProbe() {
    g_mainWnd = nullptr;
    delete m_widget;
}

void PlaybackProbe::FillData(AVFrame* frame) {
    // Mean luma of a sparse grid is enough to tell a flash.
    qint64 sum = 0, n = 0;
    // Every 16th pixel of the luma plane each way; 1920x1080 gives 120 x 68 = 8,160 samples.
    for (int y = 0; y < frame->height; y += 16) {
        const uint8_t* line = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
        for (int x = 0; x < frame->width; x += 16, ++n)
            sum += line[x];
    }
    const qint64 pts = frame->pts == AV_NOPTS_VALUE
                           ? -1
                           : static_cast<qint64>(frame->pts * g_v_base) - Media::GetInstance()->GetVideoFirstPos();
    // Stashed before PrepareData, so the paint that finds the new upload already sees this frame's
    // values; n is 0 only for a frame without width or height.
    m_widget->Filled(pts, n ? static_cast<int>(sum / n) : 0);
    m_widget->PrepareData(frame);
}

void PlaybackProbe::CleanData() {
    m_widget->CleanData();
}

XVideoWidget& PlaybackProbe::Widget() {
    return *m_widget;
}

QVector<PlaybackProbe::Shown> PlaybackProbe::TakeShown() {
    return m_widget->Take();
}

int PlaybackProbe::ShownCount() {
    return m_widget->Count();
}
