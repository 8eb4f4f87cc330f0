// ThreadSanitizer sees only the code it instruments: Debian's Qt is not,
// so QMutex (a futex inside libQt5Core), QWaitCondition's hand-back of the
// mutex, the start and end of a QThread, a thread pool's hand-over of its
// runnables and the hand-over of queued calls and posted events to another
// thread's event loop are invisible to it, and every access our code orders
// with them would be reported as a race. In the ThreadSanitizer build every
// program and test is linked with --wrap for the calls below (and those of
// qtqueued.cpp and qtpool.cpp), which land here: each calls Qt's own
// function and tells the sanitizer the ordering Qt really makes, no more.
// Only calls made from our code are seen; Qt's calls to itself stay
// invisible, and so do the orderings they make (a false report, never a
// hidden race).
//
// These files are not instrumented themselves (tests/tsan/CMakeLists.txt):
// their own bookkeeping, shared by all threads, must order nothing.
//
// Here: locks, waits, and the start and end of a QThread.
#include "tsanclocks.h"

#include <QMutex>
#include <QThread>
#include <QVariant>
#include <QWaitCondition>
#include <sanitizer/tsan_interface.h>

namespace {

void Locked(QMutex* m) {
    __tsan_mutex_post_lock(m, 0, 0);
}

void Unlocking(QMutex* m) {
    __tsan_mutex_pre_unlock(m, 0);
    __tsan_mutex_post_unlock(m, 0);
}

}   // namespace

namespace tsanclocks {

// What the starting thread did before start() happens before the thread's
// `started` (emitted on the thread, before run); the thread's work happens
// before whoever learns that it finished: it releases at its `finished`
// (emitted on the thread, after run) for the waiters and the queued
// receivers of `finished`.
void WatchThread(QThread* thread) {
    static const char* const kWatched = "kestuTsanWatched";
    if (thread->property(kWatched).isValid())
        return;
    thread->setProperty(kWatched, true);
    QObject::connect(
        thread, &QThread::started, thread, [thread] { __tsan_acquire(Of(thread, kThreadStart)); },
        Qt::DirectConnection);
    static const int finished = QThread::staticMetaObject.indexOfSignal("finished()");
    QObject::connect(
        thread, &QThread::finished, thread,
        [thread] {
            __tsan_release(Of(thread, kThreadEnd));
            ReleaseQueued(thread, finished);
        },
        Qt::DirectConnection);
}

}   // namespace tsanclocks

using tsanclocks::Of;

extern "C" {

void __wrap__ZN6QMutex4lockEv(QMutex* m) {
    __tsan_mutex_pre_lock(m, 0);
    m->lock();
    Locked(m);
}

bool __wrap__ZN6QMutex7tryLockEi(QMutex* m, int timeout) {
    __tsan_mutex_pre_lock(m, __tsan_mutex_try_lock);
    const bool locked = m->tryLock(timeout);
    __tsan_mutex_post_lock(m, __tsan_mutex_try_lock | (locked ? 0 : __tsan_mutex_try_lock_failed), 0);
    return locked;
}

void __wrap__ZN6QMutex6unlockEv(QMutex* m) {
    __tsan_mutex_pre_unlock(m, 0);
    m->unlock();
    __tsan_mutex_post_unlock(m, 0);
}

void __wrap__ZN6QMutexD1Ev(QMutex* m) {
    __tsan_mutex_destroy(m, 0);
    m->~QMutex();
}

// The wait gives the mutex up and takes it again before it returns.
bool __wrap__ZN14QWaitCondition4waitEP6QMutexm(QWaitCondition* c, QMutex* m, unsigned long ms) {
    Unlocking(m);
    const bool woken = c->wait(m, ms);
    __tsan_mutex_pre_lock(m, 0);
    Locked(m);
    return woken;
}

bool __wrap__ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer(QWaitCondition* c, QMutex* m, QDeadlineTimer t) {
    Unlocking(m);
    const bool woken = c->wait(m, t);
    __tsan_mutex_pre_lock(m, 0);
    Locked(m);
    return woken;
}

void __wrap__ZN7QThread5startENS_8PriorityE(QThread* t, QThread::Priority priority) {
    tsanclocks::WatchThread(t);
    __tsan_release(Of(t, tsanclocks::kThreadStart));
    t->start(priority);
}

bool __wrap__ZN7QThread4waitE14QDeadlineTimer(QThread* t, QDeadlineTimer deadline) {
    const bool finished = t->wait(deadline);
    if (finished)
        __tsan_acquire(Of(t, tsanclocks::kThreadEnd));
    return finished;
}

bool __wrap__ZN7QThread4waitEm(QThread* t, unsigned long ms) {
    const bool finished = t->wait(ms);
    if (finished)
        __tsan_acquire(Of(t, tsanclocks::kThreadEnd));
    return finished;
}

bool __wrap__ZNK7QThread10isFinishedEv(const QThread* t) {
    const bool finished = t->isFinished();
    if (finished)
        __tsan_acquire(Of(t, tsanclocks::kThreadEnd));
    return finished;
}

bool __wrap__ZNK7QThread9isRunningEv(const QThread* t) {
    const bool running = t->isRunning();
    if (!running)
        __tsan_acquire(Of(t, tsanclocks::kThreadEnd));
    return running;
}

}   // extern "C"
