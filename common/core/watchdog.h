// Ends the own process with a code when a step that must never wait for
// ever (one that may read a file another user can swap in) has not ended
// within its limit: the step's thread is stuck, so the watchdog's own
// thread logs `what` and ends the process (killApplication). Stopped when
// the object goes.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class Watchdog {
public:
    Watchdog(int limitMs, std::string what, int exitCode);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_stopped = false;
    std::thread m_thread;
};
