/*
 * Quit raises the flag, interrupts the thread and wakes every wait it might be in, both its own
 * nap and the three queues; Nap sleeps on the condition that Quit signals.
 */
#include "enginethread.h"

#include "inputpacketqueue.h"
#include "log.h"
#include "outaudioframequeue.h"
#include "outvideoframequeue.h"
#include "sync.h"

#include <QDeadlineTimer>

void CEngineThread::Quit() {
    LogManager::GetInstance()->Msg(1, "[thread]%s quit", metaObject()->className());
    m_quit = true;
    requestInterruption();   // ends a blocking service request of the thread
    {
        // Taken so the wake cannot fall between Nap's flag check and its wait.
        Sync lock(&m_napMutex);
        m_napCond.wakeAll();
    }
    InputPacketQueue::GetInstance()->WakeAll();
    OutVideoFrameQueue::GetInstance()->WakeAll();
    OutAudioFrameQueue::GetInstance()->WakeAll();
}

bool CEngineThread::Nap(int ms) {
    Sync lock(&m_napMutex);
    if (!m_quit.load())
        m_napCond.wait(&m_napMutex, QDeadlineTimer(ms));
    return !m_quit.load();
}
