/*
 * Runs the play-URL loop on its own thread and restarts it from the GUI thread. run serves either
 * the current song (ServeSong), or, once LoadUntranscoded has succeeded, the current file
 * (ServeFile, then RetryWatch and BatchPush), pausing between passes. All results and errors go to
 * the data center. SetNode, Quit, OnLoopEnded and Restart form the restart path: a stop flag and
 * an interruption end the old loop, and the queued finished signal starts the new one. Pause and
 * Wake share m_pauseMutex and m_woken.
 */
#include "fileurlthread.h"

#include "datacenter.h"
#include "filenode.h"
#include "log.h"
#include "playerror.h"
#include "requester.h"
#include "supervisionrecord.h"
#include "sync.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QTimer>

// Quit raises it; Restart lowers it again just before each start.
std::atomic<int> g_geturl_quit{0};

namespace {
const QString kNetworkError = QStringLiteral("网络异常");
const QString kTooLarge = QStringLiteral("文件大小超出转码限制，取消转码");

bool GlobalStop() {
    return g_geturl_quit.load() != 0;
}

bool TooLarge(int status) {
    return status == 125 || status == 126;
}

bool Transcoded(int status) {
    return status == 2 || status == 4 || status == 127;
}

struct TranscodeRecord {
    int count = 0;
    int time = 0;
    int priority = 0;
    int status = 0;
    int result = 0;
};

// The transcoding record of `sha1`; false (with a network error unless the
// thread is stopping) when the request failed.
bool QueryTranscode(const QString& sha1, TranscodeRecord& rec) {
    if (Requester::getInstance()->GetVideoTransCode(sha1, rec.count, rec.time, rec.priority, rec.status,
                                                    rec.result) == 0)
        return true;
    if (!GlobalStop())
        DataCenter::getInstance()->SetLastError(PLAY_ERROR_NETWORK, kNetworkError);
    return false;
}

// Stores the record; a video too large to transcode (and without a play
// parameter) is reported to the user.
void StoreTranscode(const QString& id, const TranscodeRecord& rec, const QString& param) {
    DataCenter* dc = DataCenter::getInstance();
    dc->SetTranscodeInfor(id, rec.count, rec.time, rec.priority, rec.status, rec.result);
    if (TooLarge(rec.status) && param.isEmpty())
        dc->SetLastError(PLAY_ERROR_TOO_LARGE, kTooLarge);
}

}   // namespace

CFileUrlThread::Options CFileUrlThread::Options::Video() {
    return Options();
}

CFileUrlThread::Options CFileUrlThread::Options::Music() {
    Options options;
    options.musicPlay = true;
    return options;
}

CFileUrlThread::CFileUrlThread(int passMs) : m_passMs(passMs) {
    // Delivered on the thread that owns this object (the GUI thread).
    connect(this, &QThread::finished, this, &CFileUrlThread::OnLoopEnded, Qt::QueuedConnection);
}

CFileUrlThread::~CFileUrlThread() {
    // Quit before wait: the loop sees the stop and any request gives up, so wait returns without
    // the thread being killed.
    Quit();
    wait();
}

qint64 CFileUrlThread::NowMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

bool CFileUrlThread::Stopping() const {
    return GlobalStop();
}

void CFileUrlThread::Quit() {
    {
        Sync lock(&m_pauseMutex);
        // Raised under the pause mutex, so a Pause that has just checked Stopping cannot miss this
        // wake-up before it starts waiting.
        g_geturl_quit.store(1);
        m_wake.wakeAll();
    }
    // A request in flight gives up at once (CRequestHttps).
    requestInterruption();
}

void CFileUrlThread::Pause() {
    Sync lock(&m_pauseMutex);
    QDeadlineTimer deadline(m_passMs);
    // The loop ends on a stop, on m_woken, or when wait returns false at the deadline; a wake-up
    // with none of these waits again until the same deadline.
    while (!Stopping() && !m_woken && m_wake.wait(&m_pauseMutex, deadline)) {
    }
    // Cleared after every pause, so one Wake ends at most one pause, and a Wake made while no
    // pause runs ends the next one at once.
    m_woken = false;
}

void CFileUrlThread::Wake() {
    Sync lock(&m_pauseMutex);
    m_woken = true;
    m_wake.wakeAll();
}

void CFileUrlThread::SetParent(const QString& parentId) {
    Sync lock(&m_parentMutex);
    m_parent = parentId;
}

QString CFileUrlThread::Parent() const {
    Sync lock(&m_parentMutex);
    return m_parent;
}

