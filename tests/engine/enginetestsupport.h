// Shared set-up of the engine tests.
#pragma once

#include <functional>

namespace EngineTest {
// Engine start-up with the test consumers as render threads; FFmpeg's own
// log is limited to errors.
void Init();
// Polls `done` every 10 ms (running events) until it holds or `ms` pass.
bool WaitUntil(const std::function<bool()>& done, int ms);
// Whether a thread of the type is registered and still running.
bool Running(int type);
}   // namespace EngineTest
