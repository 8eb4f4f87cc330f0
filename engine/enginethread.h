// Base of the engine's worker threads: a quit flag that Quit raises and
// waits that end as soon as it is raised. Quit also wakes the threads that
// wait on the engine queues (it runs under the registry's mutex and takes
// only the queues' mutexes, which are never held while calling the
// registry).
#pragma once

#include "basethread.h"

#include <QMutex>
#include <QWaitCondition>
#include <atomic>

class CEngineThread : public CBaseThread {
    Q_OBJECT

public:
    void Quit() override;
    bool Quitting() const { return m_quit.load(); }

protected:
    // Sleeps up to `ms`; false when the thread has been asked to quit.
    bool Nap(int ms);

    std::atomic<bool> m_quit{false};

private:
    QMutex m_napMutex;
    QWaitCondition m_napCond;
};
