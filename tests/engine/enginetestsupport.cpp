/*
 * Prepares the engine for a test binary and gives tests a polling wait and a thread-state check.
 */
#include "enginetestsupport.h"

#include "enginetestconsumers.h"
#include "engineinit.h"
#include "log.h"
#include "threadmanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

extern "C" {
#include <libavutil/log.h>
}

void EngineTest::Init() {
    av_log_set_level(AV_LOG_ERROR);
    if (qEnvironmentVariableIsSet("KESTU_LOG_LEVEL"))
        LogManager::GetInstance()->init();
    else
        LogManager::GetInstance()->SetLevel(4);
    EngineInit();
    TestConsumers::Register();
}

// done is checked before each wait, with events processed between 10-ms sleeps so queued signals
// reach the test thread; false once more than ms have passed.
bool EngineTest::WaitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    return true;
}

bool EngineTest::Running(int type) {
    // True until the registry reports the thread of that type finished.
    return !ThreadManager::GetInstance()->IsFinished(type);
}
