#include "filethumbthread.h"

#include "datacenter.h"
#include "filenode.h"
#include "log.h"
#include "requester.h"
#include "sync.h"

#include <QDeadlineTimer>

CFileThumbThread::CFileThumbThread(QObject* window, int listId)
    : CFileThumbThread(window, CThumbCache::ForCurrentUser(), CThumbSigner(), listId) {}

CFileThumbThread::CFileThumbThread(QObject* window, const CThumbCache& cache, const CThumbSigner& signer,
                                   int listId)
    : m_window(window), m_listId(listId), m_fetcher(cache, signer) {
    m_fetcher.SetGate(&m_gate);
    m_fetcher.OnRejected([this](const QString& id, int code, const QString& msg) {
        emit forbiddenImage(id, code, msg, m_listId);
    });
    Connect();
    moveToThread(this);
}

CFileThumbThread::~CFileThumbThread() {
    Quit();
    wait();
}

void CFileThumbThread::Connect() {
    if (!m_window)
        return;
    connect(this, SIGNAL(setImage(QString, QString, int, int)), m_window,
            SLOT(OnSetImage(QString, QString, int, int)));
    connect(this, SIGNAL(setIndex(int, int)), m_window, SLOT(OnSetIndex(int, int)));
    connect(this, SIGNAL(forbiddenImage(QString, int, QString, int)), m_window,
            SLOT(OnForbiddenImage(QString, int, QString, int)));
}

void CFileThumbThread::SetClock(CThumbFetcher::Clock clock) {
    m_fetcher.SetClock(std::move(clock));
}

void CFileThumbThread::SetCurrent(QString id, QString name, QString hash, QString pickCode, qint64 size,
                                  bool notify) {
    Sync lock(&m_dataMutex);
    if (m_bNotify)
        m_showMode = CThumbSigner::kPreview;
    m_current.job = ThumbJob{id, name, hash, pickCode, size, CThumbSigner::Rendition(hash, size, m_showMode)};
    m_bNotify = notify;
    m_fetchedId.clear();
    Moved();
}

void CFileThumbThread::SetNode(QString parent) {
    {
        Sync lock(&m_dataMutex);
        m_parent = parent;
        m_viewPosition = -1;
    }
    start(QThread::InheritPriority);
}

bool CFileThumbThread::JobAt(int position, int mode, ThumbJob& job) const {
    const QList<CNode*>& children = m_dirNode.Children();
    if (position < 0 || position >= children.size())
        return false;
    const CNode* node = children.at(position);
    const auto* file = qobject_cast<const CFileNode*>(node);
    job = ThumbJob{node->GetId(), node->GetName(), file ? file->GetHash() : QString(), node->GetPickCode(),
                   node->GetSize(), mode};
    job.mode = CThumbSigner::Rendition(job.hash, job.size, mode);
    return true;
}

void CFileThumbThread::TakeCurrent(int position) {
    ThumbJob job;
    JobAt(position, m_showMode, job);
    m_current.job = job;   // empty when there is no such child
    m_fetchedId.clear();
    Moved();
}

void CFileThumbThread::Moved() {
    m_moves.fetch_add(1);
    Sync lock(&m_pauseMutex);
    m_wake.wakeAll();
}

void CFileThumbThread::SetViewPoisition(int index) {
    SetPlace(index, -1);
}

void CFileThumbThread::SetShowMode(int mode) {
    SetPlace(-1, mode);
}

bool CFileThumbThread::IsCurrent(int position) const {
    ThumbJob job;
    return JobAt(position, m_showMode, job) && job.id == m_current.job.id && job.hash == m_current.job.hash &&
           job.mode == m_current.job.mode;
}

void CFileThumbThread::SetPlace(int index, int mode) {
    Sync lock(&m_dataMutex);
    // No rendition before any place.
    const bool rendition = mode >= 0 && m_viewPosition >= 0 && mode != m_showMode;
    if (rendition)
        m_showMode = mode;
    if (index >= 0 && m_viewPosition < 0 && IsCurrent(index)) {
        // The first place, on the picture the thread started on (SetCurrent)
        // in the rendition asked for: no turn was made to it, so it keeps
        // its pause.
        m_viewPosition = index;
    } else if (index >= 0 && !(index == m_viewPosition && m_dirNode.GetIdByIndex(index) == m_current.job.id)) {
        // Another place, or another picture moved to the same place (the
        // same place holds nothing new otherwise).
        TakeCurrent(index);
        m_viewPosition = index;
    } else if (rendition) {
        TakeCurrent(m_viewPosition);
    }
}

