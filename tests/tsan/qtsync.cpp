// ThreadSanitizer sees only the code it instruments: Debian's Qt is not,
// so QMutex (a futex inside libQt5Core), QWaitCondition's hand-back of the
// mutex, the end of a QThread, the locks that order a connection with the
// calls through it, and the hand-over of queued calls and posted events to
// another thread's event loop are invisible to it, and every access our code
// orders with them would be reported as a race. In the ThreadSanitizer build
// every program and test is linked with --wrap for the calls below, which
// land here: each calls Qt's own function and tells the sanitizer what it
// did. Only calls made from our code are seen; Qt's calls to itself stay
// invisible (tsan.supp covers what that leaves).
//
// A slot object (a lambda or member function connected or invoked by
// pointer) is wrapped: connecting or invoking it happens before each call
// of it. Queued signals, string-based queued calls, posted events and
// deleteLater are modelled coarsely: each of them releases one shared
// clock, and every queued call or deferred delete an event loop delivers
// acquires it. So what a thread did before it emitted anything counts as
// done before every queued call delivered later, which hides a race between
// such a write and a queued slot; timers and direct calls are not ordered
// this way.
#include <QCoreApplication>
#include <QEvent>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QVariant>
#include <QWaitCondition>
#include <sanitizer/tsan_interface.h>

namespace {

// The clock queued calls and posted events carry from thread to thread.
char g_events;

void Posting() {
    __tsan_release(&g_events);
}

// Qt calls this for every event it delivers (QInternal's notify callback).
bool Delivering(void** data) {
    const QEvent* event = static_cast<const QEvent*>(data[1]);
    if (event && (event->type() == QEvent::MetaCall || event->type() == QEvent::DeferredDelete))
        __tsan_acquire(&g_events);
    return false;   // the event goes on as usual
}

[[maybe_unused]] const bool g_delivering = QInternal::registerCallback(QInternal::EventNotifyCallback, Delivering);

// A slot object whose every call acquires what its making released.
class OrderedSlot : public QtPrivate::QSlotObjectBase {
public:
    static QSlotObjectBase* Wrap(QSlotObjectBase* inner) {
        if (!inner)
            return inner;
        auto* slot = new OrderedSlot(inner);
        __tsan_release(slot);
        return slot;
    }

private:
    explicit OrderedSlot(QSlotObjectBase* inner) : QSlotObjectBase(&Impl), m_inner(inner) {}

    static void Impl(int which, QSlotObjectBase* base, QObject* receiver, void** args, bool* ret) {
        auto* self = static_cast<OrderedSlot*>(base);
        switch (which) {
        case Destroy:
            self->m_inner->destroyIfLastRef();
            delete self;
            break;
        case Call:
            __tsan_acquire(self);
            self->m_inner->call(receiver, args);
            break;
        case Compare: *ret = self->m_inner->compare(args); break;
        default: break;
        }
    }

    QSlotObjectBase* m_inner;
};

void Locked(QMutex* m) {
    __tsan_mutex_post_lock(m, 0, 0);
}

void Unlocking(QMutex* m) {
    __tsan_mutex_pre_unlock(m, 0);
    __tsan_mutex_post_unlock(m, 0);
}

// A thread's work happens before whoever learns that it finished: the
// thread releases at its `finished` signal (emitted on the thread, after
// run), the one who waited or asked acquires.
void WatchFinish(QThread* thread) {
    static const char* const kWatched = "kestuTsanWatched";
    if (thread->property(kWatched).isValid())
        return;
    thread->setProperty(kWatched, true);
    QObject::connect(thread, &QThread::finished, thread,
                     [thread] {
                         __tsan_release(thread);
                         Posting();   // for the queued receivers of `finished`
                     },
                     Qt::DirectConnection);
}

}   // namespace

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
    WatchFinish(t);
    t->start(priority);
}

bool __wrap__ZN7QThread4waitE14QDeadlineTimer(QThread* t, QDeadlineTimer deadline) {
    const bool finished = t->wait(deadline);
    if (finished)
        __tsan_acquire(t);
    return finished;
}

bool __wrap__ZN7QThread4waitEm(QThread* t, unsigned long ms) {
    const bool finished = t->wait(ms);
    if (finished)
        __tsan_acquire(t);
    return finished;
}

bool __wrap__ZNK7QThread10isFinishedEv(const QThread* t) {
    const bool finished = t->isFinished();
    if (finished)
        __tsan_acquire(const_cast<QThread*>(t));
    return finished;
}

bool __wrap__ZNK7QThread9isRunningEv(const QThread* t) {
    const bool running = t->isRunning();
    if (!running)
        __tsan_acquire(const_cast<QThread*>(t));
    return running;
}

// Hand-overs to another thread's event loop.
void __wrap__ZN11QMetaObject8activateEP7QObjectPKS_iPPv(QObject* sender, const QMetaObject* meta, int index,
                                                       void** argv) {
    Posting();
    QMetaObject::activate(sender, meta, index, argv);
}

void __wrap__ZN11QMetaObject8activateEP7QObjectiPPv(QObject* sender, int index, void** argv) {
    Posting();
    QMetaObject::activate(sender, index, argv);
}

void __wrap__ZN11QMetaObject8activateEP7QObjectiiPPv(QObject* sender, int offset, int index, void** argv) {
    Posting();
    QMetaObject::activate(sender, offset, index, argv);
}

// QMetaObject::invokeMethodImpl and QObject::connectImpl are private:
// called by their symbols.
bool _ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*);
QMetaObject::Connection
_ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject(
    const QObject*, void**, const QObject*, void**, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, const int*,
    const QMetaObject*);

bool __wrap__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type, void* ret) {
    return _ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
        object, OrderedSlot::Wrap(slot), type, ret);
}

QMetaObject::Connection
__wrap__ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject(
    const QObject* sender, void** signal, const QObject* receiver, void** slotPtr, QtPrivate::QSlotObjectBase* slot,
    Qt::ConnectionType type, const int* types, const QMetaObject* senderMeta) {
    return _ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject(
        sender, signal, receiver, slotPtr, OrderedSlot::Wrap(slot), type, types, senderMeta);
}

bool __wrap__ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_(
    QObject* object, const char* member, Qt::ConnectionType type, QGenericReturnArgument ret, QGenericArgument a0,
    QGenericArgument a1, QGenericArgument a2, QGenericArgument a3, QGenericArgument a4, QGenericArgument a5,
    QGenericArgument a6, QGenericArgument a7, QGenericArgument a8, QGenericArgument a9) {
    Posting();
    return QMetaObject::invokeMethod(object, member, type, ret, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
}

void __wrap__ZN16QCoreApplication9postEventEP7QObjectP6QEventi(QObject* receiver, QEvent* event, int priority) {
    Posting();
    QCoreApplication::postEvent(receiver, event, priority);
}

void __wrap__ZN7QObject11deleteLaterEv(QObject* object) {
    Posting();
    object->deleteLater();
}

}   // extern "C"
