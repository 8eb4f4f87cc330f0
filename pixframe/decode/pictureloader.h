// Decodes the pictures the window shows off the GUI thread, within the
// decode budget (CPictureReader, CAnimationReader). A still picture larger
// than the view comes twice. A JPEG comes first at the size of the view
// (decoded at that size, which takes a fraction of its full decode), then
// at its full size (as shown), for zooming in. Other formats decode whole
// only: the picture comes whole, and a copy scaled to the view (smoother
// and cheaper to paint than the whole) is made on request (Fit), from the
// pixels the window already holds. An animation comes once,
// all its frames read. A result is handed over whole, never shared with
// the decoder: the window takes its pixels over without copying them. Each
// load has a ticket; a new load cancels the one before (its reads fail, so
// its decoder ends early) and nothing of a cancelled load is delivered. At
// most kThreads pictures decode at once, so a new picture never waits for
// more than one cancelled decode. A file that another program changes
// while it is read (a read comes short of the length it was opened with:
// CCancellableFile) is read again, from its name, once: what was read of
// it is dropped, and when it changes again it is refused. The loader lives
// on the GUI thread; its destructor cancels and waits.
#pragma once

#include "animationreader.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>

struct LoadedPicture {
    QString path;
    QSize size;            // as shown (an invalid size: refused or not decoded)
    QImage image;          // the still picture, at most `size`
    bool extra = false;    // another copy of the picture delivered before
    bool animation = false;
    CAnimationReader::Animation frames;
    qint64 planned = 0;    // what its decode was planned to hold at most
    QString why;           // why there is no picture
};

class CPictureLoader : public QObject {
    Q_OBJECT

public:
    static constexpr int kThreads = 2;
    // The reads of a file that changes while it is read, the first included.
    static constexpr int kReadsOfAChangedFile = 2;
    // Why a file that changed at each read has no picture.
    static QString ChangedWhileRead();

    explicit CPictureLoader(QObject* parent = nullptr);
    ~CPictureLoader() override;

    // Starts decoding `path`: its frames when `animation`, else the still
    // picture, first fitted into `screen` (device pixels; an invalid size:
    // the full size only) when it is larger. Cancels the load before. The
    // load's ticket.
    int Load(const QString& path, bool animation, const QSize& screen);
    // A copy of `image` (the current load's picture, its pixels shared,
    // only read) scaled into `size`, delivered as another copy of it.
    void Fit(const QString& path, const QImage& image, const QSize& size);
    // Cancels the current load: nothing more is delivered for it.
    void Cancel();
    int Ticket() const { return m_ticket; }

    // The work of one load, on the calling thread: hands each result to
    // `deliver` (also for tests and the benchmark).
    static void Decode(const QString& path, bool animation, const QSize& screen,
                       const std::shared_ptr<std::atomic<bool>>& cancel,
                       const std::function<void(LoadedPicture)>& deliver);

signals:
    // A result of load `ticket`, the current one; the receiver may take its
    // pictures over.
    void loaded(int ticket, std::shared_ptr<LoadedPicture> picture);

private:
    // One read of `path` (Decode); false, with nothing handed over since
    // the file changed, when the file changed while it was read.
    static bool DecodeOnce(const QString& path, bool animation, const QSize& screen,
                           const std::shared_ptr<std::atomic<bool>>& cancel,
                           const std::function<void(LoadedPicture)>& deliver);
    // Hands the results of load `ticket` to the GUI thread, unless it is
    // cancelled.
    std::function<void(LoadedPicture)> Deliverer(int ticket, const std::shared_ptr<std::atomic<bool>>& cancel);

    QThreadPool m_pool;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    int m_ticket = 0;
};
