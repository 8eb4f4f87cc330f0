/*
 * Decodes a picture with QImageReader while keeping its memory within a budget. PlanRead reads the
 * JPEG and GIF headers, restoring the device position, then lets QImageReader detect the format
 * and size. From these it chooses the full size, an output size capped at kMaxSide per side, and a
 * read size fitted into an optional bound, and it estimates the bytes. A JPEG goes through
 * PlanJpeg, which picks the largest libjpeg M/8 scale whose output plus coefficient memory fits
 * kBudgetBytes. Any other format is refused when its full-size decode exceeds the budget. PlanRead
 * leaves the device at offset 0, so Read can run a fresh reader configured by Prepare, while
 * BoundedSize only plans and restores the caller's position.
 */
#include "picturereader.h"

#include "log.h"
#include "pictureheader.h"

#include <QFile>
#include <QImageReader>
#include <QtMath>
#include <limits>

namespace {

// A floor; PlanRead raises it for pixel formats wider than 4 bytes.
constexpr qint64 kMinBytesPerPixel = 4;   // what a picture takes on the screen
constexpr int kJpegSteps = 8;             // libjpeg's scales: M/8

// Widened to 64 bits, so large sides multiply without int overflow.
qint64 Pixels(const QSize& size) {
    return qint64(size.width()) * size.height();
}

// What the header says, read before the reader looks at the device.
struct Header {
    bool jpeg = false;
    PictureHeader::Jpeg layout;
    QSize gifScreen;
};

// Both header readers run from the same saved position, which is then restored, so QImageReader
// later starts where the caller left the device.
Header Peek(QIODevice* device) {
    Header header;
    const qint64 at = device->pos();
    header.jpeg = PictureHeader::ReadJpeg(device, header.layout);
    header.gifScreen = PictureHeader::GifScreen(device);
    device->seek(at);
    return header;
}

// The scale QImageReader asks libjpeg for when reading `full` at `target`:
// M/8 with M the smallest that still gives at least the target.
int JpegStep(const QSize& full, const QSize& target) {
    // f is the smaller shrink ratio, and M = ceil(8/f) clamped to 1..8. Example: full 4000x3000
    // with target 1000x1000 gives ratios 4 and 3, so f = 3, 8/3 rounds up to M = 3, and the output
    // is 1500x1125, still at least the target.
    const double f = qMin(double(full.width()) / target.width(), double(full.height()) / target.height());
    return qBound(1, qCeil(kJpegSteps / f), kJpegSteps);
}

QSize JpegOutput(const QSize& full, int step) {
    // Rounds each side up: 4001 at step 3 is (12003 + 7) / 8 = 1501.
    return QSize(int((qint64(full.width()) * step + kJpegSteps - 1) / kJpegSteps),
                 int((qint64(full.height()) * step + kJpegSteps - 1) / kJpegSteps));
}

// A target that QImageReader reads at scale `step`/8 or below: a little
// under the exact scale, so that rounding never takes it to the next one.
QSize JpegTargetAtMost(const QSize& full, int step) {
    const auto side = [step](int length) {
        const qint64 exact = qint64(length) * step;
        // Floor of length*M/8, lowered by one when exact, so the target never sits exactly on a
        // scale boundary. Example: 4000 at step 2 gives 999, not 1000. Never below 1.
        qint64 t = exact / kJpegSteps;
        if (exact % kJpegSteps == 0 && t > 1)
            --t;
        return int(qMax<qint64>(1, t));
    };
    return QSize(side(full.width()), side(full.height()));
}

// The JPEG part of a plan: the decoded size within the budget.
void PlanJpeg(const PictureHeader::Jpeg& layout, CPictureReader::Plan& plan) {
    plan.scales = true;
    // Negative when the coefficients alone exceed the budget, and then no step fits.
    const qint64 room = CPictureReader::kBudgetBytes - layout.coefficientBytes;
    const QSize full = layout.size;
    // Starts from the scale the reader would choose and steps down; the first one that fits is the
    // largest possible.
    for (int step = JpegStep(full, plan.read); step >= 1; --step) {
        const qint64 bytes = Pixels(JpegOutput(full, step)) * kMinBytesPerPixel;
        if (bytes <= room) {
            // The read target changes only when a smaller scale was needed, and then to one that
            // maps onto that scale.
            if (step < JpegStep(full, plan.read))
                plan.read = JpegTargetAtMost(full, step);
            plan.bytes = layout.coefficientBytes + bytes;
            return;
        }
    }
    // Even 1/8 scale does not fit: size and read are cleared, which refuses the picture.
    plan.size = plan.read = QSize();
    plan.refusal = layout.multiScan
                       ? QStringLiteral("progressive JPEG of %1 x %2 pixels refused: it needs %3 MiB to decode")
                             .arg(full.width())
                             .arg(full.height())
                             .arg((layout.coefficientBytes + Pixels(JpegOutput(full, 1)) * 4) >> 20)
                       : QStringLiteral("JPEG of %1 x %2 pixels refused").arg(full.width()).arg(full.height());
}

}   // namespace

QSize CPictureReader::ReadSize(const QSize& size, qint64 maxPixels) {
    // With `maxPixels` at its most, only the side cap applies. Example: 100000x1 scales to 8192x0,
    // and expandedTo raises that to 8192x1.
    if (!size.isValid() || size.isEmpty() || Pixels(size) > maxPixels)
        return {};
    if (size.width() <= kMaxSide && size.height() <= kMaxSide)
        return size;
    QSize bounded = size.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio);
    return bounded.expandedTo(QSize(1, 1));
}

