/*
 * Holds a deque, a running byte total and one condition that every change signals. The protected
 * list operations expect the caller to hold m_mutex; the public queries and waits take it
 * themselves. Each wait loops on its predicate against one deadline, so early wakes never stretch
 * the total wait.
 */
#include "queue.h"

#include "sync.h"

#include <QDeadlineTimer>

CQueue::CQueue(int minEntries) : QObject(nullptr), m_minEntries(minEntries) {}

int CQueue::Push(const CElement& e) {
    m_list.push_back(e);
    m_bytes += e.bytes;
    m_changed.wakeAll();
    // Push never checks the byte limit; Full is where the limit is reported.
    return 1;
}

int CQueue::Front(CElement& e) {
    if (m_list.empty())
        return -1;
    e = m_list.front();
    return 1;
}

int CQueue::Pop(CElement& e) {
    if (m_list.empty())
        return -1;
    e = m_list.front();
    m_list.pop_front();
    m_bytes -= e.bytes;
    m_changed.wakeAll();
    return 1;
}

std::deque<CElement> CQueue::TakeAll() {
    std::deque<CElement> all;
    all.swap(m_list);
    m_bytes = 0;
    m_changed.wakeAll();
    return all;
}

bool CQueue::Full(qint64 bytes) const {
    // With a 16 MiB limit and m_minEntries 1, a queue holding one 10 MiB entry is full for an 8
    // MiB entry, while an empty queue takes any size.
    return m_byteLimit > 0 && static_cast<int>(m_list.size()) >= m_minEntries &&
           m_bytes + bytes > m_byteLimit;
}

int CQueue::Size() {
    Sync lock(&m_mutex);
    return static_cast<int>(m_list.size());
}

bool CQueue::Empty() {
    Sync lock(&m_mutex);
    return m_list.empty();
}

qint64 CQueue::Bytes() {
    Sync lock(&m_mutex);
    return m_bytes;
}

void CQueue::SetByteLimit(qint64 limit) {
    Sync lock(&m_mutex);
    // A negative limit becomes 0 (unbounded), and the waiters wake to check again.
    m_byteLimit = limit > 0 ? limit : 0;
    m_changed.wakeAll();
}

qint64 CQueue::GetByteLimit() {
    Sync lock(&m_mutex);
    return m_byteLimit;
}

bool CQueue::WaitNotEmpty(int ms, const std::atomic<bool>* quit) {
    Sync lock(&m_mutex);
    QDeadlineTimer deadline(ms);
    while (m_list.empty() && !Quit(quit)) {
        if (!m_changed.wait(&m_mutex, deadline))
            break;
    }
    return !m_list.empty();
}

bool CQueue::WaitRoom(qint64 bytes, int ms, const std::atomic<bool>* quit) {
    Sync lock(&m_mutex);
    QDeadlineTimer deadline(ms);
    while (Full(bytes) && !Quit(quit)) {
        if (!m_changed.wait(&m_mutex, deadline))
            break;
    }
    return !Full(bytes);
}

void CQueue::WaitChange(int ms, const std::atomic<bool>* quit) {
    Sync lock(&m_mutex);
    if (!Quit(quit))
        m_changed.wait(&m_mutex, QDeadlineTimer(ms));
}

void CQueue::WakeAll() {
    Sync lock(&m_mutex);
    m_changed.wakeAll();
}