void CFileUrlThread::SetNode(QString parentId) {
    // Compared with the folder of a pending restart when there is one. With A running, two quick
    // SetNode(B) calls restart only once: the second returns here.
    if (parentId == (m_restartPending ? m_pendingParent : Parent()))
        return;
    DataCenter::getInstance()->SetPushAll(false);
    DataCenter::getInstance()->SetNoTransNum(0);
    m_pendingParent = parentId;
    Quit();
    // Requests end as soon as they see the stop; the loop is never killed,
    // so it cannot leave a data-center lock held. The GUI does not wait for
    // it: a loop still running restarts when it has ended.
    m_restartPending = true;
    if (isRunning()) {
        LogManager::GetInstance()->Msg(1, "restart after the old loop ends");
        return;
    }
    Restart();
}

void CFileUrlThread::OnLoopEnded() {
    if (isRunning())
        return;
    // A stale end restarts without a new folder only while no stop is raised; exchange clears the
    // flag so that it acts once.
    if (m_restartPending)
        Restart();
    else if (m_staleEnd.exchange(false) && !GlobalStop())
        start();   // for the song that is current now
}

void CFileUrlThread::Restart() {
    // Restart runs on the GUI thread only when the loop is not running, so resetting the loop's
    // own members here does not race with it.
    m_restartPending = false;
    m_staleEnd = false;
    SetParent(m_pendingParent);
    m_bLoaded = false;
    g_geturl_quit.store(0);
    m_lastPushIds.clear();
    m_pushTimes = 0;
    m_pushListRead = false;
    m_lastPushTry = 0;
    start();
}

void CFileUrlThread::run() {
    CBaseThread::run();
    QString lastId;
    qint64 lastTime = 0;
    if (m_options.musicPlay) {
        while (!Stopping()) {
            const QString id = DataCenter::getInstance()->GetCurrentId();
            if (!id.isEmpty())
                ServeSong(id, lastId, lastTime);
            // A request given up for another song ends this loop (the
            // interruption stays until the thread starts again).
            if (isInterruptionRequested()) {
                // An interruption with the stop flag raised comes from Quit and needs no restart;
                // without the flag it came from the stale-song check, and OnLoopEnded starts the
                // loop again.
                if (!Stopping())
                    m_staleEnd = true;
                break;
            }
            Pause();
        }
        LogManager::GetInstance()->Msg(1, "thread is exist!");
        return;
    }
    while (!Stopping() && LoadUntranscoded()) {
        const QString id = DataCenter::getInstance()->GetCurrentId();
        if (!id.isEmpty()) {
            ServeFile(id, lastId, lastTime);
            if (!Stopping())
                RetryWatch(id);
            if (!Stopping())
                BatchPush(id);
        }
        Pause();
    }
    LogManager::GetInstance()->Msg(1, "thread is exist!");
}

bool CFileUrlThread::LoadUntranscoded() {
    DataCenter* dc = DataCenter::getInstance();
    int retry = 0;
    // m_bLoaded stays true across passes, so the list is read once per start; Restart clears it.
    while (!m_bLoaded) {
        // After kListTries failures the folder is dropped; the cleared parent lets a later SetNode
        // for the same folder restart the loop.
        if (retry >= kListTries) {
            SetParent(QString());
            dc->SetLastError(PLAY_ERROR_PLAY_INFO, QString());
            return false;
        }
        int total = 0;
        QStringList list;
        if (Requester::getInstance()->GetNoTranscodedIds(dc->GetCurrentId(), total, list) == -1) {
            ++retry;
        } else {
            dc->SetNoTransNum(total);
            m_bLoaded = true;
        }
        if (Stopping())
            return false;
    }
    return true;
}

void CFileUrlThread::ServeFile(const QString& id, QString& lastId, qint64& lastTime) {
    DataCenter* dc = DataCenter::getInstance();
    QString param;
    qint64 urlTime = 0;
    dc->GetParam(id, param, urlTime);
    // Ages are counted in seconds: a parameter stored at 1000 s is cleared at 2801 s, since 1801
    // exceeds kParamLifeSecs.
    if (NowMs() / 1000 - urlTime > kParamLifeSecs) {
        if (!param.isEmpty())
            LogManager::GetInstance()->Msg(3, "----- play param is invalid");
        param.clear();
        dc->SetParam(id, QString());
    }
    if (!param.isEmpty())
        return;
    QString message;
    // A file that was also queried last goes through the throttled same-id path; any other file
    // gets the full first query.
    const bool haveQuery = id == lastId ? GetSameIdTranscodeInfor(id, lastTime, param, message)
                                        : GetDiffIdTranscodeInfor(id, param, message);
    // False means the 10 s gap has not yet passed; lastId and lastTime stay, so the gap keeps
    // counting from the last query that ran.
    if (!haveQuery)
        return;
    lastTime = NowMs();
    lastId = id;
    if (!param.isEmpty())
        dc->SetParam(id, param);
}

