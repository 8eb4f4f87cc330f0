// The video surface that the main window owns and the engine feeds. It
// holds a reference to the last picture handed over (no copy), and on the
// next paint uploads it and draws it with CYuvRenderer at the size the
// widget is shown at: the stream's matrix and range, 16-bit samples where
// the context has them, the PQ tone-mapping program for HDR video. The
// image drawn is painted like any widget's, so the widgets over the picture
// (bars, tips, the subtitle line) stay as they are, and a new picture
// repaints only the widget and what lies over it. A repaint without a new
// picture (a widget over it changed) paints the image kept from the last
// one. The time from a picture handed over to its paint is reported to the
// video render thread, which hands pictures over that much earlier.
//
// Threads: Init, painting and timerEvent on the GUI thread; PrepareData on
// the video render thread (through the window's FillData); CleanData on
// either. Everything touching the picture, the size or the flags holds
// m_mutex. A new picture asks for a repaint at once; the 25 ms timer only
// repaints a picture that is still waiting to be shown.
#pragma once

#include "yuvrenderer.h"

#include <QImage>
#include <QMutex>
#include <QWidget>
#include <atomic>

struct AVFrame;

// Brightness estimate of the last picture, sent to the HDR program as
// `peak_luminance`: 8 times the mean luma (in 8-bit codes), 8 when that
// mean is below 1. Written and read under the widget's mutex.
extern float g_brightness;

class XVideoWidget : public QWidget {
    Q_OBJECT

public:
    explicit XVideoWidget(QWidget* parent = nullptr);
    ~XVideoWidget() override;

    // GUI thread, after an open: the picture size (g_W, g_H).
    virtual void Init(int width, int height);
    // Takes a reference to a picture; frames of another size or an
    // unsupported layout are skipped and the last picture stays.
    void PrepareData(AVFrame* frame);
    void CleanData();

    // Pictures uploaded to the textures so far (each reached the screen).
    int UploadCount() const { return m_uploads.load(); }
    // GUI thread: draws the widget's picture now (uploading a waiting one)
    // and returns it; black while there is none.
    QImage grabFramebuffer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // Uploads a waiting picture and draws into m_image; false when there
    // is nothing to show.
    bool Render();
    QSize DeviceSize() const;
    static qint64 SteadyMs();
    static float MeanLuma(const AVFrame* frame, int width, int height, int bits);
    void StopTimer(int id);
    void PostUpdate();

    QMutex m_mutex;
    AVFrame* m_frame = nullptr;   // the picture waiting for upload (a reference)
    CYuvRenderer::Kind m_kind;    // and how to draw it
    int m_width = 0;
    int m_height = 0;
    int m_timerID = 0;
    bool m_haveData = false;
    bool m_dirty = false;   // m_frame not uploaded yet
    int m_hdr = 0;          // from Init (the session's HDR flag)
    qint64 m_handedAt = 0;  // when m_frame was handed over (steady ms)
    int m_lastRefused = -2;   // pixel format last logged as refused

    // GUI thread.
    CYuvRenderer m_renderer;
    QImage m_image;
    bool m_imageCurrent = false;   // m_image shows the textures' picture
    qint64 m_uploadedHandedAt = -1;   // the picture uploaded, not painted yet
    double m_latency = 0;   // running average, handed over to painted (ms)

    std::atomic<bool> m_updatePosted{false};
    std::atomic<int> m_uploads{0};
};
