// The start-up steps every viewer's main() shares: the single-instance
// lock (held until the object is destroyed, so keep it alive for the whole
// run), the start of the host program when it is not running, and the look
// of Qt's own texts (font "PingFang SC" 10 pt, Qt's Chinese catalogue).
#pragma once

#include <QLockFile>
#include <QProcess>
#include <QString>

class ViewerStartup {
public:
    // `appId`: the viewer's application identifier (AppId).
    explicit ViewerStartup(const QString& appId);
    ViewerStartup(const ViewerStartup&) = delete;
    ViewerStartup& operator=(const ViewerStartup&) = delete;

    // Takes the lock. False when another instance holds it, logged as
    // "%s has run : %lld %s" (program, its pid, its application name) at
    // level 3: main() then returns 0.
    bool Claim();
    // Starts the host, detached, unless its lock is held (RunMain).
    void StartHost();
    // The application font and Qt's translator (":/translations/qt_zh_CN.qm",
    // installed even when it fails to load). Needs the QApplication.
    static void InstallLook();

private:
    QLockFile m_lock;
    QProcess m_host;
};
