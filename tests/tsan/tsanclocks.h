// The clocks the ThreadSanitizer build's view of Qt hands from thread to
// thread (qtsync.cpp, qtqueued.cpp, qtpool.cpp). A clock is an address the
// sanitizer releases a thread's history into and another thread acquires
// from; those of an object are bytes inside it (its vtable pointer, never
// another clock or a lock of ours), so they go when the object is freed.
#pragma once

class QObject;
class QThread;

namespace tsanclocks {

enum Clock {
    kThreadEnd = 0,      // a QThread's run has ended
    kDeferredDelete = 1, // deleteLater of the object was asked for
    kNamedCall = 2,      // a queued call by name to the object was posted
    kPoolDone = 3,       // a runnable of the QThreadPool has ended
    kThreadStart = 4,    // the QThread was started
};

inline void* Of(const void* object, Clock clock) {
    return const_cast<char*>(static_cast<const char*>(object)) + clock;
}

// Releases the calling thread's history into the clocks of the queued
// connections by pointer of `sender`'s signal (its method index): their
// slots acquire it when the call is delivered.
void ReleaseQueued(const QObject* sender, int signalMethod);

// Connects, once per thread object, the watchers of its start and end; to
// be done before any other connection of ours to its signals.
void WatchThread(QThread* thread);

}   // namespace tsanclocks
