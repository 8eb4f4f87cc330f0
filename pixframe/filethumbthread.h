// The photo viewer's image fetch thread, one per list the host sends. It
// keeps a copy of the data center's folder and the record of the picture
// the window shows, and in a loop makes sure that this picture is in the
// disk cache in the wanted rendition, then the one after it, the one after
// that and the one before it (CThumbFetcher). Pictures reach the window
// only as cache files; the thread reports by three signals, queued to the
// window: setImage (the list's first picture is cached), setIndex (the
// current picture's place in the folder copy, emitted by UpdateNode on the
// caller's thread) and forbiddenImage (the content check rejected one).
// Each carries the id of the thread's list, so that the window can tell
// reports that were already queued when the list was replaced.
//
// The window calls the setters on the GUI thread while run() works; one
// mutex guards the record and the folder copy, never held across a
// request, a file operation, a pause or a signal. Quit() asks the thread
// to stop: its pauses end, a request in flight is abandoned
// (requestInterruption), its signals no longer reach the window and, once
// Quit() has returned, it stores nothing more in the cache. Stop()
// also waits, bounded, for run() to end: the window stops a thread before
// it cleans the cache the thread writes.
//
// A picture that fails is retried: the current one after kFailPauseMs, a
// neighbour only after kNeighbourRetryMs, each doubling with every failure
// in a row up to kMaxNeighbourRetryMs (a picture turned to is tried at
// once, its pauses from the first again; a pause ends when the user moves
// to another picture; the window's first place, on the picture the thread
// started on, is no turn). A download that came whole but is no picture (no
// format the viewer reads, or headers that name no size: damaged in
// transit, or no picture at all) is fetched once more, and, no picture
// again, stored as it came, so that the window decides it, refused: it is
// not fetched again for this list. A failed download (an HTTP error, a
// body cut short of its length, a time-out) is only retried. A picture
// without a proper hash has no address: it is never asked for, and said
// so once per list.
#pragma once

#include "basethread.h"
#include "dirnode.h"
#include "thumbfetcher.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWaitCondition>
#include <atomic>

class CFileThumbThread : public CBaseThread {
    Q_OBJECT

public:
    static constexpr int kIdleMs = 1000;      // nothing to fetch
    static constexpr int kFailPauseMs = 3000; // after a failed fetch of the current picture
    static constexpr int kPreMs = 100;        // before the prefetch
    static constexpr int kPostMs = 50;        // after it
    static constexpr int kStopWaitMs = 5000;  // Stop()'s bound
    static constexpr int kNeighbourRetryMs = 5000;
    static constexpr int kMaxNeighbourRetryMs = 300000;

    // How long a neighbour, and the current picture, that failed
    // `failures` times in a row waits before it is tried again.
    static int NeighbourRetryMs(int failures);
    static int CurrentRetryMs(int failures);

    // Signals go to `window`'s slots OnSetImage(QString,QString,int,int),
    // OnSetIndex(int,int) and OnForbiddenImage(QString,int,QString,int),
    // each with `listId`. Reads the cache root of the user logged in now.
    explicit CFileThumbThread(QObject* window, int listId = 0);
    // The same with a cache and signer of the caller's (tests).
    CFileThumbThread(QObject* window, const CThumbCache& cache, const CThumbSigner& signer, int listId = 0);
    // Stops the thread and waits for it (the window deletes only threads
    // that have finished).
    ~CFileThumbThread() override;

    // The picture to fetch first; `notify`: announce it with setImage.
    void SetCurrent(QString id, QString name, QString hash, QString pickCode, qint64 size, bool notify);
    // The list's folder key; starts the thread.
    void SetNode(QString parent);
    // Makes the picture at `index` of the folder copy current.
    void SetViewPoisition(int index);
    // Asks for the current picture in another rendition.
    void SetShowMode(int mode);
    // Both at once (-1: as it is): the rendition, then the place, without
    // the picture of the place before ever being current in the new
    // rendition (the thread might fetch it meanwhile).
    void SetPlace(int index, int mode);
    // Brings the folder copy up to date (a further page: only its entries
    // copied), then emits setIndex(GetIndex()). When the current picture
    // left the folder, the one now at its place is current as a preview
    // (the original of a small file).
    void UpdateNode();
    // Index of the current picture in the folder copy; -1 when none.
    int GetIndex();
    // The rendition the window asks for: 0 preview, 1 original. A small
    // file is fetched as its original whatever is asked, but the next
    // picture is fetched as asked.
    int GetShowMode();
    // The rendition the current picture is fetched in.
    int CurrentMode();
    int ListId() const { return m_listId; }

