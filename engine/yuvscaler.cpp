/*
 * Keeps a reference to the last frame given to Set and, on each Draw, converts and scales it to an
 * RGB32 QImage with libswscale. The scaling context is reused while the sizes and pixel format
 * stay the same. Set must come before Draw, and Clear drops the frame so that Draw returns false
 * until the next Set.
 */
#include "yuvscaler.h"

#include "log.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

CYuvScaler::~CYuvScaler() {
    Clear();
    sws_freeContext(m_sws);
}

void CYuvScaler::Clear() {
    av_frame_free(&m_frame);
}

// The AVFrame shell is allocated once and reused; if taking the reference fails, the shell is
// freed and no picture is left.
bool CYuvScaler::Set(const AVFrame* frame, YuvColour::Matrix matrix, bool fullRange) {
    if (!m_frame && !(m_frame = av_frame_alloc()))
        return false;
    av_frame_unref(m_frame);
    if (av_frame_ref(m_frame, frame) < 0) {
        Clear();
        return false;
    }
    m_matrix = matrix;
    m_fullRange = fullRange;
    return true;
}

bool CYuvScaler::Draw(QSize size, QImage& out) {
    if (!m_frame || size.isEmpty())
        return false;
    // sws_getCachedContext returns the same context when its parameters are unchanged; otherwise
    // it frees it and makes a new one.
    m_sws = sws_getCachedContext(m_sws, m_frame->width, m_frame->height, static_cast<AVPixelFormat>(m_frame->format),
                                 size.width(), size.height(), AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr,
                                 nullptr);
    if (!m_sws) {
        LogManager::GetInstance()->Msg(3, "[video]no conversion of %d x %d to %d x %d", m_frame->width,
                                       m_frame->height, size.width(), size.height());
        return false;
    }
    // The stream's matrix selects swscale's coefficient table, and the same table is passed for
    // both source and destination.
    const int space = m_matrix == YuvColour::BT601 ? SWS_CS_ITU601 : m_matrix == YuvColour::BT2020 ? SWS_CS_BT2020
                                                                                                  : SWS_CS_ITU709;
    const int* coefficients = sws_getCoefficients(space);
    // Range: the picture's; RGB is always full range. Brightness, contrast
    // and saturation stay neutral.
    sws_setColorspaceDetails(m_sws, coefficients, m_fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16, 1 << 16);
    if (out.size() != size || out.format() != QImage::Format_RGB32)
        out = QImage(size, QImage::Format_RGB32);
    uint8_t* dst[4] = {out.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {static_cast<int>(out.bytesPerLine()), 0, 0, 0};
    // Succeeds only when every output line is written, since sws_scale returns the height of the
    // output it produced.
    return sws_scale(m_sws, m_frame->data, m_frame->linesize, 0, m_frame->height, dst, dstStride) == size.height();
}
