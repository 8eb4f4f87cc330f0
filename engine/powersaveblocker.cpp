/*
 * Filters repeated apply and remove requests through m_applied and forwards only the changes, as
 * queued calls, to a CPowerSaveBlockerBus that runs on the application's thread. Without an
 * application object no bus is made, and every call does nothing.
 */
#include "powersaveblocker.h"

#include "log.h"
#include "powersaveblockerbus.h"

#include <QCoreApplication>
#include <QThread>

CPowerSaveBlocker::CPowerSaveBlocker(QObject* parent) : QObject(parent) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        LogManager::GetInstance()->Msg(3, "power save blocker: no application, screen saver not inhibited");
        return;
    }
    m_bus = new CPowerSaveBlockerBus;
    m_bus->moveToThread(app->thread());
}

CPowerSaveBlocker::~CPowerSaveBlocker() {
    if (m_bus)
        Post(&CPowerSaveBlockerBus::Retire);
}

void CPowerSaveBlocker::ApplyBlock() {
    if (m_applied)
        return;
    m_applied = true;
    Post(&CPowerSaveBlockerBus::Apply);
}

void CPowerSaveBlocker::RemoveBlock() {
    if (!m_applied)
        return;
    m_applied = false;
    Post(&CPowerSaveBlockerBus::Remove);
}

void CPowerSaveBlocker::Post(void (CPowerSaveBlockerBus::*step)()) {
    if (!m_bus)
        return;
    CPowerSaveBlockerBus* bus = m_bus;
    // The lambda captures the bus rather than this, so a queued step still runs after the blocker
    // is destroyed. Retire is what later deletes the bus.
    QMetaObject::invokeMethod(bus, [bus, step] { (bus->*step)(); }, Qt::QueuedConnection);
}
