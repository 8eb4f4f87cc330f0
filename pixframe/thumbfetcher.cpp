/*
 * Implements the gate and the fetcher. Fetch checks for a stop and a valid cache, signs the
 * address, and consults the cache. It then runs the content check, downloads, drops slow or late
 * downloads, and stores through the gate. Every cache write goes through Store. With a gate, the
 * write runs under the gate's mutex, so Close cannot finish while a write is in progress. The
 * clock is injectable through SetClock.
 */
#include "thumbfetcher.h"

#include "datacenter.h"
#include "log.h"
#include "requester.h"
#include "requesthttps.h"
#include "supervisionrecord.h"

#include <QDateTime>
#include <QThread>

void CThumbGate::Close() {
    // Takes the same mutex as Store, so it waits until any store in progress has returned.
    QMutexLocker lock(&m_mutex);
    m_closed = true;
}

bool CThumbGate::IsOpen() {
    QMutexLocker lock(&m_mutex);
    return !m_closed;
}

bool CThumbGate::Store(const std::function<bool()>& store) {
    QMutexLocker lock(&m_mutex);
    // `store` runs while the mutex is held; on a closed gate it never runs and the result is
    // false.
    return !m_closed && store();
}

bool CThumbFetcher::Store(const std::function<bool()>& store) const {
    // Without a gate, the store runs directly.
    return m_gate ? m_gate->Store(store) : store();
}

CThumbFetcher::CThumbFetcher(const CThumbCache& cache, const CThumbSigner& signer)
    : m_cache(cache), m_signer(signer), m_clock([] { return QDateTime::currentSecsSinceEpoch(); }) {}

bool CThumbFetcher::Stopping() const {
    return QThread::currentThread()->isInterruptionRequested() || (m_gate && !m_gate->IsOpen());
}

int CThumbFetcher::Fetch(const ThumbJob& job, int& mode, bool keepNoPicture) const {
    // Set before any return, so the caller sees it even on an early failure.
    mode = job.mode;
    if (Stopping() || !m_cache.IsValid())
        return kFailed;
    // Signed for this attempt: a retry never carries an expired address.
    const QString url = m_signer.Sign(job.hash, job.size, mode, m_clock());
    if (url.isEmpty())
        return kFailed;
    qint64 size = 0;
    // Any cached rendition counts as done, including the zero-length rejection mark; the size
    // found is not used.
    if (m_cache.IsExsit(job.id, mode, size))
        return kDone;

    int code = 0;
    QString msg;
    if (Rejects(job, code, msg)) {
        HandleForbidden(job, mode, code, msg);
        // A rejection is counted as done, so the job is not retried.
        return kDone;
    }

    const qint64 started = m_clock();
    QByteArray data;
    if (!Download(url, data))
        return kFailed;
    // Elapsed time is measured from just before the download. Example: with a 600-second limit, a
    // download taking 601 seconds is failed.
    if (m_clock() - started > kMaxFetchSecs) {
        LogManager::GetInstance()->Msg(3, "picture dropped: its download took longer than %lld s",
                                       static_cast<long long>(kMaxFetchSecs));
        return kFailed;
    }
    // A retired list leaves nothing behind in a cache that is about to be
    // cleaned or already belongs to the next list.
    if (Stopping())
        return kFailed;
    // Stays NotWritten when the gate is closed, which maps to kFailed.
    CThumbCache::Saved saved = CThumbCache::Saved::NotWritten;
    Store([&] {
        saved = m_cache.Save(data, job.id, mode, keepNoPicture);
        return saved == CThumbCache::Saved::Stored;
    });
    return saved == CThumbCache::Saved::Stored ? kDone : saved == CThumbCache::Saved::NoPicture ? kNoPicture : kFailed;
}

bool CThumbFetcher::Rejects(const ThumbJob& job, int& code, QString& msg) {
    QString appealIds, label;
    if (!Requester::getInstance()->IsForbidden(job.pickCode, code, msg, appealIds, label))
        return false;
    // The appeal code gets the full record, with file id, hash, appeal ids and label; other codes
    // keep only the message.
    if (code == SupervisionRecord::kAppealCode) {
        SupervisionRecord record;
        record.message = msg;
        record.code = code;
        record.fileId = job.id;
        record.sha1 = job.hash;
        record.appealIds = appealIds;
        record.label = label;
        msg = record.Build();
    } else {
        msg = SupervisionRecord::PlainMessage(msg);   // the tip reads it as a record
    }
    return true;
}

void CThumbFetcher::HandleForbidden(const ThumbJob& job, int mode, int code, const QString& msg) const {
    Store([&] {
        qint64 size = 0;
        // A zero-length mark already present is kept; otherwise an empty file is created.
        return (m_cache.IsExsit(job.id, mode, size) && size == 0) || m_cache.CreateEmptyPix(job.id, mode);
    });
    // Checked after the store, so a gate closed meanwhile suppresses the report.
    if (m_rejected && (!m_gate || m_gate->IsOpen()))
        m_rejected(job.id, code, msg);
}

bool CThumbFetcher::Download(const QString& url, QByteArray& data) {
    CLoginInfor login;
    DataCenter::getInstance()->GetLoginInfor(login);
    CRequestHttps request(Requester::GetOptions().request.ForPicture());
    // A result of 0 means success; the login cookie goes with the request.
    if (request.SendRequest(url, CRequestHttps::METHOD_GET, login.m_cookie, QByteArray(), data) == 0)
        return true;
    LogManager::GetInstance()->Msg(1, "GetThumb failed, outstream is %d bytes", data.size());
    return false;
}
