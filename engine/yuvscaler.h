// Converts and scales a YUV picture to an RGB32 image on the CPU with
// libswscale (bilinear), with the stream's matrix and range. Where OpenGL
// itself runs on the CPU (a software rasterizer), this is several times
// cheaper than drawing the picture with it. Keeps a reference to the last
// picture given, so that it can be drawn again at another size. One thread
// at a time.
#pragma once

#include "yuvcolour.h"

#include <QImage>
#include <QSize>

struct AVFrame;
struct SwsContext;

class CYuvScaler {
public:
    CYuvScaler() = default;
    ~CYuvScaler();
    CYuvScaler(const CYuvScaler&) = delete;
    CYuvScaler& operator=(const CYuvScaler&) = delete;

    // References `frame` (planar YUV); false when out of memory.
    bool Set(const AVFrame* frame, YuvColour::Matrix matrix, bool fullRange);
    // Draws the picture stretched over `size` into `out` (RGB32); false
    // without a picture or when the conversion is not possible.
    bool Draw(QSize size, QImage& out);
    void Clear();

private:
    AVFrame* m_frame = nullptr;
    SwsContext* m_sws = nullptr;
    YuvColour::Matrix m_matrix = YuvColour::BT709;
    bool m_fullRange = false;
};