    // One 100-entry page of folder `folderId`'s pictures that the
    // thumbnail host renders, from the service, into `dir`: 1 read, -1
    // failed or stopping. The window does not use it: the host sends the
    // folder's pictures.
    int LoadPage(QString folderId, int page, CDirNode& dir);

    // Stop request; does not wait.
    void Quit() override;
    // Quit(), then waits up to `ms` for run() to end; whether it has.
    bool Stop(int ms = kStopWaitMs);
    bool Stopping() const { return m_bStop.load(); }

    void run() override;

    // The fetcher's clock, for tests (seconds since the epoch).
    void SetClock(CThumbFetcher::Clock clock);

signals:
    void setImage(QString imgPath, QString name, int mode, int listId);
    void setIndex(int index, int listId);
    void forbiddenImage(QString imgPath, int msgCode, QString msg, int listId);

private:
    // The current picture and the rendition asked for.
    struct Current {
        ThumbJob job;
        bool valid() const { return !job.id.isEmpty(); }
    };

    void Connect();
    // The job of the child at `position` of the folder copy with mode
    // `mode`; false (job untouched) when there is none. Lock held.
    bool JobAt(int position, int mode, ThumbJob& job) const;
    // Makes the child at `position` the current picture in the rendition
    // asked for (raised for a small file), or the record empty when there
    // is none. Lock held.
    void TakeCurrent(int position);
    // Whether the child at `position` is the current picture in the
    // rendition asked for. Lock held.
    bool IsCurrent(int position) const;
    // One pass of the loop; false when the loop must end.
    bool Pass();
    // The current picture; whether it is now cached.
    bool GetCurThumb(const ThumbJob& job);
    void PreLoad(int position);
    // Waits `ms`, or until Quit() or another picture is made current than
    // at the start of the pass; false when the thread must stop.
    bool Pause(int ms);
    // Another picture is current: a pause ends. Lock held.
    void Moved();
    // The pause after `failures` failures in a row from `first`.
    static int RetryMs(int first, int failures);
    // Whether `job` has an address; a picture without one is logged once.
    bool Addressable(const ThumbJob& job);
    // The record of failed fetches, by picture and rendition (the thread's
    // own): whether a neighbour may be tried now, and the outcome of a try.
    static QString FailureKey(const ThumbJob& job, int mode);
    bool DueForRetry(const QString& key) const;
    // The outcome of a try (CThumbFetcher's result); a download that was
    // no picture is counted, and logged.
    void Tried(const QString& key, int result);
    // Whether a download of `key` that is no picture is stored as it came:
    // the one before it was no picture either.
    bool KeepNoPicture(const QString& key) const;

    QPointer<QObject> m_window;
    const int m_listId;
    CThumbGate m_gate;   // closed by Quit: nothing is stored afterwards
    CThumbFetcher m_fetcher;
    std::atomic<bool> m_bStop{false};

    QMutex m_dataMutex;   // guards everything below
    QString m_parent;
    CDirNode m_dirNode;
    quint64 m_dirStamp = 0;   // the data center's stamp of m_dirNode (0: none yet)
    Current m_current;
    int m_viewPosition = -1;
    int m_showMode = 0;
    bool m_bNotify = false;
    QString m_fetchedId;    // the current picture last cached: its id and rendition
    int m_fetchedMode = -1;

    std::atomic<quint64> m_moves{0};   // counts the pictures made current

    QMutex m_pauseMutex;
    QWaitCondition m_wake;

    // The thread's own (run() and what it calls).
    struct Failures {
        int count = 0;
        qint64 retryAtMs = 0;
        int noPicture = 0;   // downloads that were no picture
    };
    QHash<QString, Failures> m_failures;
    quint64 m_passMoves = 0;    // the moves at the start of this pass
    quint64 m_triedMove = 0;    // the current picture's move when it was last tried
    int m_currentFailures = 0;  // its failures in a row since it was made current
    QSet<QString> m_unaddressable;
    QElapsedTimer m_clock;
};
