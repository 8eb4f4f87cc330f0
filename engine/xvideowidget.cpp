// XVideoWidget: the picture handed over, the size, painting and the repaint
// timer.
#include "xvideowidget.h"

#include "log.h"
#include "media.h"
#include "mediastate.h"
#include "sync.h"
#include "videorenderthread.h"

#include <QPainter>
#include <QThread>
#include <QTimerEvent>
#include <chrono>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

// Starts at 8, the value used while no picture has been measured.
float g_brightness = 8.0f;

namespace {
constexpr int kRepaintMs = 25;

// Formats whose samples use the full code range even when the frame does not mark it. This test
// and color_range together set fullRange.
bool FullRangeFormat(int format) {
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
           format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
}
}   // namespace

XVideoWidget::XVideoWidget(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted: the picture or black.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

XVideoWidget::~XVideoWidget() {
    av_frame_free(&m_frame);
}

// Prepares the widget for a new picture size. It drops any held picture and restarts the repaint
// timer so that only one runs. A zero or negative size leaves the previous state as it was.
void XVideoWidget::Init(int width, int height) {
    if (width <= 0 || height <= 0) {
        LogManager::GetInstance()->Msg(3, "[video]init failed: picture %d x %d", width, height);
        return;
    }
    Sync lock(&m_mutex);
    m_hdr = Media::GetInstance()->GetHdrFlag();
    if (m_hdr == 1)
        LogManager::GetInstance()->Msg(1, "[video]HDR picture");
    m_width = width;
    m_height = height;
    av_frame_free(&m_frame);
    m_haveData = false;
    m_dirty = false;
    // Set so that the next refused format is logged.
    m_lastRefused = -2;
    if (m_timerID)
        killTimer(m_timerID);
    m_timerID = startTimer(kRepaintMs, Qt::CoarseTimer);
}

void XVideoWidget::PrepareData(AVFrame* frame) {
    if (!frame)
        return;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    // Accepted: three components on three planes in Y, U, V order, not big-endian, at most 16 bits
    // deep, not RGB, palette, float or hardware, with every plane pointer present.
    const bool planarYuv = desc && desc->nb_components == 3 && (desc->flags & AV_PIX_FMT_FLAG_PLANAR) &&
                           !(desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_HWACCEL |
                                            AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_FLOAT)) &&
                           desc->comp[0].plane == 0 && desc->comp[1].plane == 1 && desc->comp[2].plane == 2 &&
                           desc->comp[0].depth <= 16 && frame->data[0] && frame->data[1] && frame->data[2];
    int width = 0, height = 0;
    {
        // The size is copied under the lock and checked again before storing, so the luma sum runs
        // without the lock.
        Sync lock(&m_mutex);
        width = m_width;
        height = m_height;
        if (width == 0 || height == 0)
            return;
        if (!planarYuv) {
            // Logs only when the refused format changes, so a run of unsupported frames is logged
            // once.
            if (m_lastRefused != frame->format)
                LogManager::GetInstance()->Msg(3, "[video]picture format %s not drawn", desc ? desc->name : "unknown");
            m_lastRefused = frame->format;
            return;
        }
    }
    // The widget width may also be the frame width rounded up to a multiple of 8. Example: a
    // 1278-wide frame fits a 1280 widget.
    const bool widthFits = frame->width == width || (frame->width + 7) / 8 * 8 == width;
    if (frame->height != height || !widthFits) {
        LogManager::GetInstance()->Msg(1, "[video]picture %d x %d skipped, widget holds %d x %d", frame->width,
                                       frame->height, width, height);
        return;
    }
    const int bits = desc->comp[0].depth;
    const float mean = MeanLuma(frame, width, height, bits);
    // A new reference shares the frame's buffers, and the caller keeps its own frame.
    AVFrame* ref = av_frame_alloc();
    if (!ref || av_frame_ref(ref, frame) < 0) {
        av_frame_free(&ref);
        LogManager::GetInstance()->Msg(3, "[video]picture not referenced: out of memory");
        return;
    }
    const bool full = frame->color_range == AVCOL_RANGE_JPEG || FullRangeFormat(frame->format);
    {
        Sync lock(&m_mutex);
        // An Init or CleanData between the two locks changed the size, so this picture belongs to
        // the old size.
        if (m_width != width || m_height != height) {   // re-initialised meanwhile
            av_frame_free(&ref);
            return;
        }
        // HDR applies when the session flag says so or the frame carries the PQ transfer or
        // BT.2020 primaries.
        const bool hdr =
            m_hdr == 1 || frame->color_trc == AVCOL_TRC_SMPTE2084 || frame->color_primaries == AVCOL_PRI_BT2020;
        m_kind.matrix = YuvColour::ChooseMatrix(frame->colorspace, m_height, hdr);
        m_kind.fullRange = full;
        m_kind.toneMap = hdr;
        m_kind.bits = bits;
        // Example: a mean luma of 60 gives a peak of 480, while a near-black picture with a mean
        // below 1 keeps 8.
        g_brightness = mean < 1.0f ? 8.0f : mean * 8.0f;
        // Replaces a picture still waiting for upload, so only the newest one is uploaded.
        av_frame_free(&m_frame);   // a picture never shown makes way
        m_frame = ref;
        // paintEvent reads this time back to measure the display latency.
        m_handedAt = SteadyMs();
        m_haveData = true;
        m_dirty = true;
    }
    // Called outside the lock. The update is queued to the GUI thread.
    PostUpdate();
}

