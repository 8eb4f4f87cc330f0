#include "hostsupervisor.h"

#include "appid.h"
#include "log.h"
#include "singleinstance.h"

#include <QProcess>
#include <QTimerEvent>

CHostSupervisor::CHostSupervisor(QObject* parent, int intervalMs)
    : QObject(parent), m_interval(intervalMs) {}

void CHostSupervisor::StartAliveCheck() {
    if (!m_timerId)
        m_timerId = startTimer(m_interval, Qt::CoarseTimer);
}

void CHostSupervisor::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timerId && !IsHostRunning())
        emit hostGone();
    QObject::timerEvent(event);
}

bool CHostSupervisor::EnsureHost() {
    if (IsHostRunning())
        return true;
    if (!QProcess::startDetached(QLatin1String(AppId::kHostProgram), {})) {
        LogManager::GetInstance()->Msg(1, "boot Player failed!");
        return false;
    }
    return true;
}
