/*
 * Runs picture loads on a pool of kThreads threads. Each load gets a ticket and its own cancel
 * flag, shared with the worker. Decode runs DecodeOnce until a read sees the file unchanged, or
 * refuses after kReadsOfAChangedFile reads. DecodeOnce reads the headers once and, from that one
 * plan, delivers an animation, one still, or a fitted still and then a full one. Deliverer drops
 * results of a cancelled load on the worker thread, and results of a stale ticket on the loader's
 * thread. Fit scales an already decoded image on the same pool under the current load's ticket.
 */
#include "pictureloader.h"

#include "cancellablefile.h"
#include "log.h"
#include "picturereader.h"
#include "screenimage.h"

#include <QRunnable>

namespace {

// An invalid or empty screen fits everything, so such a load decodes once, at full size.
bool Fits(const QSize& size, const QSize& screen) {
    return !screen.isValid() || screen.isEmpty() ||
           (size.width() <= screen.width() && size.height() <= screen.height());
}

// No picture for `path`, and why (logged; a picture no longer wanted as
// given up).
LoadedPicture Failed(const QString& path, const QString& why, const std::atomic<bool>& cancel) {
    LoadedPicture picture;
    picture.path = path;
    // A cancelled load reports GivenUp and logs at the lower level (2), so cancellations are not
    // logged as failures.
    picture.why = cancel.load() ? CPictureReader::GivenUp() : why;
    LogManager::GetInstance()->Msg(cancel.load() ? 2 : 3, "%s", picture.why.toUtf8().constData());
    return picture;
}

// The still picture on `file` (whose headers tell `headers`) read within
// `within` (an invalid size: as shown), shown at `plan`'s size.
LoadedPicture Still(const QString& path, const CPictureReader::Plan& headers, const CPictureReader::Plan& plan,
                    QIODevice* file, const QSize& within, const std::atomic<bool>& cancel) {
    LoadedPicture picture;
    picture.path = path;
    CPictureReader::Plan read;
    // `headers` is replanned within `within`; `read` receives that plan so its byte count can be
    // reported.
    QImage image = CPictureReader::Read(file, within, &picture.why, &read, &cancel, &headers);
    picture.planned = read.bytes;
    if (!image.isNull()) {
        // `size` is the full shown size from the unconstrained plan, even when the image was read
        // within the screen.
        picture.size = plan.size;
        picture.image = ScreenImage::Ready(std::move(image));
    }
    return picture;
}

}   // namespace

QString CPictureLoader::ChangedWhileRead() {
    return QStringLiteral("picture refused: its file changed while it was read, twice");
}

CPictureLoader::CPictureLoader(QObject* parent) : QObject(parent) {
    m_pool.setMaxThreadCount(kThreads);
}

// Cancelling first makes running decodes fail their reads and end early, so the wait is short; no
// decode outlives the pool.
CPictureLoader::~CPictureLoader() {
    Cancel();
    m_pool.waitForDone();
}

void CPictureLoader::Cancel() {
    // The flag is shared with the running decode, so setting it stops that decode. Dropping the
    // loader's reference leaves the worker its own copy, and the new ticket makes already-posted
    // results stale.
    if (m_cancel)
        m_cancel->store(true);
    m_cancel.reset();
    ++m_ticket;
}

std::function<void(LoadedPicture)> CPictureLoader::Deliverer(int ticket,
                                                             const std::shared_ptr<std::atomic<bool>>& cancel) {
    return [this, ticket, cancel](LoadedPicture result) {
        // Checked on the worker thread, so a cancelled load posts nothing.
        if (cancel->load())
            return;
        // Held in a shared_ptr so that the queued lambda can be copied without copying the
        // picture.
        auto picture = std::make_shared<LoadedPicture>(std::move(result));
        QMetaObject::invokeMethod(
            this,
            [this, ticket, picture] {
                // Checked again on the loader's thread, because Cancel or a new Load may run
                // between posting and delivery.
                if (ticket == m_ticket)
                    emit loaded(ticket, picture);
            },
            Qt::QueuedConnection);
    };
}

int CPictureLoader::Load(const QString& path, bool animation, const QSize& screen) {
    Cancel();
    // Each load has a fresh flag, so cancelling it never affects a later load.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    const std::shared_ptr<std::atomic<bool>> cancel = m_cancel;
    const std::function<void(LoadedPicture)> deliver = Deliverer(m_ticket, cancel);
    m_pool.start(QRunnable::create(
        [path, animation, screen, cancel, deliver] { Decode(path, animation, screen, cancel, deliver); }));
    return m_ticket;
}

