// The web engine's environment, set before the first web view or profile
// exists: the viewer's Chromium flag is added to the flags the environment
// already carries (they may hold what the engine needs to run at all, such
// as --no-sandbox), and remote debugging is switched on only for a port the
// service configuration names, listening on the loopback address alone.
#pragma once

#include <QByteArray>

namespace WebEngineEnv {

// `flags` with `flag` appended unless it is already among them.
QByteArray AppendFlag(const QByteArray& flags, const QByteArray& flag);
// Sets QTWEBENGINE_CHROMIUM_FLAGS and QTWEBENGINE_REMOTE_DEBUGGING for
// `remoteDebugPort` (0 or out of range: off, and an inherited setting is
// removed).
void Prepare(int remoteDebugPort);

}   // namespace WebEngineEnv
