#include "animationreader.h"

#include "log.h"
#include "pictureorientation.h"
#include "pngdatawatch.h"
#include "screenimage.h"
#include "skippingdevice.h"

#include <QFile>
#include <QImageReader>
#include <QtMath>

namespace {
// Steps of a tenth a side at most taken to fit the frames kept beside a
// frame's read.
constexpr int kMaxShrinks = 64;
}   // namespace

int CAnimationReader::FramesToRead(qint64 canvasPixels, int count) {
    const qint64 byWork = canvasPixels > 0 ? kMaxWorkPixels / canvasPixels : 1;
    return int(qBound<qint64>(1, qMin<qint64>(qMax(count, 1), qMin<qint64>(kMaxFrames, byWork)), kMaxFrames));
}

QSize CAnimationReader::KeptSize(const QSize& size, int frames) {
    const qint64 pixels = qint64(size.width()) * size.height() * qMax(frames, 1);
    if (pixels <= kMaxKeptPixels)
        return size;
    const double f = qSqrt(double(kMaxKeptPixels) / double(pixels));
    return QSize(qMax(1, int(size.width() * f)), qMax(1, int(size.height() * f)));
}

namespace {

// Whether the read was given up by its caller.
bool Cancelled(const std::atomic<bool>* cancel) {
    return cancel && cancel->load();
}

// No frames, and why (logged; as a note when the read was given up).
CAnimationReader::Animation& Failed(CAnimationReader::Animation& out, const QString& why,
                                    const std::atomic<bool>* cancel) {
    out.frames.clear();
    out.delays.clear();
    out.why = Cancelled(cancel) ? CPictureReader::GivenUp() : why;
    LogManager::GetInstance()->Msg(Cancelled(cancel) ? 2 : 3, "%s", out.why.toUtf8().constData());
    return out;
}

}   // namespace

CAnimationReader::Animation CAnimationReader::Read(QIODevice* device, const std::atomic<bool>* cancel) {
    Animation out;
    CPictureReader::Plan plan = CPictureReader::PlanRead(device);
    if (plan.Refused())
        return Failed(out, plan.refusal, cancel);
    CPngDataWatch watch(device, plan);
    // The decoder is given the picture without its metadata.
    CSkippingDevice view(watch.Device(), plan.skipped);
    QImageReader reader(&view);
    reader.setDecideFormatFromContent(true);
    // The frames the plan read, each bounded by the largest of them (an
    // icon's images differ; a GIF's frames are its canvas).
    int count = reader.imageCount();
    if (plan.images > 0)
        count = qMin(count, plan.images);
    // What the decoder walks for each frame: its canvas, or a frame larger.
    const QSize frame = plan.largest;
    qint64 walked = qint64(frame.width()) * frame.height();
    for (const PictureHeader::Still& image : plan.reads)
        walked = qMax(walked, image.framePixels);
    const int frames = FramesToRead(walked, count);
    if (frames < count) {
        LogManager::GetInstance()->Msg(3, "animation of %d frames of %d x %d pixels: its first %d are played", count,
                                       frame.width(), frame.height(), frames);
    }
    plan.read = KeptSize(plan.read, frames);
    // One frame's read at that size (scaled from the whole canvas or page
    // it decodes), beside the frames kept: kept smaller where that does
    // not fit.
    for (int smaller = 0; smaller < kMaxShrinks; ++smaller) {
        out.bytes = CPictureReader::ReadBytes(plan, plan.read) +
                    qint64(plan.read.width()) * plan.read.height() * 4 * frames;
        if (out.bytes <= kMaxBytes || plan.read == QSize(1, 1))
            break;
        plan.read = QSize(qMax(1, plan.read.width() * 9 / 10), qMax(1, plan.read.height() * 9 / 10));
    }
    if (out.bytes > kMaxBytes) {
        return Failed(out,
                      QStringLiteral("animation of %1 x %2 pixels refused: its frames need %3 MiB to decode")
                          .arg(plan.full.width())
                          .arg(plan.full.height())
                          .arg(out.bytes >> 20),
                      cancel);
    }
    CPictureReader::Prepare(reader, plan);
    out.size = plan.size;
    for (int i = 0; i < frames && !watch.Found(); ++i) {
        if (cancel && cancel->load())
            break;
        QImage image;
        if (!reader.read(&image))
            break;
        if (!CPictureReader::WithinPlan(image, plan)) {
            // Something the plan did not foresee: none of it is kept.
            return Failed(out,
                          QStringLiteral("animation frame %1 decoded at %2 x %3, larger than the %4 x %5 planned: "
                                         "dropped")
                              .arg(i)
                              .arg(image.width())
                              .arg(image.height())
                              .arg(plan.read.width())
                              .arg(plan.read.height()),
                          cancel);
        }
        const int delay = reader.nextImageDelay();
        out.frames << ScreenImage::Ready(PictureOrientation::Apply(std::move(image), plan.orientation));
        out.delays << (delay < kShortDelayMs ? kDefaultDelayMs : delay);
    }
    out.loops = reader.loopCount();
    const QString past = watch.Finish();
    if (!past.isEmpty())
        return Failed(out, past, cancel);
    if (out.frames.isEmpty() || Cancelled(cancel))
        return Failed(out, QStringLiteral("animation does not decode: %1").arg(reader.errorString()), cancel);
    return out;
}

CAnimationReader::Animation CAnimationReader::Read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Animation out;
        out.why = QStringLiteral("animation file cannot be read: %1").arg(file.errorString());
        return out;
    }
    return Read(&file);
}
