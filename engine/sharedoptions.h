// A process-wide options record read and written whole under a mutex: the
// render threads' variants, set at start-up and read by each new thread.
#pragma once

#include "sync.h"

#include <QMutex>

template <class T>
class CSharedOptions {
public:
    void Set(const T& options) {
        Sync lock(&m_mutex);
        m_options = options;
    }
    T Get() {
        Sync lock(&m_mutex);
        return m_options;
    }

private:
    QMutex m_mutex;
    T m_options;
};
