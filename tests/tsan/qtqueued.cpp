// The ThreadSanitizer build's view of Qt's hand-overs to an event loop (see
// qtsync.cpp): each orders what its sender did before posting it with what
// its receiver's handler does, and nothing else.
//   - A connection by pointer (a lambda, a member function) is one clock,
//     its slot object: connecting releases into it; so does every emission
//     of its signal from our code unless it is a direct connection; every
//     call of the slot acquires it. Emitting a signal orders nothing by
//     itself: a signal with no queued receiver releases nothing.
//   - invokeMethod and QTimer::singleShot with a functor: one clock per
//     call, released when posted, acquired when the functor runs.
//   - postEvent: one clock per event, acquired when it is delivered.
//   - deleteLater: the object's clock, acquired when its deferred delete is
//     delivered; invokeMethod by name: the object's clock, acquired at every
//     queued call delivered to that object.
// Not seen: connections by name (SIGNAL/SLOT), signals Qt emits itself
// (but a thread's `finished`), and blocking queued connections; what they
// order is reported as a race.
#include "tsanclocks.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaMethod>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <sanitizer/tsan_interface.h>

#include <unordered_map>
#include <vector>

namespace {

// A slot object whose every call acquires what was released into it.
class OrderedSlot : public QtPrivate::QSlotObjectBase {
public:
    // For one call: released now.
    static QSlotObjectBase* Wrap(QSlotObjectBase* inner) {
        if (!inner)
            return inner;
        auto* slot = new OrderedSlot(inner, nullptr, -1);
        __tsan_release(slot);
        return slot;
    }

    // For a connection: released now and at each queued emission.
    static QSlotObjectBase* Connect(QSlotObjectBase* inner, const QObject* sender, int signal, bool direct);

private:
    OrderedSlot(QSlotObjectBase* inner, const QObject* sender, int signal)
        : QSlotObjectBase(&Impl), m_inner(inner), m_sender(sender), m_signal(signal) {}

    static void Impl(int which, QSlotObjectBase* base, QObject* receiver, void** args, bool* ret);

    QSlotObjectBase* m_inner;
    const QObject* m_sender;
    int m_signal;
};

// The connections by pointer of each sender, by signal. Its lock is Qt's,
// unseen by the sanitizer, as is this file's own memory.
struct Connection {
    int signal;
    OrderedSlot* slot;
    bool direct;
};

QMutex g_lock;
std::unordered_map<const QObject*, std::vector<Connection>>* g_connections =
    new std::unordered_map<const QObject*, std::vector<Connection>>;   // lives as long as any connection

void Register(const QObject* sender, int signal, OrderedSlot* slot, bool direct) {
    QMutexLocker lock(&g_lock);
    (*g_connections)[sender].push_back({signal, slot, direct});
}

void Unregister(const QObject* sender, OrderedSlot* slot) {
    QMutexLocker lock(&g_lock);
    const auto it = g_connections->find(sender);
    if (it == g_connections->end())
        return;
    auto& list = it->second;
    for (auto c = list.begin(); c != list.end(); ++c) {
        if (c->slot == slot) {
            list.erase(c);
            break;
        }
    }
    if (list.empty())
        g_connections->erase(it);
}

QtPrivate::QSlotObjectBase* OrderedSlot::Connect(QSlotObjectBase* inner, const QObject* sender, int signal,
                                                 bool direct) {
    if (!inner)
        return inner;
    auto* slot = new OrderedSlot(inner, sender, signal);
    __tsan_release(slot);
    if (signal >= 0)
        Register(sender, signal, slot, direct);
    return slot;
}

void OrderedSlot::Impl(int which, QSlotObjectBase* base, QObject* receiver, void** args, bool* ret) {
    auto* self = static_cast<OrderedSlot*>(base);
    switch (which) {
    case Destroy:
        if (self->m_signal >= 0)
            Unregister(self->m_sender, self);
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

// The method index of the signal a connection by pointer names (as Qt finds
// it in QObject::connectImpl), or -1.
int SignalMethod(const QMetaObject* meta, void** signal) {
    for (; meta; meta = meta->superClass()) {
        int local = -1;
        void* args[] = {&local, signal};
        meta->static_metacall(QMetaObject::IndexOfMethod, 0, args);
        if (local >= 0)
            return meta->methodOffset() + local;   // a class's signals come first among its methods
    }
    return -1;
}

// Qt calls this for every event it delivers (QInternal's notify callback).
bool Delivering(void** data) {
    const QObject* receiver = static_cast<const QObject*>(data[0]);
    const QEvent* event = static_cast<const QEvent*>(data[1]);
    if (!event)
        return false;
    __tsan_acquire(const_cast<QEvent*>(event));   // posted by our code (postEvent below)
    if (receiver && event->type() == QEvent::DeferredDelete)
        __tsan_acquire(tsanclocks::Of(receiver, tsanclocks::kDeferredDelete));
    if (receiver && event->type() == QEvent::MetaCall)
        __tsan_acquire(tsanclocks::Of(receiver, tsanclocks::kNamedCall));
    return false;   // the event goes on as usual
}

[[maybe_unused]] const bool g_delivering = QInternal::registerCallback(QInternal::EventNotifyCallback, Delivering);

}   // namespace

namespace tsanclocks {

void ReleaseQueued(const QObject* sender, int signalMethod) {
    QMutexLocker lock(&g_lock);
    const auto it = g_connections->find(sender);
    if (it == g_connections->end())
        return;
    for (const Connection& c : it->second) {
        if (c.signal == signalMethod && !c.direct)
            __tsan_release(c.slot);
    }
}

}   // namespace tsanclocks

extern "C" {

// Emissions of our signals (moc's code calls the first).
void __wrap__ZN11QMetaObject8activateEP7QObjectPKS_iPPv(QObject* sender, const QMetaObject* meta, int index,
                                                       void** argv) {
    tsanclocks::ReleaseQueued(sender, meta->methodOffset() + index);
    QMetaObject::activate(sender, meta, index, argv);
}

void __wrap__ZN11QMetaObject8activateEP7QObjectiPPv(QObject* sender, int index, void** argv) {
    tsanclocks::ReleaseQueued(sender, index);   // a method index
    QMetaObject::activate(sender, index, argv);
}

void __wrap__ZN11QMetaObject8activateEP7QObjectiiPPv(QObject* sender, int signalOffset, int index, void** argv) {
    // signalOffset counts the signals of the classes before the emitting
    // one (the most derived class whose own signals start there).
    std::vector<const QMetaObject*> chain;
    for (const QMetaObject* m = sender->metaObject(); m; m = m->superClass())
        chain.insert(chain.begin(), m);
    const QMetaObject* emitting = nullptr;
    int counted = 0;
    for (const QMetaObject* m : chain) {
        if (counted == signalOffset)
            emitting = m;
        for (int i = m->methodOffset(); i < m->methodCount(); ++i)
            counted += m->method(i).methodType() == QMetaMethod::Signal;
    }
    if (emitting)
        tsanclocks::ReleaseQueued(sender, emitting->methodOffset() + index);
    QMetaObject::activate(sender, signalOffset, index, argv);
}

// QMetaObject::invokeMethodImpl, QObject::connectImpl and
// QTimer::singleShotImpl are private: called by their symbols.
bool _ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*);
QMetaObject::Connection
_ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject(
    const QObject*, void**, const QObject*, void**, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, const int*,
    const QMetaObject*);
void _ZN6QTimer14singleShotImplEiN2Qt9TimerTypeEPK7QObjectPN9QtPrivate15QSlotObjectBaseE(
    int, Qt::TimerType, const QObject*, QtPrivate::QSlotObjectBase*);

bool __wrap__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type, void* ret) {
    return _ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
        object, OrderedSlot::Wrap(slot), type, ret);
}

