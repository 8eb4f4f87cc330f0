// Draws YUV pictures with OpenGL into an image of the size they are shown
// at: an off-screen context of its own, the picture in two textures
// allocated once per picture layout (16-bit where the context has them and
// the samples are deeper than 8 bits, else 8-bit) and refreshed with
// glTexSubImage2D: Y straight from the decoded frame, U and V interleaved
// into the two channels of the second (one texture read fewer per pixel
// drawn, which is what a software renderer spends its time on). One shader
// program per picture kind (SDR, and HDR with the PQ tone mapping) and one
// pass into a framebuffer that is read back top line first. The
// widget paints that image like any other, so the window's other widgets
// (bars, tips, subtitles) compose over the picture in Qt's own backing
// store, and the window needs no OpenGL composition pass of its own.
//
// Where the context is a software rasterizer (no GPU), SDR pictures are
// converted and scaled on the CPU by CYuvScaler instead: the same work
// costs a third as much there. HDR pictures always take the OpenGL path
// (its tone mapping).
//
// GUI thread only; the context is made on the first use.
#pragma once

#include "yuvcolour.h"
#include "yuvscaler.h"

#include <QImage>
#include <QOpenGLFunctions>
#include <QSize>
#include <memory>
#include <vector>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLShaderProgram;
struct AVFrame;

class CYuvRenderer : protected QOpenGLFunctions {
public:
    // How to turn a picture's samples into RGB.
    struct Kind {
        YuvColour::Matrix matrix = YuvColour::BT709;
        bool fullRange = false;
        bool toneMap = false;   // PQ (HDR) path
        int bits = 8;           // sample depth
    };

    CYuvRenderer();
    ~CYuvRenderer();
    CYuvRenderer(const CYuvRenderer&) = delete;
    CYuvRenderer& operator=(const CYuvRenderer&) = delete;

    // Copies a planar YUV frame (little-endian samples of at most 16 bits;
    // the caller checked the layout) into the textures. False without a
    // usable context.
    bool Upload(const AVFrame* frame, const Kind& kind);
    // Draws the uploaded picture stretched over `size` device pixels into
    // `out` (RGB32 on desktop OpenGL). False when nothing was uploaded yet
    // or drawing failed.
    bool Draw(QSize size, float peakLuminance, QImage& out);
    // Forgets the picture (the textures stay for the next one).
    void Forget();

    // Whether SDR pictures may be converted on the CPU where OpenGL is a
    // software rasterizer (default yes; tests of the shaders turn it off).
    // Takes effect from the next picture uploaded.
    static void SetCpuConversion(bool allowed);

private:
    bool MakeCurrent();
    bool Create();
    bool BuildProgram(int index);
    void EnsureTextures(int width, int height, int shiftX, int shiftY, int bytes);
    void UploadLuma(const AVFrame* frame, int bits);
    void UploadChroma(const AVFrame* frame, int bits);
    bool EnsureTarget(QSize size);
    void DeleteObjects();

    std::unique_ptr<QOpenGLContext> m_context;
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLShaderProgram> m_programs[2];   // SDR, HDR; built when first needed
    bool m_programFailed[2] = {false, false};
    bool m_failed = false;   // no context: nothing is drawn
    bool m_redTextures = false;
    bool m_allow16 = false;
    bool m_unpackRowLength = false;
    bool m_readBgra = false;
    bool m_softwareGl = false;   // the context's renderer runs on the CPU
    bool m_onCpu = false;        // the picture is drawn by m_scaler
    CYuvScaler m_scaler;

    GLuint m_textures[2] = {0, 0};   // Y; U and V
    int m_texW[2] = {0, 0};
    int m_texH[2] = {0, 0};
    int m_texBytes = 0;   // per sample
    std::vector<unsigned char> m_scratch;   // interleaved chroma, or luma brought to 8 bits

    GLuint m_fbo = 0;
    GLuint m_target = 0;
    QSize m_targetSize;

    bool m_havePicture = false;
    Kind m_kind;
    YuvColour m_colour{};
};
