// A thread that runs one function: what tests start their workers with.
// Not QThread::create: the thread it makes runs the function inside
// libstdc++'s call_once (a deferred std::future), and the ThreadSanitizer
// build sees nothing of what runs there.
#pragma once

#include <QThread>

#include <functional>
#include <utility>

class WorkerThread : public QThread {
public:
    explicit WorkerThread(std::function<void()> body) : m_body(std::move(body)) {}

private:
    void run() override { m_body(); }

    std::function<void()> m_body;
};
