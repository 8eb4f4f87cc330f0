// Keeps the desktop from blanking the screen or going idle while media
// plays: inhibits at the session bus services "org.freedesktop.ScreenSaver"
// and "org.gnome.SessionManager" and later releases the inhibitions.
//
// Each render thread owns one blocker and calls ApplyBlock for every frame it
// takes and RemoveBlock while paused or stopped. Only a change between the
// two reaches the bus, and it does so asynchronously: the blocker hands the
// change to its CPowerSaveBlockerBus on the application's thread and never
// waits for the bus itself, so it may be used from a thread without an event
// loop.
#pragma once

#include <QObject>

class CPowerSaveBlockerBus;

class CPowerSaveBlocker : public QObject {
    Q_OBJECT

public:
    explicit CPowerSaveBlocker(QObject* parent = nullptr);
    // Releases, in the background, whatever is still held or on its way.
    ~CPowerSaveBlocker() override;

    void ApplyBlock();
    void RemoveBlock();

private:
    void Post(void (CPowerSaveBlockerBus::*step)());

    CPowerSaveBlockerBus* m_bus = nullptr;
    bool m_applied = false;
};
