// Base of the shared-data holders: a parentless QObject that carries the one
// mutex guarding the holder's whole record.
#pragma once

#include "sync.h"

#include <QMutex>
#include <QObject>

class CData : public QObject {
    Q_OBJECT

public:
    CData();
    ~CData() override;

protected:
    // Whole-record copies under the mutex.
    template <class T>
    void CopyOut(const T& held, T& out) const {
        Sync lock(&m_mutex);
        out = held;
    }
    template <class T>
    void CopyIn(T& held, const T& in) {
        Sync lock(&m_mutex);
        held = in;
    }

    mutable QMutex m_mutex;
};