void CFileUrlThread::ServeSong(const QString& id, QString& lastId, qint64& lastTime) {
    DataCenter* dc = DataCenter::getInstance();
    QString param;
    // Only a song of the folder without its URL is asked for.
    if (dc->GetParam(id, param) == 0 || !param.isEmpty())
        return;
    if (id == lastId && NowMs() - lastTime < kSameIdGapMs)
        return;
    // Refused (or blocked without appeal) and not moved on from: asking
    // again would only be refused again. A request the network failed is
    // asked again.
    QString errorText, errorFile;
    const int error = dc->GetLastError(errorText, errorFile);
    if (error != PLAY_ERROR_NONE && error != PLAY_ERROR_FORBIDDEN && error != PLAY_ERROR_NETWORK && errorFile == id)
        return;
    QString message;
    {
        // Another song chosen meanwhile: this request is given up (the
        // requests stop when the thread is interrupted).
        QTimer stale;
        // The timer belongs to the loop's thread and is destroyed at the end of this block, so its
        // check can fire only while GetPlayParam runs.
        connect(&stale, &QTimer::timeout, &stale, [this, id] {
            if (DataCenter::getInstance()->GetCurrentId() != id && !isInterruptionRequested()) {
                LogManager::GetInstance()->Msg(1, "request for %s given up: another song chosen",
                                               id.toUtf8().constData());
                requestInterruption();
            }
        });
        stale.start(kStaleCheckMs);
        Requester::getInstance()->GetPlayParam(id, param, message);
    }
    // Stamped even when no URL came back, so a failed song waits kSameIdGapMs before its next try.
    lastTime = NowMs();
    lastId = id;
    if (param.isEmpty())
        return;
    // The URL may carry the service's signature: only its length is logged.
    LogManager::GetInstance()->Msg(0, "get param for %s: %d characters", id.toUtf8().constData(),
                                   static_cast<int>(param.size()));
    dc->SetParam(id, param);
    emit paramStored(id);
}

bool CFileUrlThread::PrepareQuery(const QString& id, QString& sha1, QString& pick) {
    DataCenter* dc = DataCenter::getInstance();
    // A known SHA-1 skips the detail request; the pick code is read from the data center either
    // way.
    dc->GetSha1(id, sha1);
    if (sha1.isEmpty()) {
        CFileNode node;
        node.SetId(id);
        if (Requester::getInstance()->GetDetailInfor(&node) <= 0) {
            if (!Stopping())
                dc->SetLastError(PLAY_ERROR_NETWORK, kNetworkError);
            return false;
        }
        // An answer without them keeps what the file already has.
        if (!node.GetPickCode().isEmpty())
            dc->SetPickCode(id, node.GetPickCode());
        if (!node.GetHash().isEmpty())
            dc->SetSha1(id, node.GetHash());
        sha1 = node.GetHash();
    }
    dc->GetPickCode(id, pick);
    if (Stopping())
        return false;
    // A blocked file ends the query here; an empty pick code skips the check and counts as not
    // blocked.
    return !HandleForbiddent(id, pick, sha1);
}

bool CFileUrlThread::GetDiffIdTranscodeInfor(QString id, QString& param, QString& message) {
    DataCenter* dc = DataCenter::getInstance();
    Requester* req = Requester::getInstance();
    QString sha1, pick;
    // True even on an early end: the caller counts any run as a query and stamps lastTime, which
    // throttles the next try.
    if (!PrepareQuery(id, sha1, pick) || Stopping())
        return true;

    if (!dc->IsWatchKnown(id))
        LookUpWatch(id, pick);
    if (Stopping())
        return true;

    req->GetPlayParam(id, param, message);
    if (Stopping())
        return true;

    TranscodeRecord rec;
    if (QueryTranscode(sha1, rec))
        StoreTranscode(id, rec, param);
    return true;
}

void CFileUrlThread::LookUpWatch(const QString& id, const QString& pick) {
    m_watchTryId = id;
    m_watchTryTime = NowMs();
    int seconds = -1;
    bool end = false;
    bool answered = false;
    if (Requester::getInstance()->GetWatchProcess(pick, seconds, end, &answered) == 0 && answered) {
        DataCenter::getInstance()->SetWatchTimeIfUnknown(id, seconds, end);
        return;
    }
    if (!Stopping())
        LogManager::GetInstance()->Msg(3, "watch position of %s not read: asked again", id.toUtf8().constData());
}