void CFileThumbThread::UpdateNode() {
    int index = -1;
    {
        Sync lock(&m_dataMutex);
        // A further page of the folder: only its entries are copied.
        // Anything else (a new folder, a removal): a fresh copy.
        DataCenter* dc = DataCenter::getInstance();
        if (!dc->FollowDir(m_dirNode, m_dirStamp))
            dc->GetDir(m_dirNode, &m_dirStamp);
        index = m_dirNode.IndexOfId(m_current.job.id);
        // A removal moves pictures to other places: a position once set
        // follows the current picture. When that picture left the folder,
        // the one now at its place (else the last) becomes current as the
        // window shows a picture moved to, its preview (the original of a
        // small file), never in the rendition asked for the one removed:
        // the window tells the place only after this, and the thread would
        // fetch that rendition meanwhile. The position never falls back to
        // "none" while the folder has pictures.
        if (m_viewPosition >= 0) {
            if (index < 0) {
                index = qMin(m_viewPosition, m_dirNode.Children().size() - 1);
                m_showMode = CThumbSigner::kPreview;
                TakeCurrent(index);
            }
            m_viewPosition = index;
        }
    }
    emit setIndex(index, m_listId);
}

int CFileThumbThread::GetIndex() {
    Sync lock(&m_dataMutex);
    return m_dirNode.IndexOfId(m_current.job.id);
}

int CFileThumbThread::GetShowMode() {
    Sync lock(&m_dataMutex);
    return m_showMode;
}

int CFileThumbThread::CurrentMode() {
    Sync lock(&m_dataMutex);
    return m_current.job.mode;
}

int CFileThumbThread::LoadPage(QString folderId, int page, CDirNode& dir) {
    if (m_bStop.load())
        return -1;
    return Requester::getInstance()->LoadPicturePage(folderId, page, dir);
}

void CFileThumbThread::Quit() {
    {
        Sync lock(&m_pauseMutex);
        m_bStop.store(true);
        m_wake.wakeAll();
    }
    requestInterruption();   // a request in flight ends now
    m_gate.Close();          // waits for a store in progress
    if (m_window) {
        disconnect(this, SIGNAL(setImage(QString, QString, int, int)), m_window,
                   SLOT(OnSetImage(QString, QString, int, int)));
        disconnect(this, SIGNAL(forbiddenImage(QString, int, QString, int)), m_window,
                   SLOT(OnForbiddenImage(QString, int, QString, int)));
        disconnect(this, SIGNAL(setIndex(int, int)), m_window, SLOT(OnSetIndex(int, int)));
    }
}

bool CFileThumbThread::Stop(int ms) {
    Quit();
    return wait(static_cast<unsigned long>(ms < 0 ? 0 : ms));
}

bool CFileThumbThread::Pause(int ms) {
    const QDeadlineTimer deadline(ms);
    Sync lock(&m_pauseMutex);
    while (!m_bStop.load() && m_moves.load() == m_passMoves && !deadline.hasExpired())
        m_wake.wait(&m_pauseMutex, deadline);
    return !m_bStop.load();
}

void CFileThumbThread::run() {
    CBaseThread::run();
    m_clock.start();
    while (!m_bStop.load() && Pass()) {
    }
}

int CFileThumbThread::RetryMs(int first, int failures) {
    qint64 ms = first;
    for (int i = 1; i < failures && ms < kMaxNeighbourRetryMs; ++i)
        ms *= 2;
    return int(qMin<qint64>(ms, kMaxNeighbourRetryMs));
}

int CFileThumbThread::NeighbourRetryMs(int failures) {
    return RetryMs(kNeighbourRetryMs, failures);
}

