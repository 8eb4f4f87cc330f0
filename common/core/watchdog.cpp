/*
 * A thread started at construction waits up to limitMs for the destructor's stop, and without it
 * logs and ends the process with exitCode.
 */
#include "watchdog.h"

#include "log.h"
#include "processexit.h"

#include <chrono>

// m_thread is declared last, so the mutex, condition and flag exist before the thread uses them.
Watchdog::Watchdog(int limitMs, std::string what, int exitCode)
    : m_thread([this, limitMs, what = std::move(what), exitCode] {
          std::unique_lock<std::mutex> lock(m_mutex);
          // The predicate catches a stop set before the wait began.
          if (m_done.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return m_stopped; }))
              return;
          LogManager::GetInstance()->Msg(4, "Application Error: %s did not end within %d ms: ended with code %d",
                                         what.c_str(), limitMs, exitCode);
          killApplication(exitCode);
      }) {}

Watchdog::~Watchdog() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
    }
    m_done.notify_one();
    m_thread.join();
}
