/*
 * Prepares the web engine's process environment. The GPU rasterization flag is merged into any
 * inherited Chromium flags, and remote debugging is either bound to the loopback address or
 * removed.
 */
#include "webengineenv.h"

#include "log.h"

#include <QList>

namespace WebEngineEnv {

QByteArray AppendFlag(const QByteArray& flags, const QByteArray& flag) {
    // simplified() collapses runs of whitespace, so splitting on one space yields whole words: "
    // --a  --b " gives --a and --b. Only an exact word match counts as present.
    const QList<QByteArray> words = flags.simplified().split(' ');
    if (words.contains(flag))
        return flags;
    const QByteArray trimmed = flags.trimmed();
    return trimmed.isEmpty() ? flag : trimmed + ' ' + flag;
}

void Prepare(int remoteDebugPort) {
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            AppendFlag(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), QByteArrayLiteral("--enable-gpu-rasterization")));
    // Only 1 to 65535 are valid TCP ports; 0 or a negative value means off.
    if (remoteDebugPort > 0 && remoteDebugPort < 65536) {
        qputenv("QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + QByteArray::number(remoteDebugPort));
        LogManager::GetInstance()->Msg(2, "remote debugging on 127.0.0.1:%d", remoteDebugPort);
    } else if (qEnvironmentVariableIsSet("QTWEBENGINE_REMOTE_DEBUGGING")) {
        // Anyone who reaches the port controls the pages, login included.
        qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
        LogManager::GetInstance()->Msg(3, "remote debugging is off unless the service configuration names a port");
    }
}

}   // namespace WebEngineEnv