int CFileThumbThread::CurrentRetryMs(int failures) {
    return RetryMs(kFailPauseMs, failures);
}

bool CFileThumbThread::Addressable(const ThumbJob& job) {
    if (CThumbSigner::IsHash(job.hash))
        return true;
    if (!m_unaddressable.contains(job.id)) {
        m_unaddressable.insert(job.id);
        LogManager::GetInstance()->Msg(3, "picture address refused: the hash of picture %s is not a SHA-1 text",
                                       job.id.toUtf8().constData());
    }
    return false;
}

QString CFileThumbThread::FailureKey(const ThumbJob& job, int mode) {
    return job.id + QLatin1Char('/') + QString::number(mode);
}

bool CFileThumbThread::DueForRetry(const QString& key) const {
    const auto failed = m_failures.constFind(key);
    return failed == m_failures.constEnd() || m_clock.elapsed() >= failed->retryAtMs;
}

void CFileThumbThread::Tried(const QString& key, int result) {
    if (result >= CThumbFetcher::kDone) {
        m_failures.remove(key);
        return;
    }
    Failures& failed = m_failures[key];
    ++failed.count;
    failed.retryAtMs = m_clock.elapsed() + NeighbourRetryMs(failed.count);
    if (result == CThumbFetcher::kNoPicture && ++failed.noPicture == 1) {
        LogManager::GetInstance()->Msg(3, "picture %s: its download is no picture; asked for once more, then kept "
                                          "as it comes",
                                       key.toUtf8().constData());
    }
}

bool CFileThumbThread::KeepNoPicture(const QString& key) const {
    return m_failures.value(key).noPicture > 0;
}

bool CFileThumbThread::Pass() {
    ThumbJob job;
    bool idle = false;
    bool fetched = false;
    {
        Sync lock(&m_dataMutex);
        m_passMoves = m_moves.load();
        idle = m_parent.isEmpty() || !m_current.valid();
        job = m_current.job;
        fetched = job.id == m_fetchedId && job.mode == m_fetchedMode;
    }
    if (idle)
        return Pause(kIdleMs);
    // A picture made current anew starts its pauses from the first.
    if (m_passMoves != m_triedMove) {
        m_triedMove = m_passMoves;
        m_currentFailures = 0;
    }
    if (!fetched && Addressable(job)) {
        if (!GetCurThumb(job))
            return Pause(CurrentRetryMs(++m_currentFailures));
    } else if (!Pause(kPreMs)) {
        return false;   // nothing to fetch for the current picture: its neighbours after a pause
    }
    int position = -1;
    {
        Sync lock(&m_dataMutex);
        position = m_viewPosition;
    }
    PreLoad(position);
    return !m_bStop.load() && Pause(kPostMs);
}

bool CFileThumbThread::GetCurThumb(const ThumbJob& job) {
    int mode = job.mode;
    // The current picture is tried whatever its record; the record then
    // keeps it from being asked for too often once it is a neighbour.
    const QString key = FailureKey(job, job.mode);
    const int result = m_fetcher.Fetch(job, mode, KeepNoPicture(key));
    Tried(key, result);
    if (result < CThumbFetcher::kDone)
        return false;
    bool announce = false;
    {
        Sync lock(&m_dataMutex);
        m_fetchedId = job.id;
        m_fetchedMode = job.mode;
        if (m_bNotify) {
            m_bNotify = false;
            announce = m_current.job.id == job.id;
        }
    }
    if (announce)
        emit setImage(job.id, job.name, mode, m_listId);
    return true;
}

void CFileThumbThread::PreLoad(int position) {
    for (const int step : {1, 2, -1}) {
        if (m_bStop.load())
            return;
        ThumbJob job;
        {
            Sync lock(&m_dataMutex);
            if (position < 0 || position >= m_dirNode.Children().size())
                return;
            if (!JobAt(position + step, CThumbSigner::kPreview, job))
                continue;
        }
        if (!Addressable(job))
            continue;
        const QString key = FailureKey(job, job.mode);
        if (!DueForRetry(key))
            continue;
        int mode = job.mode;
        Tried(key, m_fetcher.Fetch(job, mode, KeepNoPicture(key)));
    }
}
