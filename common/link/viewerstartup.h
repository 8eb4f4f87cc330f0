// The start-up steps every viewer's main() shares: the temporary folder
// resolved once (TempFolder), the single-instance lock (once taken, held by
// ViewerNames until the object is destroyed, so keep it alive for the whole
// run), the start of the host program when it is not running, the end
// signals that close the main window as its close button does (EndSignals),
// and the look of Qt's own texts (font "PingFang SC" 10 pt, Qt's Chinese
// catalogue). The object's end is the viewer's clean end: its names in the
// temporary folder are given up (ViewerNames).
#pragma once

#include <QLockFile>
#include <QProcess>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

class ViewerStartup {
public:
    // `appId`: the viewer's application identifier (AppId). Resolves the
    // temporary folder.
    explicit ViewerStartup(const QString& appId);
    ~ViewerStartup();
    ViewerStartup(const ViewerStartup&) = delete;
    ViewerStartup& operator=(const ViewerStartup&) = delete;

    // Takes the lock in the temporary folder. False when main() must
    // return ExitCode() at once:
    //  - the temporary folder does not exist or is no folder, or its path
    //    leaves no room for the name of the viewer's server socket: logged
    //    at level 4 and shown naming the folder and the cause (code 1);
    //    nothing is made anywhere;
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
    // From just before the lock is taken, SIGTERM, SIGINT and SIGHUP no
    // longer end the process at once (EndSignals): give the window to
    // Watch. A refused start ends on them as before.
    bool Claim();
    int ExitCode() const { return m_exitCode; }
    // Well above what taking the lock takes on a loaded machine.
    static constexpr int kLockLimitMs = 10000;
    // Starts the host, detached, unless its lock is held (RunMain).
    void StartHost();
    // The main window, once made (before its event loop runs). Its close
    // is the viewer's end (ViewerEnd): as the end begins, before any other
    // window ends and before anything the viewer waits for as it ends, the
    // viewer's names are given up, so that a new start takes them and no
    // record comes to this one any more (the host's connection is closed,
    // records not yet handled are dropped unanswered: the host starts a new
    // viewer for them), then `stop` runs (the window acts on nothing more);
    // then every other window ends with it. SIGTERM, SIGINT and SIGHUP
    // close it as its close button does, once.
    void Watch(QWidget* window, std::function<void()> stop = {});
    // The code main() returns once the event loop returned `result`: a
    // failed start's own (ViewerEnd::Fail), else `result`.
    static int EndCode(int result);
    // The application font and Qt's translator (":/translations/qt_zh_CN.qm",
    // installed even when it fails to load). Needs the QApplication.
    static void InstallLook();

private:
    QString m_appId;
    bool m_folderFound = false;
    QString m_folderProblem;   // why the temporary folder cannot be used
    QString m_lockPath;                  // in the folder as resolved
    std::unique_ptr<QLockFile> m_lock;   // until taken (then ViewerNames holds it)
    QProcess m_host;
    int m_exitCode = 0;
};
