/*
 * Records when the cache was switched off and, at teardown, runs a nested event loop for what is
 * left of kSettleMs. Closing 1200 ms after Started waits 1800 ms.
 */
#include "cacheclearwait.h"

#include "log.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace CacheClearWait {

namespace {
QElapsedTimer s_started;
}

void Started() {
    s_started.start();
}

void BeforeTeardown() {
    // Without a call to Started, nothing is waited for.
    if (!s_started.isValid())
        return;
    const qint64 left = kSettleMs - s_started.elapsed();
    if (left <= 0)
        return;
    LogManager::GetInstance()->Msg(2, "closed %lld ms after the web engine's cache was switched off: the engine "
                                      "runs on %lld ms before it goes", static_cast<long long>(s_started.elapsed()),
                                   static_cast<long long>(left));
    QEventLoop loop;
    QTimer::singleShot(int(left), &loop, &QEventLoop::quit);
    loop.exec();
}

}   // namespace CacheClearWait
