/*
 * Runs a repeating coarse timer that emits hostGone whenever IsHostRunning finds no host, and
 * starts the host program on demand. A timer id of 0 means no check runs, so repeated starts or
 * stops do nothing.
 */
#include "hostsupervisor.h"

#include "singleinstance.h"

#include <QTimerEvent>

CHostSupervisor::CHostSupervisor(QObject* parent, int intervalMs)
    : QObject(parent), m_interval(intervalMs) {}

void CHostSupervisor::StartAliveCheck() {
    if (!m_timerId)
        m_timerId = startTimer(m_interval, Qt::CoarseTimer);
}

void CHostSupervisor::StopAliveCheck() {
    if (m_timerId)
        killTimer(m_timerId);
    m_timerId = 0;
}

void CHostSupervisor::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timerId && !IsHostRunning())
        emit hostGone();
    // Events of other timers go on to QObject.
    QObject::timerEvent(event);
}

bool CHostSupervisor::EnsureHost() {
    if (IsHostRunning())
        return true;
    return StartHostProgram();
}
