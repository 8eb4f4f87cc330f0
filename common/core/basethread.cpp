/*
 * Implements the worker base. The constructor hooks start and finish to FirstAtExit on the worker
 * thread itself, and one mutex guards the state, id, data tag and validity. run() only records and
 * logs the POSIX id before a subclass's work, and Quit() does nothing here.
 */
#include "basethread.h"

#include "firstatexit.h"
#include "log.h"
#include "sync.h"

#include <pthread.h>

CBaseThread::CBaseThread() : QThread(nullptr) {
    // Should the thread end the process through exit() while it runs, what
    // must come first then does (both signals come on the thread itself).
    connect(this, &QThread::started, this, &FirstAtExit::ArmThisThread, Qt::DirectConnection);
    connect(this, &QThread::finished, this, &FirstAtExit::DisarmThisThread, Qt::DirectConnection);
}

CBaseThread::~CBaseThread() = default;

int CBaseThread::GetState() {
    Sync lock(&m_mutex);
    return m_state;
}

void CBaseThread::SetState(int state) {
    Sync lock(&m_mutex);
    m_state = state;
}

int CBaseThread::GetType() const {
    return m_type;
}

void CBaseThread::SetType(int type) {
    m_type = type;
}

void CBaseThread::SetThreadId() {
    Sync lock(&m_mutex);
    // Called from run(), so it records the worker's own id rather than its creator's.
    m_tId = static_cast<quint64>(pthread_self());
}

quint64 CBaseThread::GetThreadId() {
    Sync lock(&m_mutex);
    return m_tId;
}

void CBaseThread::SetData(const QVariant& data) {
    Sync lock(&m_mutex);
    m_var = data;
}

QVariant CBaseThread::GetData() {
    Sync lock(&m_mutex);
    return m_var;
}

void CBaseThread::SetValid(bool valid) {
    Sync lock(&m_mutex);
    m_valid = valid;
}

bool CBaseThread::GetValid() {
    Sync lock(&m_mutex);
    return m_valid;
}

void CBaseThread::run() {
    SetThreadId();
    LogManager::GetInstance()->Msg(3, "[thread]name:%s tId:%llu", metaObject()->className(),
                                   static_cast<unsigned long long>(GetThreadId()));
}

void CBaseThread::Quit() {}
