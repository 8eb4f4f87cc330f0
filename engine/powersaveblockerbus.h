// The session bus side of one CPowerSaveBlocker. It lives on the
// application's thread, whose event loop delivers the replies; every call is
// asynchronous. Per service it keeps the cookie of the inhibition it holds
// (0: none), whether an "Inhibit" is on its way, and whether the service
// proved absent (then it is not asked again for the life of the blocker).
#pragma once

#include <QObject>

class QDBusPendingCallWatcher;

class CPowerSaveBlockerBus : public QObject {
    Q_OBJECT

public:
    CPowerSaveBlockerBus();

    // Inhibits at every present service that holds no inhibition.
    void Apply();
    // Releases every inhibition held; one still on its way is released when
    // its cookie arrives.
    void Remove();
    // The blocker is gone: Remove, then delete this once no "Inhibit" is on
    // its way any more.
    void Retire();

private:
    static const int kServices = 2;

    bool BusReady();
    void SendInhibit(int index);
    void SendRelease(int index, quint32 cookie);
    void OnInhibitReply(int index, QDBusPendingCallWatcher* watcher);
    void FinishIfRetired();

    quint32 m_cookies[kServices] = {0, 0};
    bool m_pending[kServices] = {false, false};
    bool m_absent[kServices] = {false, false};
    bool m_wanted = false;
    bool m_retired = false;
    bool m_noBus = false;
};