CPictureReader::Plan CPictureReader::PlanRead(QIODevice* device, const QSize& within) {
    Plan plan;
    // A null or closed device is refused before anything reads from it.
    if (!device || !device->isOpen()) {
        plan.refusal = QStringLiteral("no picture file");
        return plan;
    }
    // Runs before the QImageReader is built, and puts the device back where it was.
    const Header header = Peek(device);
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    QSize full = reader.size();
    qint64 bytesPerPixel = kMinBytesPerPixel;
    if (format == "jpeg") {
        // The own header is required because the plan needs its coefficient bytes and scan type;
        // the device is rewound before returning.
        if (!header.jpeg) {
            plan.refusal = QStringLiteral("JPEG whose header cannot be read refused");
            device->seek(0);
            return plan;
        }
        full = header.layout.size;
    } else if (format == "gif" && header.gifScreen.isValid()) {
        // Every frame is painted on the logical screen.
        full = header.gifScreen;
        // A zero side of the logical screen takes the reader's size for that side.
        if (full.width() == 0)
            full.setWidth(reader.size().width());
        if (full.height() == 0)
            full.setHeight(reader.size().height());
    } else {
        // A decoder that could not read its header may answer anything.
        const QImage::Format pixelFormat = reader.imageFormat();
        // The range check keeps toPixelFormat away from invalid values. Example: a 64-bit format
        // gives 8 bytes per pixel in place of the floor of 4.
        if (pixelFormat > QImage::Format_Invalid && pixelFormat < QImage::NImageFormats)
            bytesPerPixel = qMax<qint64>(bytesPerPixel, QImage::toPixelFormat(pixelFormat).bitsPerPixel() / 8);
    }
    // Rewinds to 0 rather than the starting position, so a new reader starts at the file's start;
    // BoundedSize restores the position itself.
    device->seek(0);
    if (!full.isValid() || full.isEmpty()) {
        plan.refusal = QStringLiteral("no picture size: %1").arg(reader.errorString());
        return plan;
    }
    plan.full = full;
    // No pixel limit here, only the side cap; the budget is checked further down.
    plan.size = ReadSize(full, std::numeric_limits<qint64>::max());
    plan.read = plan.size;
    // Only when a bound is given and the output overflows it: the read size is fitted inside the
    // bound and kept at least 1x1.
    if (within.isValid() && !within.isEmpty() &&
        (plan.size.width() > within.width() || plan.size.height() > within.height()))
        plan.read = plan.size.scaled(within, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // A JPEG is budgeted at its decode scale, not at full size.
    if (format == "jpeg") {
        PlanJpeg(header.layout, plan);
        return plan;
    }
    // Sides of up to 2^31 pixels (a PPM's, say) are compared, not multiplied.
    if (Pixels(full) > kBudgetBytes / bytesPerPixel) {
        plan.refusal = QStringLiteral("picture of %1 x %2 pixels refused: it needs %3 MiB to decode")
                           .arg(full.width())
                           .arg(full.height())
                           .arg(Pixels(full) / (qint64(1) << 20) * bytesPerPixel);
        plan.size = plan.read = QSize();
        return plan;
    }
    // Other formats decode at full size before scaling, so they are budgeted on the full pixels.
    plan.bytes = Pixels(full) * bytesPerPixel;
    return plan;
}

void CPictureReader::Prepare(QImageReader& reader, const Plan& plan) {
    reader.setDecideFormatFromContent(true);
    // A scaled size is set only when it differs from full, so an unscaled read stays unscaled.
    if (plan.read != plan.full)
        reader.setScaledSize(plan.read);
}

QImage CPictureReader::Read(QIODevice* device, const QSize& within, QString* why, Plan* planOut) {
    const Plan plan = PlanRead(device, within);
    // The plan is handed out even when refused.
    if (planOut)
        *planOut = plan;
    QString reason = plan.refusal;
    QImage image;
    if (!plan.Refused()) {
        // A fresh reader on the same device, which PlanRead left at offset 0.
        QImageReader reader(device);
        Prepare(reader, plan);
        if (!reader.read(&image))
            reason = QStringLiteral("picture does not decode: %1").arg(reader.errorString());
    }
    // Covers both a refusal, whose reason is the plan's, and a failed decode; either is logged at
    // level 3.
    if (image.isNull()) {
        LogManager::GetInstance()->Msg(3, "%s", reason.toUtf8().constData());
        if (why)
            *why = reason;
    }
    return image;
}

QImage CPictureReader::Read(const QString& path, QString* why) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString reason = QStringLiteral("picture file cannot be read: %1").arg(file.errorString());
        LogManager::GetInstance()->Msg(3, "%s", reason.toUtf8().constData());
        if (why)
            *why = reason;
        return QImage();
    }
    // No bound is given, so only the side cap and the budget limit the read.
    return Read(&file, QSize(), why);
}

QSize CPictureReader::BoundedSize(QImageReader& reader, QString* why) {
    QIODevice* device = reader.device();
    // A closed device is opened read-only and stays open.
    if (!device || (!device->isOpen() && !device->open(QIODevice::ReadOnly))) {
        if (why)
            *why = QStringLiteral("no picture file");
        return {};
    }
    // The reader's position is restored after planning, which rewinds to 0.
    const qint64 at = device->pos();
    const Plan plan = PlanRead(device);
    device->seek(at);
    if (plan.Refused() && why)
        *why = plan.refusal;
    // The output size, not the read size; a refusal clears it.
    return plan.size;
}
