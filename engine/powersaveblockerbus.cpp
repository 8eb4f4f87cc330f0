/*
 * Talks to both inhibit services on the session bus without blocking. For each service it keeps a
 * cookie, an in-flight flag and an absent flag. Apply sends Inhibit where nothing is held or
 * pending. Each reply either stores its cookie or, if Remove or Retire came in the meantime,
 * releases it at once. Retire releases what is held, then deletes the object once no Inhibit reply
 * is still awaited, so a cookie that arrives late is still released.
 */
#include "powersaveblockerbus.h"

#include "log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

struct Service {
    const char* name;   // also the interface
    const char* path;
    // The release method's name differs in case between the two services, so it is kept per row.
    const char* release;
};

const Service kServiceTable[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "UnInhibit"},
    {"org.gnome.SessionManager", "/org/gnome/SessionManager", "Uninhibit"},
};

const char kApplication[] = "kestu";
const char kReason[] = "video-play";
// GNOME: inhibit the session from being marked idle.
const quint32 kGnomeInhibitIdle = 8;

// Index 0 is the freedesktop screen saver and 1 the GNOME session manager. Callers pass only 0 or
// 1.
QDBusMessage Call(int index, const char* method) {
    const Service& s = kServiceTable[index];
    return QDBusMessage::createMethodCall(QLatin1String(s.name), QLatin1String(s.path), QLatin1String(s.name),
                                          QLatin1String(method));
}

// Replies telling that nobody offers the call: asking again will not help.
bool MeansAbsent(const QDBusError& error) {
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
        return true;
    default:
        // NameHasNoOwner has no QDBusError type of its own here, so it is matched by name.
        return error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
    }
}

}   // namespace

CPowerSaveBlockerBus::CPowerSaveBlockerBus() : QObject(nullptr) {}

void CPowerSaveBlockerBus::Apply() {
    m_wanted = true;
    // Skips absent services, services whose reply is still awaited (that reply decides), and
    // services already held.
    for (int i = 0; i < kServices; ++i)
        if (!m_absent[i] && !m_pending[i] && m_cookies[i] == 0)
            SendInhibit(i);
}

void CPowerSaveBlockerBus::Remove() {
    m_wanted = false;
    for (int i = 0; i < kServices; ++i) {
        if (m_cookies[i] != 0) {
            SendRelease(i, m_cookies[i]);
            // The cookie is cleared at once, so a failed release is never tried again.
            m_cookies[i] = 0;
        }
    }
}

void CPowerSaveBlockerBus::Retire() {
    Remove();
    m_retired = true;
    FinishIfRetired();
}

bool CPowerSaveBlockerBus::BusReady() {
    if (m_noBus)
        return false;
    if (QDBusConnection::sessionBus().isConnected())
        return true;
    LogManager::GetInstance()->Msg(3, "power save blocker: no session bus, screen saver not inhibited");
    // No bus is latched: every later Inhibit and release is skipped without asking again.
    m_noBus = true;
    return false;
}

void CPowerSaveBlockerBus::SendInhibit(int index) {
    if (!BusReady())
        return;
    QDBusMessage call = Call(index, "Inhibit");
    // Freedesktop takes (application, reason). GNOME takes (application, toplevel window id 0,
    // reason, flags).
    if (index == 0)
        call << QString::fromLatin1(kApplication) << QString::fromLatin1(kReason);
    else
        call << QString::fromLatin1(kApplication) << quint32(0) << QString::fromLatin1(kReason) << kGnomeInhibitIdle;
    // Set before the call leaves, so an Apply during the wait sends no second Inhibit.
    m_pending[index] = true;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, index](QDBusPendingCallWatcher* w) { OnInhibitReply(index, w); });
}

void CPowerSaveBlockerBus::OnInhibitReply(int index, QDBusPendingCallWatcher* watcher) {
    watcher->deleteLater();
    m_pending[index] = false;
    const QDBusPendingReply<quint32> reply = *watcher;
    if (reply.isError()) {
        const QDBusError error = reply.error();
        LogManager::GetInstance()->Msg(3, "%d , failed: %s", index, qUtf8Printable(error.name()));
        // Other errors latch nothing, so a later Apply tries that service again.
        if (error.type() == QDBusError::Disconnected)
            m_noBus = true;
        else if (MeansAbsent(error))
            m_absent[index] = true;
    } else if (m_wanted && !m_retired) {
        m_cookies[index] = reply.value();
        LogManager::GetInstance()->Msg(1, "%d , inhibited", index);
    } else {
        // Paused, stopped or gone while the call was on its way.
        SendRelease(index, reply.value());
    }
    // This reply may have been the last one pending, which lets a retired object delete itself.
    FinishIfRetired();
}

void CPowerSaveBlockerBus::SendRelease(int index, quint32 cookie) {
    if (!BusReady())
        return;
    QDBusMessage call = Call(index, kServiceTable[index].release);
    call << cookie;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    // Release replies are not waited for by Retire. Their watchers are children of this object and
    // go with it.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [index](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (w->isError())
            LogManager::GetInstance()->Msg(3, "%d , release failed: %s", index, qUtf8Printable(w->error().name()));
        else
            LogManager::GetInstance()->Msg(1, "%d , released", index);
    });
}

void CPowerSaveBlockerBus::FinishIfRetired() {
    if (!m_retired)
        return;
    for (int i = 0; i < kServices; ++i)
        if (m_pending[i])
            return;
    deleteLater();
}
