// Host supervision of a main window: the 3-s alive check (hostGone() when the
// host's lock is free) and the start of the host before a request. Neither
// waits on the GUI thread: the lock is tested without waiting (TestLock),
// and the host is started detached, once per few seconds at most
// (StartHostProgram).
#pragma once

#include <QObject>

class CHostSupervisor : public QObject {
    Q_OBJECT

public:
    explicit CHostSupervisor(QObject* parent, int intervalMs = 3000);

    void StartAliveCheck();
    void StopAliveCheck();
    // Before a request: start the host detached when it is not running, so
    // that it outlives the viewer. Returns whether it runs or was started
    // (now or in the last few seconds).
    bool EnsureHost();

signals:
    void hostGone();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    int m_interval;
    int m_timerId = 0;
};
