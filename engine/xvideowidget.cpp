// XVideoWidget: the pictures in memory, the size and the repaint timer.
#include "xvideowidget.h"

#include "log.h"
#include "media.h"
#include "mediastate.h"
#include "sync.h"

#include <QThread>
#include <QTimerEvent>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

float g_brightness = 8.0f;

namespace {
constexpr int kRepaintMs = 25;

int CeilShift(int v, int shift) {
    return -((-v) >> shift);
}

bool FullRangeFormat(int format) {
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
           format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
}
}   // namespace

XVideoWidget::XVideoWidget(QWidget* parent) : QOpenGLWidget(parent) {
    setAutoFillBackground(true);
}

XVideoWidget::~XVideoWidget() {
    if (context()) {
        makeCurrent();
        DeleteTextures();
        doneCurrent();
    }
}

void XVideoWidget::Init(int width, int height) {
    if (width <= 0 || height <= 0) {
        LogManager::GetInstance()->Msg(3, "[video]init failed: picture %d x %d", width, height);
        return;
    }
    {
        Sync lock(&m_mutex);
        m_hdr = Media::GetInstance()->GetHdrFlag();
        m_frameHdr = m_hdr;
        if (m_hdr == 1)
            LogManager::GetInstance()->Msg(1, "[video]HDR picture");
        m_width = width;
        m_height = height;
        // 8-bit 4:2:0 to start with; another layout resizes them.
        m_bytes = 1;
        m_shiftX = m_shiftY = 1;
        m_frameWidth = width;
        datas[0].assign(static_cast<size_t>(width) * height, 0);
        datas[1].assign(static_cast<size_t>(CeilShift(width, 1)) * CeilShift(height, 1), 128);
        datas[2] = datas[1];
        m_haveData = false;
        m_dirty = false;
        m_lastRefused = -2;
        // Textures follow on the next paint, with the context current.
        if (m_timerID)
            killTimer(m_timerID);
        m_timerID = startTimer(kRepaintMs, Qt::CoarseTimer);
    }
}

void XVideoWidget::PrepareData(AVFrame* frame) {
    if (!frame)
        return;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    Sync lock(&m_mutex);
    if (datas[0].empty() || m_width == 0 || m_height == 0)
        return;
    const bool planarYuv = desc && desc->nb_components == 3 && (desc->flags & AV_PIX_FMT_FLAG_PLANAR) &&
                           !(desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_HWACCEL |
                                            AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_FLOAT)) &&
                           desc->comp[0].plane == 0 && desc->comp[1].plane == 1 && desc->comp[2].plane == 2 &&
                           desc->comp[0].depth <= 16;
    if (!planarYuv) {
        if (m_lastRefused != frame->format)
            LogManager::GetInstance()->Msg(3, "[video]picture format %s not drawn", desc ? desc->name : "unknown");
        m_lastRefused = frame->format;
        return;
    }
    const bool widthFits = frame->width == m_width || (frame->width + 7) / 8 * 8 == m_width;
    if (frame->height != m_height || !widthFits) {
        LogManager::GetInstance()->Msg(1, "[video]picture %d x %d skipped, widget holds %d x %d", frame->width,
                                       frame->height, m_width, m_height);
        return;
    }
    const int bits = desc->comp[0].depth;
    const bool keep16 = bits > 8 && m_allow16;
    CopyPlanes(frame, bits, desc->log2_chroma_w, desc->log2_chroma_h, keep16);
    MeasureBrightness(frame, bits);
    m_frameHdr = (m_hdr == 1 || frame->color_trc == AVCOL_TRC_SMPTE2084 || frame->color_primaries == AVCOL_PRI_BT2020)
                     ? 1
                     : 0;
    const bool full = frame->color_range == AVCOL_RANGE_JPEG || FullRangeFormat(frame->format);
    m_colour = YuvColour::Make(YuvColour::ChooseMatrix(frame->colorspace, m_height, m_frameHdr == 1), full,
                               keep16 ? bits : 8, keep16);
    m_haveData = true;
    m_dirty = true;
    PostUpdate();
}