float XVideoWidget::MeanLuma(const AVFrame* frame, int width, int height, int bits) {
    // Only the frame's own columns are summed. Example: a 1278-wide frame in a 1280 widget sums
    // 1278 samples per line.
    const int w = qMin(frame->width, width);
    if (w <= 0 || height <= 0)
        return 0.0f;
    uint64_t sum = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
        uint32_t row = 0;   // 16-bit samples of at most 8192 columns fit
        if (bits > 8) {
            const uint16_t* s16 = reinterpret_cast<const uint16_t*>(line);
            uint64_t wide = 0;
            for (int x = 0; x < w; ++x)
                wide += s16[x];
            // Deeper samples are summed in 64 bits and shifted to 8-bit codes per line. Example:
            // 10-bit lines drop 2 bits.
            sum += wide >> (bits - 8);
            continue;
        }
        for (int x = 0; x < w; ++x)
            row += line[x];
        sum += row;
    }
    // Divides by the number of samples summed, giving the mean in 8-bit codes from 0 to 255.
    return static_cast<float>(static_cast<double>(sum) / (static_cast<double>(w) * height));
}

// Clears the picture and size under the lock. The timer is stopped on the GUI thread, because a Qt
// timer can only be killed from the thread that started it.
void XVideoWidget::CleanData() {
    int timer = 0;
    {
        Sync lock(&m_mutex);
        m_width = m_height = 0;
        m_haveData = false;
        m_dirty = false;
        av_frame_free(&m_frame);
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
    // Kills the timer only while it is still the current one. An id of 0 means there is none.
    if (id != 0 && id == m_timerID) {
        killTimer(id);
        m_timerID = 0;
    }
}

void XVideoWidget::PostUpdate() {
    // The exchange lets one queued update stand for any number of pictures handed over before the
    // next paint. Render clears the flag.
    if (!m_updatePosted.exchange(true))
        QMetaObject::invokeMethod(this, "update", Qt::QueuedConnection);
}

// The size is in device pixels. Example: 800 x 450 at ratio 1.5 gives 1200 x 675.
QSize XVideoWidget::DeviceSize() const {
    const qreal ratio = devicePixelRatioF();
    return QSize(qRound(width() * ratio), qRound(height() * ratio));
}

// Takes the waiting picture out under the lock, then uploads and draws without it, so PrepareData
// is not held up by the drawing. The image is redrawn only after an upload or a size change.
bool XVideoWidget::Render() {
    // Cleared first, so a picture handed over during this render posts a new update.
    m_updatePosted = false;
    AVFrame* frame = nullptr;
    CYuvRenderer::Kind kind;
    float peak = 8.0f;
    bool have = false;
    qint64 handedAt = -1;
    {
        Sync lock(&m_mutex);
        have = m_haveData && m_width > 0 && m_height > 0;
        if (have && m_dirty) {
            frame = m_frame;
            m_frame = nullptr;
            m_dirty = false;
            handedAt = m_handedAt;
        }
        kind = m_kind;
        peak = g_brightness;
    }
    // With no picture the renderer forgets its state, and the caller paints black.
    if (!have) {
        m_renderer.Forget();
        m_imageCurrent = false;
        return false;
    }
    if (frame) {
        if (m_renderer.Upload(frame, kind)) {
            ++m_uploads;
            m_imageCurrent = false;
            // Only a successful upload records the hand-over time for the latency measure.
            m_uploadedHandedAt = handedAt;
        }
        av_frame_free(&frame);   // the textures hold the picture now
    }
    const QSize size = DeviceSize();
    // Reuses the kept image when nothing has changed, for example on a repaint for a widget over
    // the picture.
    if (m_imageCurrent && m_image.size() == size)
        return true;
    m_imageCurrent = m_renderer.Draw(size, peak, m_image);
    // The ratio lets drawImage map the device-sized image onto the widget's logical size.
    m_image.setDevicePixelRatio(devicePixelRatioF());
    return m_imageCurrent;
}

qint64 XVideoWidget::SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void XVideoWidget::paintEvent(QPaintEvent* event) {
    (void)event;
    QPainter painter(this);
    if (!Render()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.drawImage(QPointF(0, 0), m_image);
    // Only the first paint after an upload is measured.
    if (m_uploadedHandedAt >= 0) {
        const double sample = static_cast<double>(SteadyMs() - m_uploadedHandedAt);
        // A running average with weight 1/8. Example: from 16 ms, a 40 ms sample gives 16 + 24/8 =
        // 19 ms.
        m_latency += (sample - m_latency) / 8;
        m_uploadedHandedAt = -1;
        CVideoRenderThread::SetDisplayLatency(static_cast<int>(m_latency));
    }
}

QImage XVideoWidget::grabFramebuffer() {
    const bool drawn = Render();
    m_uploadedHandedAt = -1;   // not a paint on the screen
    if (drawn)
        return m_image;
    QImage black(DeviceSize(), QImage::Format_RGB32);
    black.fill(Qt::black);
    return black;
}

void XVideoWidget::timerEvent(QTimerEvent* event) {
    // Other timers are passed on to QWidget.
    if (event->timerId() != m_timerID) {
        QWidget::timerEvent(event);
        return;
    }
    // There are no timer repaints while not playing. A new picture still posts its own update
    // through PrepareData.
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
