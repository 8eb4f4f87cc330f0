// The ThreadSanitizer build's view of QThreadPool (see qtsync.cpp): what a
// thread did before it handed a runnable to the pool happens before the
// runnable runs, and every runnable of the pool happens before a
// waitForDone of that pool that saw them all end. Runnables handed over by
// tryStart, and the wait of the pool's destructor, are not seen.
#include "tsanclocks.h"

#include <QRunnable>
#include <QThreadPool>
#include <sanitizer/tsan_interface.h>

#include <functional>

namespace {

// Runs a runnable of ours on the pool's thread, with the orderings above.
class OrderedRunnable : public QRunnable {
public:
    OrderedRunnable(QRunnable* inner, QThreadPool* pool) : m_inner(inner), m_pool(pool) {
        setAutoDelete(true);
        __tsan_release(this);
    }

    void run() override {
        __tsan_acquire(this);
        m_inner->run();
        if (m_inner->autoDelete())
            delete m_inner;
        __tsan_release(tsanclocks::Of(m_pool, tsanclocks::kPoolDone));
    }

private:
    QRunnable* m_inner;
    QThreadPool* m_pool;
};

}   // namespace

extern "C" {

void __wrap__ZN11QThreadPool5startEP9QRunnablei(QThreadPool* pool, QRunnable* runnable, int priority) {
    pool->start(runnable ? new OrderedRunnable(runnable, pool) : runnable, priority);
}

void __wrap__ZN11QThreadPool5startESt8functionIFvvEEi(QThreadPool* pool, std::function<void()> function,
                                                      int priority) {
    pool->start(new OrderedRunnable(QRunnable::create(std::move(function)), pool), priority);
}

bool __wrap__ZN11QThreadPool11waitForDoneEi(QThreadPool* pool, int msecs) {
    const bool done = pool->waitForDone(msecs);
    if (done)
        __tsan_acquire(tsanclocks::Of(pool, tsanclocks::kPoolDone));
    return done;
}

}   // extern "C"