void XVideoWidget::CopyPlanes(const AVFrame* frame, int bits, int shiftX, int shiftY, bool keep16) {
    const int inBytes = bits > 8 ? 2 : 1;
    const int outBytes = keep16 ? 2 : 1;
    m_bytes = outBytes;
    m_shiftX = shiftX;
    m_shiftY = shiftY;
    m_frameWidth = frame->width;
    for (int i = 0; i < 3; ++i) {
        const int sx = i == 0 ? 0 : shiftX, sy = i == 0 ? 0 : shiftY;
        const int planeW = CeilShift(m_width, sx), planeH = CeilShift(m_height, sy);
        const int srcW = qMin(CeilShift(frame->width, sx), planeW);
        const size_t lineBytes = static_cast<size_t>(planeW) * outBytes;
        datas[i].resize(lineBytes * planeH);
        const int linesize = frame->linesize[i];
        for (int y = 0; y < planeH; ++y) {
            const uint8_t* src = frame->data[i] + static_cast<ptrdiff_t>(y) * linesize;
            unsigned char* dst = datas[i].data() + lineBytes * y;
            if (inBytes == outBytes) {
                std::memcpy(dst, src, static_cast<size_t>(srcW) * outBytes);
            } else {   // deeper samples into 8-bit textures
                const uint16_t* s16 = reinterpret_cast<const uint16_t*>(src);
                for (int x = 0; x < srcW; ++x)
                    dst[x] = static_cast<unsigned char>(qMin(255, s16[x] >> (bits - 8)));
            }
            // Columns beyond the picture (width rounded up) repeat its edge.
            for (int x = srcW; x < planeW; ++x)
                std::memcpy(dst + static_cast<size_t>(x) * outBytes, dst + static_cast<size_t>(srcW - 1) * outBytes,
                            outBytes);
        }
    }
}

void XVideoWidget::MeasureBrightness(const AVFrame* frame, int bits) {
    const int w = qMin(frame->width, m_width);
    if (w <= 0 || m_height <= 0)
        return;
    uint64_t sum = 0;
    for (int y = 0; y < m_height; ++y) {
        const uint8_t* line = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
        if (bits > 8) {
            const uint16_t* s16 = reinterpret_cast<const uint16_t*>(line);
            uint64_t row = 0;
            for (int x = 0; x < w; ++x)
                row += s16[x];
            sum += row >> (bits - 8);
        } else {
            for (int x = 0; x < w; ++x)
                sum += line[x];
        }
    }
    const float mean = static_cast<float>(static_cast<double>(sum) / (static_cast<double>(w) * m_height));
    g_brightness = mean < 1.0f ? 8.0f : mean * 8.0f;
}

void XVideoWidget::CleanData() {
    int timer = 0;
    {
        Sync lock(&m_mutex);
        m_width = m_height = 0;
        m_haveData = false;
        m_dirty = false;
        for (std::vector<unsigned char>& plane : datas)
            std::vector<unsigned char>().swap(plane);
        timer = m_timerID;
    }
    // The timer belongs to the GUI thread; a later Init's timer is spared.
    if (QThread::currentThread() == thread()) {
        StopTimer(timer);
        update();
    } else {
        QMetaObject::invokeMethod(
            this,
            [this, timer] {
                StopTimer(timer);
                update();
            },
            Qt::QueuedConnection);
    }
}

void XVideoWidget::StopTimer(int id) {
    Sync lock(&m_mutex);
    if (id != 0 && id == m_timerID) {
        killTimer(id);
        m_timerID = 0;
    }
}

void XVideoWidget::PostUpdate() {
    if (!m_updatePosted.exchange(true))
        QMetaObject::invokeMethod(this, "update", Qt::QueuedConnection);
}

void XVideoWidget::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timerID) {
        QOpenGLWidget::timerEvent(event);
        return;
    }
    if (Media::GetInstance()->GetState() != MEDIA_STATE_PLAYING)
        return;
    bool waiting = false;
    {
        Sync lock(&m_mutex);
        waiting = m_dirty;
    }
    if (waiting)
        update();
}
