#include "firstatexit.h"

#include <atomic>

namespace {
std::atomic<FirstAtExit::Step> s_steps[FirstAtExit::kMaxSteps] = {};
std::atomic<int> s_count{0};
std::atomic<bool> s_ran{false};

// Destroyed as the first thing exit() does on the thread that calls it
// (C++ destroys the calling thread's thread-local objects before any
// object of static storage and before the atexit() handlers), and when
// the thread ends on its own.
struct ThreadGuard {
    bool armed = false;
    ~ThreadGuard() {
        if (armed)
            FirstAtExit::Run();
    }
};
thread_local ThreadGuard t_guard;
}   // namespace

bool FirstAtExit::Add(Step step) {
    const int index = s_count.fetch_add(1);
    if (index >= kMaxSteps) {
        s_count.fetch_sub(1);
        return false;
    }
    s_steps[index].store(step);
    return true;
}

void FirstAtExit::ArmThisThread() {
    t_guard.armed = true;
}

void FirstAtExit::DisarmThisThread() {
    t_guard.armed = false;
}

void FirstAtExit::Run() {
    if (s_ran.exchange(true))
        return;
    const int count = s_count.load() < kMaxSteps ? s_count.load() : kMaxSteps;
    for (int i = 0; i < count; ++i) {
        if (Step step = s_steps[i].load())
            step();
    }
}
