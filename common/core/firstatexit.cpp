#include "firstatexit.h"

#include <atomic>
#include <mutex>

namespace {
std::atomic<FirstAtExit::Step> s_steps[FirstAtExit::kMaxSteps] = {};
std::atomic<int> s_count{0};
std::atomic<bool> s_ran{false};
// Held while the steps run. Its destructor does nothing: a thread may
// still wait for it while the process's static objects go.
std::mutex s_running;
thread_local bool t_running = false;   // this thread runs the steps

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
    // A step of this thread that ends the process through exit() itself.
    if (t_running)
        return;
    // Another thread that ends the process meanwhile waits here until the
    // steps are done (most end the process), so that its exit() never goes
    // on to the clean-up under steps still at work.
    std::lock_guard<std::mutex> lock(s_running);
    if (s_ran.exchange(true))
        return;
    t_running = true;
    const int count = s_count.load() < kMaxSteps ? s_count.load() : kMaxSteps;
    for (int i = 0; i < count; ++i) {
        if (Step step = s_steps[i].load())
            step();
    }
    t_running = false;
}
