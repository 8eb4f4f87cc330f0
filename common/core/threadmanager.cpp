/*
 * Registry of worker threads keyed by type and data. Factories are registered per type, and
 * CreateThread refuses a duplicate valid thread before it builds and starts one. The stop, retry
 * and finished queries all search the list under one mutex. Threads asked to stop past a retry
 * limit, or all threads on Destroy, move to an abandoned list instead of being killed. CleanThread
 * and the destructor delete from both lists only threads that have finished, so a running QThread
 * object is never deleted.
 */
#include "threadmanager.h"

#include "basethread.h"
#include "log.h"
#include "sync.h"

namespace {
QMutex s_instanceMutex;
ThreadManager* s_instance = nullptr;

long long Tid(CBaseThread* thread) {
    return static_cast<long long>(thread->GetThreadId());
}
}   // namespace

ThreadManager* ThreadManager::GetInstance() {
    Sync lock(&s_instanceMutex);
    // Made on first call under the mutex; after DestroyInstance the next call makes a fresh one.
    if (!s_instance)
        s_instance = new ThreadManager;
    return s_instance;
}

void ThreadManager::DestroyInstance() {
    Sync lock(&s_instanceMutex);
    delete s_instance;
    s_instance = nullptr;
}

ThreadManager::ThreadManager() : QObject(nullptr) {}

// Finished threads are deleted; a running QThread must never be deleted,
// so those still running are asked to quit and left alone.
ThreadManager::~ThreadManager() {
    // Destroy first moves every live thread to the abandoned list, so one DeleteFinished pass
    // covers all of them; those still running stay allocated and are only logged.
    Destroy();
    Sync lock(&m_mutex);
    DeleteFinished(m_abandonedList);
    for (CBaseThread* t : m_abandonedList)
        LogManager::GetInstance()->Msg(3, "[ThreadManager]left running tId:%lld", Tid(t));
}

// RegisterType and CreateThread both check this before using type as an index into m_create.
bool ThreadManager::ValidType(int type) {
    return type >= THREAD_DEMUX && type <= THREAD_OPEN;
}

bool ThreadManager::RegisterType(int type, Constructor create) {
    Sync lock(&m_mutex);
    if (!ValidType(type)) {
        LogManager::GetInstance()->Msg(3, "[ThreadManager]refused to register type:%d", type);
        return false;
    }
    // Registering a type again replaces its factory.
    m_create[type] = create;
    return true;
}

CBaseThread* ThreadManager::CreateThread(int type, const QVariant& data) {
    Sync lock(&m_mutex);
    for (CBaseThread* t : m_threadList) {
        // A duplicate needs the same type, validity and equal QVariant data; a thread already
        // marked invalid with the same data does not block a new one.
        if (t->GetType() == type && t->GetValid() && t->GetData() == data) {
            LogManager::GetInstance()->Msg(3, "exist the same valid thread");
            return nullptr;
        }
    }
    if (!ValidType(type) || !m_create[type]) {
        LogManager::GetInstance()->Msg(3, "[ThreadManager]no thread class for type:%d", type);
        return nullptr;
    }
    CBaseThread* thread = m_create[type]();
    if (!thread)
        return nullptr;
    // Type and data are set before start(), so they are in place before the new thread runs.
    thread->SetType(type);
    thread->SetData(data);
    thread->start(QThread::InheritPriority);
    if (!thread->isRunning() && !thread->isFinished()) {   // the system refused a new thread
        LogManager::GetInstance()->Msg(4, "[ThreadManager]cannot start thread type:%d", type);
        delete thread;
        return nullptr;
    }
    // Only started threads are listed; from here the manager owns them and deletes them in
    // DeleteFinished.
    m_threadList.append(thread);
    return thread;
}

void ThreadManager::StopThread(int type, const QVariant& data) {
    Sync lock(&m_mutex);
    for (CBaseThread* t : m_threadList) {
        if (t->GetType() == type && t->GetData() == data) {
            LogManager::GetInstance()->Msg(1, "found thread");
            // Every match is stopped, not only the first; each stays listed until it finishes and
            // CleanThread deletes it.
            t->Quit();
            t->SetValid(false);
        }
    }
}

