#include "filethumbthread.h"

#include "datacenter.h"
#include "filenode.h"
#include "sync.h"

CFileThumbThread::CFileThumbThread(QObject* window)
    : CFileThumbThread(window, CThumbCache::ForCurrentUser(), CThumbSigner()) {}

CFileThumbThread::CFileThumbThread(QObject* window, const CThumbCache& cache, const CThumbSigner& signer)
    : m_window(window), m_fetcher(cache, signer) {
    m_fetcher.OnRejected([this](const QString& id, int code, const QString& msg) {
        emit forbiddenImage(id, code, msg);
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
    connect(this, SIGNAL(setImage(QString, QString, int)), m_window, SLOT(OnSetImage(QString, QString, int)));
    connect(this, SIGNAL(setIndex(int)), m_window, SLOT(OnSetIndex(int)));
    connect(this, SIGNAL(forbiddenImage(QString, int, QString)), m_window,
            SLOT(OnForbiddenImage(QString, int, QString)));
}

void CFileThumbThread::SetClock(CThumbFetcher::Clock clock) {
    m_fetcher.SetClock(std::move(clock));
}

void CFileThumbThread::SetCurrent(QString id, QString name, QString hash, QString pickCode, qint64 size,
                                  bool notify) {
    Sync lock(&m_dataMutex);
    if (m_bNotify)
        m_showMode = CThumbSigner::kPreview;
    m_current.job = ThumbJob{id, name, hash, pickCode, size, m_showMode};
    m_showMode = m_current.job.mode = CThumbSigner::Rendition(hash, size, m_showMode);
    m_bNotify = notify;
    m_fetchedId.clear();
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

int CFileThumbThread::TakeCurrent(int position, int mode) {
    ThumbJob job;
    if (JobAt(position, mode, job))
        mode = job.mode;
    m_current.job = job;   // empty when there is no such child
    m_fetchedId.clear();
    return mode;
}

void CFileThumbThread::SetViewPoisition(int index) {
    Sync lock(&m_dataMutex);
    if (index == m_viewPosition || index < 0)
        return;
    m_showMode = TakeCurrent(index, m_showMode);
    m_viewPosition = index;
}

void CFileThumbThread::SetShowMode(int mode) {
    Sync lock(&m_dataMutex);
    if (m_viewPosition < 0 || mode == m_showMode)
        return;
    m_showMode = TakeCurrent(m_viewPosition, mode);
}

void CFileThumbThread::UpdateNode() {
    int index = -1;
    {
        Sync lock(&m_dataMutex);
        DataCenter::getInstance()->GetDir(m_dirNode);
        index = m_dirNode.IndexOfId(m_current.job.id);
    }
    emit setIndex(index);
}

int CFileThumbThread::GetIndex() {
    Sync lock(&m_dataMutex);
    return m_dirNode.IndexOfId(m_current.job.id);
}

int CFileThumbThread::GetShowMode() {
    Sync lock(&m_dataMutex);
    return m_showMode;
}

void CFileThumbThread::Quit() {
    {
        Sync lock(&m_pauseMutex);
        m_bStop.store(true);
        m_wake.wakeAll();
    }
    requestInterruption();   // a request in flight ends now
    if (m_window) {
        disconnect(this, SIGNAL(setImage(QString, QString, int)), m_window,
                   SLOT(OnSetImage(QString, QString, int)));
        disconnect(this, SIGNAL(forbiddenImage(QString, int, QString)), m_window,
                   SLOT(OnForbiddenImage(QString, int, QString)));
        disconnect(this, SIGNAL(setIndex(int)), m_window, SLOT(OnSetIndex(int)));
    }
}

bool CFileThumbThread::Stop(int ms) {
    Quit();
    return wait(static_cast<unsigned long>(ms < 0 ? 0 : ms));
}

bool CFileThumbThread::Pause(int ms) {
    Sync lock(&m_pauseMutex);
    if (!m_bStop.load())
        m_wake.wait(&m_pauseMutex, static_cast<unsigned long>(ms));
    return !m_bStop.load();
}

void CFileThumbThread::run() {
    CBaseThread::run();
    while (!m_bStop.load() && Pass()) {
    }
}

bool CFileThumbThread::Pass() {
    ThumbJob job;
    bool fetched = false;
    {
        Sync lock(&m_dataMutex);
        if (m_parent.isEmpty() || !m_current.valid())
            return Pause(kIdleMs);
        job = m_current.job;
        fetched = job.id == m_fetchedId && job.mode == m_fetchedMode;
    }
    if (CThumbSigner::IsHash(job.hash) && !fetched) {
        if (!GetCurThumb(job))
            return Pause(kFailPauseMs);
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
    if (m_fetcher.Fetch(job, mode) < CThumbFetcher::kDone)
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
        emit setImage(job.id, job.name, mode);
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
        int mode = job.mode;
        m_fetcher.Fetch(job, mode);   // a failure is tried again next pass
    }
}
