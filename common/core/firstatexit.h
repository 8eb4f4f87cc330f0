// What must happen first when the process ends through exit() (Qt's X
// platform plugin calls it when its X server has gone), before anything
// else of the process's own clean-up: before the handlers registered with
// atexit(), the destructors of static objects and the clean-up of the
// libraries (the GL driver, the sound server's client), some of which
// other threads may still be using.
//
// The steps run on the thread that calls exit(), as the first thing
// exit() does there (the destruction of that thread's thread-local
// objects), when that thread is armed: the GUI thread once armed, and a
// worker thread (CBaseThread) while it runs. They run once, however many
// threads end the process: an armed thread that calls exit() while another
// runs them waits until they are done (most end the process), so that its
// exit() never goes on to the clean-up under them. They also run when
// main() returns on an armed thread. A step must not wait without a bound
// for another thread.
#pragma once

class FirstAtExit {
public:
    using Step = void (*)();

    // Adds a step; the steps run in the order they were added. False when
    // there is no room (kMaxSteps). Any thread.
    static bool Add(Step step);
    // The calling thread runs the steps when it ends the process through
    // exit(); Disarm stops that (a worker thread that ends on its own).
    static void ArmThisThread();
    static void DisarmThisThread();
    // Runs the steps now, unless they ran before (what exit() does on an
    // armed thread).
    static void Run();

    static constexpr int kMaxSteps = 8;
};
