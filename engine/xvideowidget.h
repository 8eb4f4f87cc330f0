// The OpenGL video surface that the main window owns and the engine feeds.
// It keeps the last picture's Y, U and V planes in memory, uploads them as
// three single-channel textures when they change (16-bit textures for
// deeper samples where the context has them, else converted to 8 bits) and
// converts them to RGB in the fragment shader with the matrix and range
// the stream declares, with a PQ tone-mapping path for HDR video.
//
// Threads: Init, paintGL and timerEvent on the GUI thread; PrepareData on
// the video render thread (through the window's FillData); CleanData on
// either. Everything touching the planes, the size or the flags holds
// m_mutex. A new picture asks for a repaint at once; the 25 ms timer only
// repaints a picture that is still waiting to be shown.
#pragma once

#include "yuvcolour.h"

#include <QMutex>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>
#include <atomic>
#include <vector>

struct AVFrame;

// Brightness estimate of the last picture, sent to the shader as
// `peak_luminance`: 8 times the mean luma (in 8-bit codes), 8 when that
// mean is below 1. Written and read under the widget's mutex.
extern float g_brightness;

class XVideoWidget : public QOpenGLWidget, protected QOpenGLFunctions {
    Q_OBJECT

public:
    explicit XVideoWidget(QWidget* parent = nullptr);
    ~XVideoWidget() override;

    // GUI thread, after an open: the picture size (g_W, g_H).
    virtual void Init(int width, int height);
    // Copies a picture; frames of another size or an unsupported layout are
    // skipped and the last picture stays.
    void PrepareData(AVFrame* frame);
    void CleanData();

    // Pictures uploaded to the textures so far (each reached the screen).
    int UploadCount() const { return m_uploads.load(); }

protected:
    void initializeGL() override;
    void paintGL() override;
    void timerEvent(QTimerEvent* event) override;

private:
    // xvideowidgetgl.cpp, with m_mutex held and the context current.
    void EnsureTextures();
    void Upload();
    void SetUniforms();
    void DeleteTextures();

    void CopyPlanes(const AVFrame* frame, int bits, int shiftX, int shiftY, bool keep16);
    void MeasureBrightness(const AVFrame* frame, int bits);
    void StopTimer(int id);
    void PostUpdate();

    QOpenGLShaderProgram program;
    GLint unis[3] = {-1, -1, -1};
    GLuint texs[3] = {0, 0, 0};
    GLint hdv = -1;
    GLint peak_luminance = -1;
    std::vector<unsigned char> datas[3];
    int m_width = 0;
    int m_height = 0;
    QMutex m_mutex;
    int m_timerID = 0;
    bool m_haveData = false;

    // Layout of the planes held.
    int m_bytes = 1;        // per sample: 1, or 2 for 16-bit textures
    int m_shiftX = 1;       // chroma subsampling (log2)
    int m_shiftY = 1;
    int m_frameWidth = 0;   // visible width of the picture, <= m_width
    int m_hdr = 0;          // from Init (the session's HDR flag)
    int m_frameHdr = 0;     // the picture's: session flag, PQ or BT.2020
    YuvColour m_colour;
    bool m_dirty = false;   // planes changed since the last upload

    // What the context offers, set by initializeGL.
    bool m_redTextures = false;
    bool m_allow16 = false;
    // Textures as allocated.
    int m_texW[3] = {0, 0, 0};
    int m_texH[3] = {0, 0, 0};
    int m_texBytes = 0;
    GLint m_uMatrix = -1, m_uOffset = -1, m_uScale = -1, m_uCrop = -1;

    std::atomic<bool> m_updatePosted{false};
    std::atomic<int> m_uploads{0};
    int m_lastRefused = -2;   // pixel format last logged as refused
};