// Caller holds m_mutex and passes a valid index. Each call asks the thread to quit again. Only
// when retryTimes exceeds maxTimes is it invalidated and abandoned: retry 4 with max 3 abandons
// it, while retry 3 with max 3 only asks again.
void ThreadManager::AskAgain(int index, int retryTimes, int maxTimes) {
    CBaseThread* t = m_threadList.at(index);
    t->Quit();
    LogManager::GetInstance()->Msg(1, "invalid main thread is exist");
    if (retryTimes <= maxTimes)
        return;
    // Killing a thread mid-work would leave its locks and buffers in an
    // undefined state; it is left to finish and its results are ignored.
    t->SetValid(false);
    m_threadList.removeAt(index);
    m_abandonedList.append(t);
    LogManager::GetInstance()->Msg(
        3, "!!! over time, terminate invalid main thread: abandoned, left to finish (type:%d tId:%lld)",
        t->GetType(), Tid(t));
}

bool ThreadManager::QuitExistThread(int type, int retryTimes, int maxTimes) {
    Sync lock(&m_mutex);
    // Only the first thread of the type is handled per call; true tells the caller one still
    // existed.
    for (int i = 0; i < m_threadList.size(); ++i) {
        if (m_threadList.at(i)->GetType() == type) {
            AskAgain(i, retryTimes, maxTimes);
            return true;
        }
    }
    return false;
}

bool ThreadManager::IsInvalidThreadExist(int type, const QVariant& data, int retryTimes,
                                         int maxTimes) {
    // Data whose string form is empty never matches, so such callers always get false.
    if (data.toString().isEmpty())
        return false;
    Sync lock(&m_mutex);
    for (int i = 0; i < m_threadList.size(); ++i) {
        CBaseThread* t = m_threadList.at(i);
        if (t->GetType() == type && !t->GetValid() && t->GetData() == data) {
            AskAgain(i, retryTimes, maxTimes);
            return true;
        }
    }
    return false;
}

bool ThreadManager::IsFinished(int type) {
    Sync lock(&m_mutex);
    for (CBaseThread* t : m_threadList) {
        // The first listed thread of the type decides alone; a type with no listed thread counts
        // as finished, and abandoned threads are not consulted.
        if (t->GetType() == type)
            return t->isFinished();
    }
    return true;
}

// Caller holds m_mutex. The index advances only past unfinished threads, because removeAt shifts
// the next entry into slot i.
void ThreadManager::DeleteFinished(QList<CBaseThread*>& list) {
    for (int i = 0; i < list.size();) {
        CBaseThread* t = list.at(i);
        if (!t->isFinished()) {
            ++i;
            continue;
        }
        LogManager::GetInstance()->Msg(1, "[Thread]destroy id:%lld", Tid(t));
        list.removeAt(i);
        t->wait();   // returns at once; covers the thread's last steps after run()
        delete t;
    }
}

void ThreadManager::CleanThread() {
    Sync lock(&m_mutex);
    // State of every live and abandoned thread is logged before the finished ones are deleted.
    for (CBaseThread* t : m_threadList) {
        LogManager::GetInstance()->Msg(1, "[Thread]name:%s tId:%lld running:%u valid:%d",
                                       t->metaObject()->className(), Tid(t),
                                       static_cast<unsigned>(t->isRunning()), t->GetValid());
    }
    for (CBaseThread* t : m_abandonedList) {
        LogManager::GetInstance()->Msg(1, "[Thread]abandoned name:%s tId:%lld running:%u",
                                       t->metaObject()->className(), Tid(t),
                                       static_cast<unsigned>(t->isRunning()));
    }
    DeleteFinished(m_threadList);
    DeleteFinished(m_abandonedList);
}

void ThreadManager::Init() {
    LogManager::GetInstance()->Msg(1, "[ThreadManager]init");
}

// Nothing is waited for: each thread is asked to quit, marked invalid and moved to the abandoned
// list, which CleanThread or the destructor prunes later.
void ThreadManager::Destroy() {
    Sync lock(&m_mutex);
    for (CBaseThread* t : m_threadList) {
        t->Quit();
        t->SetValid(false);
    }
    m_abandonedList.append(m_threadList);
    m_threadList.clear();
}

// types is a bit mask tested with &, so here the type values act as flags, while the other lookups
// compare them for equality.
bool ThreadManager::IsAllFinished(int types) {
    Sync lock(&m_mutex);
    for (CBaseThread* t : m_threadList) {
        if ((t->GetType() & types) && !t->isFinished())
            return false;
    }
    return true;
}

// Only the abandoned list is searched; true while any thread of the type there has not finished.
bool ThreadManager::AbandonedRunning(int type) {
    Sync lock(&m_mutex);
    for (CBaseThread* t : m_abandonedList) {
        if (t->GetType() == type && !t->isFinished())
            return true;
    }
    return false;
}