void CPictureLoader::Fit(const QString& path, const QImage& image, const QSize& size) {
    // With no current load, or no pixels, there is nothing to fit.
    if (!m_cancel || image.isNull())
        return;
    const std::function<void(LoadedPicture)> deliver = Deliverer(m_ticket, m_cancel);
    m_pool.start(QRunnable::create([path, image, size, deliver] {
        LoadedPicture fitted;
        fitted.path = path;
        fitted.size = size;
        fitted.extra = true;
        fitted.image = ScreenImage::Ready(
            image.scaled(image.size().scaled(size, Qt::KeepAspectRatio), Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation));
        deliver(std::move(fitted));
    }));
}

bool CPictureLoader::DecodeOnce(const QString& path, bool animation, const QSize& screen,
                                const std::shared_ptr<std::atomic<bool>>& cancel,
                                const std::function<void(LoadedPicture)>& deliver) {
    // The file shares the load's cancel flag, so a cancelled load's reads fail.
    CCancellableFile file(path, cancel);
    if (!file.open(QIODevice::ReadOnly)) {
        deliver(Failed(path, QStringLiteral("picture file cannot be read: %1").arg(file.errorString()), *cancel));
        // A file that cannot be opened is final: true means no further read.
        return true;
    }
    // Each result is handed over only when the file read whole, as it was
    // opened.
    const auto whole = [&file] { return !file.Changed(); };
    if (animation) {
        LoadedPicture picture;
        picture.path = path;
        picture.animation = true;
        picture.frames = CAnimationReader::Read(&file, cancel.get());
        picture.planned = picture.frames.bytes;
        // With no frames decoded the size stays invalid, marking the animation as not decoded.
        picture.size = picture.frames.frames.isEmpty() ? QSize() : picture.frames.size;
        picture.why = picture.frames.why;
        if (!whole())
            return false;
        deliver(std::move(picture));
        return true;
    }
    // The file's headers are read once, for every read of it.
    const CPictureReader::Plan headers = CPictureReader::PlanHeaders(&file);
    const CPictureReader::Plan plan = CPictureReader::PlanWithin(headers, QSize());
    // The file changed while its headers were read: false reads it again from the start.
    if (file.Changed())
        return false;
    if (plan.Refused()) {
        deliver(Failed(path, plan.refusal, *cancel));
        return true;
    }
    // Fits the screen, or is not a format that decodes at a smaller scale (only a JPEG plan
    // scales): one full decode.
    if (Fits(plan.size, screen) || !plan.scales) {
        // A format that decodes whole: the window has a copy for the view
        // scaled from it afterwards (Fit).
        LoadedPicture picture = Still(path, headers, plan, &file, QSize(), *cancel);
        if (!whole())
            return false;
        deliver(std::move(picture));
        return true;
    }
    // Decoded at the size of the view first: on the screen sooner.
    LoadedPicture fitted = Still(path, headers, plan, &file, screen, *cancel);
    if (!whole())
        return false;
    const bool decoded = !fitted.image.isNull();
    deliver(std::move(fitted));
    // A failed fitted decode, or a cancelled load, ends here without the full decode.
    if (!decoded || cancel->load())
        return true;
    // Rewinds so the second read starts at the file's start, as the first did.
    file.seek(0);
    LoadedPicture full = Still(path, headers, plan, &file, QSize(), *cancel);
    full.extra = true;
    if (!whole())
        return false;
    if (!full.image.isNull())
        deliver(std::move(full));
    return true;
}

void CPictureLoader::Decode(const QString& path, bool animation, const QSize& screen,
                            const std::shared_ptr<std::atomic<bool>>& cancel,
                            const std::function<void(LoadedPicture)>& deliver) {
    // With kReadsOfAChangedFile at 2: read 1 fails, 1 < 2, so it logs and reads again; read 2
    // fails, 2 >= 2, so the file is refused.
    for (int read = 1; !DecodeOnce(path, animation, screen, cancel, deliver); ++read) {
        if (read >= kReadsOfAChangedFile) {
            deliver(Failed(path, ChangedWhileRead(), *cancel));
            return;
        }
        LogManager::GetInstance()->Msg(3, "picture file changed while it was read: read again");
    }
}
