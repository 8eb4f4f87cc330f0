// Base of the engine's three FIFOs. The list operations do not lock: every
// operation of a subclass holds m_mutex for its whole run. Threads that
// find a queue empty (or full) wait on its condition instead of polling;
// every change of the list and WakeAll wake them.
//
// Optionally bounded by bytes: with a limit set, Full() reports an entry
// that would take the queue past the limit while it already holds at
// least m_minEntries entries (so that one oversized entry never blocks).
#pragma once

#include "element.h"

#include <QMutex>
#include <QObject>
#include <QWaitCondition>
#include <atomic>
#include <deque>

class CQueue : public QObject {
    Q_OBJECT

public:
    int Size();
    bool Empty();
    qint64 Bytes();
    // 0 = unbounded.
    void SetByteLimit(qint64 limit);
    qint64 GetByteLimit();

    // Waits up to `ms` for an entry; true when there is one. Returns at
    // once when `quit` is set.
    bool WaitNotEmpty(int ms, const std::atomic<bool>* quit = nullptr);
    // Waits up to `ms` until an entry of `bytes` fits; true when it does.
    bool WaitRoom(qint64 bytes, int ms, const std::atomic<bool>* quit = nullptr);
    // Waits up to `ms` for any change of the list.
    void WaitChange(int ms, const std::atomic<bool>* quit = nullptr);
    // Wakes every waiting thread (a quit flag or the state has changed).
    void WakeAll();

protected:
    explicit CQueue(int minEntries);

    int Push(const CElement& e);
    int Front(CElement& e);
    int Pop(CElement& e);
    // Removes everything and hands it to the caller for freeing.
    std::deque<CElement> TakeAll();
    bool Full(qint64 bytes) const;

    QMutex m_mutex;
    std::deque<CElement> m_list;

private:
    static bool Quit(const std::atomic<bool>* quit) { return quit && quit->load(); }

    QWaitCondition m_changed;
    qint64 m_bytes = 0;
    qint64 m_byteLimit = 0;
    const int m_minEntries;
};
