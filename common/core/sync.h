// Scoped lock over a mutex pointer; a null pointer means no locking.
#pragma once

#include <QMutex>

class Sync {
public:
    explicit Sync(QMutex* mutex) : m_mutex(mutex) {
        if (m_mutex)
            m_mutex->lock();
    }
    ~Sync() {
        if (m_mutex)
            m_mutex->unlock();
    }
    Sync(const Sync&) = delete;
    Sync& operator=(const Sync&) = delete;

private:
    QMutex* m_mutex;
};
