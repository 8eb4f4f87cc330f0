// Switching the default profile's HTTP cache off has the web engine clear
// that cache on its own threads, and an engine torn down while the clear
// still runs crashes the process in its teardown. A window closed as soon as
// it is up (a signal that came while the viewer started) therefore lets the
// engine run on for what is left of kSettleMs after the switch before the
// teardown; a window closed later waits for nothing.
#pragma once

namespace CacheClearWait {

constexpr int kSettleMs = 3000;

// The profile's cache was just switched off (GUI thread).
void Started();
// Before the window and the application object go: runs the event loop for
// what is left of kSettleMs since Started, if anything.
void BeforeTeardown();

}   // namespace CacheClearWait