void __wrap__ZN6QTimer14singleShotImplEiN2Qt9TimerTypeEPK7QObjectPN9QtPrivate15QSlotObjectBaseE(
    int msec, Qt::TimerType timerType, const QObject* receiver, QtPrivate::QSlotObjectBase* slot) {
    _ZN6QTimer14singleShotImplEiN2Qt9TimerTypeEPK7QObjectPN9QtPrivate15QSlotObjectBaseE(msec, timerType, receiver,
                                                                                       OrderedSlot::Wrap(slot));
}

QMetaObject::Connection
__wrap__ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject(
    const QObject* sender, void** signal, const QObject* receiver, void** slotPtr, QtPrivate::QSlotObjectBase* slot,
    Qt::ConnectionType type, const int* types, const QMetaObject* senderMeta) {
    // A thread's watchers come before every other connection to it, so
    // that they run first.
    if (const QThread* thread = qobject_cast<const QThread*>(sender))
        tsanclocks::WatchThread(const_cast<QThread*>(thread));
    const bool direct = (type & ~Qt::UniqueConnection) == Qt::DirectConnection;
    return _ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject(
        sender, signal, receiver, slotPtr,
        OrderedSlot::Connect(slot, sender, sender && signal ? SignalMethod(senderMeta, signal) : -1, direct), type,
        types, senderMeta);
}

bool __wrap__ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_(
    QObject* object, const char* member, Qt::ConnectionType type, QGenericReturnArgument ret, QGenericArgument a0,
    QGenericArgument a1, QGenericArgument a2, QGenericArgument a3, QGenericArgument a4, QGenericArgument a5,
    QGenericArgument a6, QGenericArgument a7, QGenericArgument a8, QGenericArgument a9) {
    if (object)
        __tsan_release(tsanclocks::Of(object, tsanclocks::kNamedCall));
    return QMetaObject::invokeMethod(object, member, type, ret, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
}

void __wrap__ZN16QCoreApplication9postEventEP7QObjectP6QEventi(QObject* receiver, QEvent* event, int priority) {
    if (event)
        __tsan_release(event);
    QCoreApplication::postEvent(receiver, event, priority);
}

void __wrap__ZN7QObject11deleteLaterEv(QObject* object) {
    __tsan_release(tsanclocks::Of(object, tsanclocks::kDeferredDelete));
    object->deleteLater();
}

}   // extern "C"
