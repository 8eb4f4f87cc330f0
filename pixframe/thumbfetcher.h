// One picture into the disk cache: the cache is asked first, then the
// service's content check, and only then the picture is downloaded from a
// freshly signed address of the thumbnail host and stored. A rejected
// picture leaves the zero-length mark in the cache instead. Runs on the
// fetch thread; every request ends at the configured time-out or when the
// thread is asked to stop (QThread::requestInterruption).
#pragma once

#include "thumbcache.h"
#include "thumbsigner.h"

#include <QMutex>
#include <QString>
#include <functional>

// What the fetch of one list may still store: open until the list is
// retired. Close() waits for a store in progress, so that nothing lands in
// the cache once it has returned.
class CThumbGate {
public:
    void Close();
    bool IsOpen();
    // Runs `store` unless the gate is closed; its result, or false.
    bool Store(const std::function<bool()>& store);

private:
    QMutex m_mutex;
    bool m_closed = false;
};

// The picture to fetch and the rendition wanted.
struct ThumbJob {
    QString id;
    QString name;
    QString hash;
    QString pickCode;
    qint64 size = 0;
    int mode = 0;   // 0 preview, 1 original; raised to 1 for a small file
};

class CThumbFetcher {
public:
    static constexpr int kDone = 1;
    static constexpr int kFailed = -1;
    // The download came whole but is no picture (by its headers: no format
    // the viewer reads, or headers that name no size): damaged in transit,
    // or no picture at all.
    static constexpr int kNoPicture = -2;
    // A download that took longer than this is dropped.
    static constexpr qint64 kMaxFetchSecs = 600;

    // Rejections are reported as (file id, the service's code, the message;
    // for code 2003 the whole content-supervision record, for the others the
    // message alone as a record holds it: SupervisionRecord).
    using Rejected = std::function<void(const QString& id, int code, const QString& msg)>;
    using Clock = std::function<qint64()>;   // seconds since the epoch

    CThumbFetcher(const CThumbCache& cache, const CThumbSigner& signer);
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    void OnRejected(Rejected rejected) { m_rejected = std::move(rejected); }
    // Stores go through `gate` (not owned) from now on.
    void SetGate(CThumbGate* gate) { m_gate = gate; }

    // kDone when the rendition is in the cache (found, stored or marked
    // rejected), kNoPicture when the download is no picture (stored all
    // the same with `keepNoPicture`: kDone, so that the window decides it,
    // refused), kFailed otherwise: no address (no proper hash), no cache, a
    // stop request, a failed (an HTTP error, a body cut short of its
    // length, a time-out) or too slow download, or a cache that cannot be
    // written. `mode` gets the rendition fetched (the job's, possibly
    // raised).
    int Fetch(const ThumbJob& job, int& mode, bool keepNoPicture = false) const;

    // The rejection of `job`'s rendition `mode`: the zero-length mark
    // replaces any file, then the report; neither once the gate is closed.
    void HandleForbidden(const ThumbJob& job, int mode, int code, const QString& msg) const;

    const CThumbCache& Cache() const { return m_cache; }

private:
    // The thread is told to stop or the list is retired.
    bool Stopping() const;
    // The content check; true (with the report's code and message) when
    // the service rejects the picture (the photo build of the client
    // rejects every code but 0).
    static bool Rejects(const ThumbJob& job, int& code, QString& msg);
    // GET of `url` with the login; the body, or false.
    static bool Download(const QString& url, QByteArray& data);

    // Runs `store` through the gate, when there is one.
    bool Store(const std::function<bool()>& store) const;

    CThumbCache m_cache;
    CThumbSigner m_signer;
    CThumbGate* m_gate = nullptr;
    Clock m_clock;
    Rejected m_rejected;
};
