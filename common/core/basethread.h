// Base of every worker thread. The thread registry (ThreadManager) creates
// the engine's threads by type, tells threads of one type apart by a data
// tag and marks a thread invalid once it has been asked to stop.
//
// A subclass's run() first calls CBaseThread::run() and then works until
// its Quit() has been called. Quit() only raises a stop request: it runs
// with the registry's mutex held and must not call the registry.
// While it runs, the thread is armed for an end of the process through
// exit() (FirstAtExit).
#pragma once

#include <QMutex>
#include <QString>
#include <QThread>
#include <QVariant>

class CBaseThread : public QThread {
    Q_OBJECT

public:
    CBaseThread();
    ~CBaseThread() override;

    int GetState();
    void SetState(int state);
    // Written by the registry before the thread starts; not locked.
    int GetType() const;
    void SetType(int type);
    // Records the calling thread's POSIX id.
    void SetThreadId();
    quint64 GetThreadId();
    void SetData(const QVariant& data);
    QVariant GetData();
    void SetValid(bool valid);
    bool GetValid();

    void run() override;
    virtual void Quit();

private:
    int m_state = 0;
    int m_type = 0;
    bool m_valid = true;
    quint64 m_tId = 0;
    QString m_name;
    QVariant m_var;
    QMutex m_mutex;
};