void CFileUrlThread::RetryWatch(const QString& id) {
    DataCenter* dc = DataCenter::getInstance();
    // A lookup of this file that failed at 10000 ms runs again on the first pass at or after 13000
    // ms; a different file is looked up at once.
    if (dc->IsWatchKnown(id) || (id == m_watchTryId && NowMs() - m_watchTryTime < kWatchRetryMs))
        return;
    QString pick;
    dc->GetPickCode(id, pick);
    if (pick.isEmpty())
        return;   // the file's query has not read its details yet
    LookUpWatch(id, pick);
}

bool CFileUrlThread::GetSameIdTranscodeInfor(QString id, qint64 lastTime, QString& param, QString& message) {
    // Within 10 s of the last query nothing runs; false tells ServeFile to keep its timestamps.
    if (NowMs() - lastTime < kSameIdGapMs)
        return false;
    DataCenter* dc = DataCenter::getInstance();
    QString sha1, pick;
    if (!PrepareQuery(id, sha1, pick) || Stopping())
        return true;

    QString recordId, lastMessage;
    TranscodeRecord stored;
    // Only one transcoding record is held, for recordId; a record of another file does not count
    // here.
    dc->GetTranscodeInfor(recordId, stored.count, stored.time, stored.priority, stored.status, stored.result);
    const int lastError = dc->GetLastError(lastMessage);
    // A failed or too-large transcode of this file is not asked about again: true returns without
    // any request.
    if (recordId == id && (lastError == PLAY_ERROR_TRANSCODE_FAILED || TooLarge(stored.status))) {
        LogManager::GetInstance()->Msg(1, "last transcode failed:%d", stored.status);
        return true;
    }

    TranscodeRecord rec;
    if (!QueryTranscode(sha1, rec))
        return true;
    if (Transcoded(rec.status))
        Requester::getInstance()->GetPlayParam(id, param, message);
    StoreTranscode(id, rec, param);
    return true;
}

bool CFileUrlThread::HandleForbiddent(QString id, QString pick, QString sha1) {
    if (pick.isEmpty())
        return false;
    int msgCode = 0;
    QString msg, appealIds, label;
    const bool forbidden = Requester::getInstance()->IsForbidden(pick, msgCode, msg, appealIds, label);
    DataCenter* dc = DataCenter::getInstance();
    // Any message becomes the last error first; the supervision cases below then replace it.
    if (!msg.isEmpty())
        dc->SetLastError(PLAY_ERROR_MESSAGE, msg);
    // Only these two codes, and only with a message, get the six-field record; code 2003 is the
    // one that SupervisionRecord::Appealable accepts.
    if ((msgCode == 2002 || msgCode == 2003) && !msg.isEmpty()) {
        // The content-supervision record the error display turns into an
        // appeal link.
        SupervisionRecord record;
        record.message = msg;
        record.code = msgCode;
        record.fileId = id;
        record.sha1 = sha1;
        record.appealIds = appealIds;
        record.label = label;
        dc->SetLastError(PLAY_ERROR_FORBIDDEN, record.Build());
    } else if (forbidden && msg.isEmpty()) {
        // Without a text the display still tells the user why nothing plays.
        dc->SetLastError(PLAY_ERROR_FORBIDDEN, QString());
    }
    // The result comes from IsForbidden alone: a message with code 2002 or 2003 sets the forbidden
    // error but does not stop the query.
    return forbidden;
}

void CFileUrlThread::BatchPush(const QString& id) {
    DataCenter* dc = DataCenter::getInstance();
    // Runs only while the folder has untranscoded videos and the user asked to push them all, and
    // only if no push and no list read has succeeded this start.
    if (dc->GetNoTransNum() <= 0 || !dc->GetPushAll() || m_pushTimes >= 1 || m_pushListRead)
        return;
    // One read of the list per start; a failed read is tried again later.
    const qint64 now = NowMs();
    // A failed read is tried again no sooner than kSameIdGapMs later; m_lastPushTry is 0 when no
    // read was tried this start.
    if (m_lastPushTry != 0 && now - m_lastPushTry < kSameIdGapMs)
        return;
    m_lastPushTry = now;
    int total = 0;
    QStringList list;
    if (Requester::getInstance()->GetNoTranscodedIds(id, total, list) != 0)
        return;
    m_pushListRead = true;
    QStringList willAddIds;
    for (const QString& each : list) {
        if (!m_lastPushIds.contains(each))
            willAddIds.append(each);
    }
    dc->SetNoTransNum(total);
    if (willAddIds.isEmpty())
        return;
    Requester::getInstance()->PushToTranscodeQueue(willAddIds);
    m_lastPushIds.append(willAddIds);
    ++m_pushTimes;
    LogManager::GetInstance()->Msg(3, "---- >>> push total:%d count:%d times:%d", total, willAddIds.size(),
                                   m_pushTimes);
}
