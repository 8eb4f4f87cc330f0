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

    // Takes the lock. False when main() must return ExitCode() at once:
    //  - another instance holds the lock, logged as "%s has run : %lld %s"
    //    (program, its pid, its application name) at level 3 (code 0);
    //  - the viewer's lock file, its host-link server name or the host's
    //    lock file, or the removal file of either lock, belongs to another
    //    user: logged at level 4 and shown to the user (code 1). Such a
    //    file is never taken for a running instance, and the viewer never
    //    runs without its own server;
    //  - the temporary folder takes no lock file (full, read-only), or
    //    something that is no lock file of this user stands at its name:
    //    logged at level 4 and shown naming the folder and the reason
    //    (code 1);
    //  - taking the lock did not end within kLockLimitMs (another user
    //    swapped a FIFO in under its name): logged, and the process ends
    //    with code 1 at once.
    // The lock file is read only when it is a regular file of this user.
    bool Claim();
    int ExitCode() const { return m_exitCode; }
    // Well above what taking the lock takes on a loaded machine.
    static constexpr int kLockLimitMs = 10000;
    // Starts the host, detached, unless its lock is held (RunMain).
    void StartHost();
    // The application font and Qt's translator (":/translations/qt_zh_CN.qm",
    // installed even when it fails to load). Needs the QApplication.
    static void InstallLook();

private:
    QString m_appId;
    QLockFile m_lock;
    QProcess m_host;
    int m_exitCode = 0;
};
