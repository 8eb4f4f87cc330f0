#include "viewerstartup.h"

#include "communication.h"
#include "endsignals.h"
#include "foreignname.h"
#include "lockholder.h"
#include "log.h"
#include "singleinstance.h"
#include "tempfolder.h"
#include "unwritablefolder.h"
#include "viewerend.h"
#include "viewernames.h"
#include "watchdog.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QTranslator>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

ViewerStartup::ViewerStartup(const QString& appId) : m_appId(appId) {
    // The folder first, once: every name is made in it from now on.
    m_folderFound = TempFolder::Resolve(m_folderProblem);
    m_lockPath = LockFilePath(qAppName(), m_appId);
    m_lock = std::make_unique<QLockFile>(m_lockPath);
}

ViewerStartup::~ViewerStartup() {
    ViewerNames::GiveUp();
    TempFolder::Forget();
}

bool ViewerStartup::Claim() {
    // A temporary folder that is not there is said as one that takes no
    // writes, and nothing is made in the current directory or at the root
    // in its place.
    const QString& ownLock = m_lockPath;
    if (!m_folderFound) {
        UnwritableFolder{ownLock, m_folderProblem, UnwritableFolder::Cause::NoFolder}.Report("lock file");
        m_exitCode = 1;
        return false;
    }
    // A server the host could never reach: said before anything is made.
    const QString server = Communication::ServerPath(m_appId);
    QString why;
    if (!Communication::NameFits(server, why)) {
        UnwritableFolder{server, why, UnwritableFolder::Cause::NameTooLong}.Report("host-link server");
        m_exitCode = 1;
        return false;
    }
    // Names in the shared temporary folder: another user's file there is
    // neither an instance of this viewer nor a place for its server.
    const ForeignName foreign = ForeignName::FirstOf(LockProtocolPaths(ownLock) + QStringList{server} +
                                                     LockProtocolPaths(HostLockFilePath()));
    if (foreign.IsSet()) {
        foreign.Report("name in the temporary folder");
        m_exitCode = 1;
        return false;
    }
    m_exitCode = 0;
    // Whatever stands at the name that is no lock file of this user is not
    // handed to the lock protocol, which would read it (a FIFO keeps the
    // reader waiting for ever) and could not take it over either.
    const LockHolder found = LockHolder::Of(ownLock, m_lock->staleLockTime());
    if (found.present && !found.read) {
        UnwritableFolder{ownLock, QString::fromLocal8Bit(std::strerror(EEXIST))}.Report("lock file");
        m_exitCode = 1;
        return false;
    }
    // From here on SIGTERM, SIGINT and SIGHUP end the viewer through its
    // window's close, which gives up the lock about to be taken (and a
    // signal that comes before the window is up waits for it).
    EndSignals::Install();
    bool taken = false;
    {
        // Another user may still swap a FIFO in between that look and the
        // protocol's read: the start then ends with code 1 (logged) rather
        // than wait for ever.
        const Watchdog watch(kLockLimitMs, "taking the lock file " + QFile::encodeName(ownLock).toStdString(), 1);
        // Made readable by this user only: another user who can open it
        // can lock it (flock) for as long as it likes, and once this
        // viewer has ended without removing it, that stale lock could then
        // be neither taken over nor removed.
        const mode_t mask = ::umask(077);
        taken = m_lock->tryLock(100);
        ::umask(mask);
    }
    if (taken) {
        ViewerNames::HoldLock(std::move(m_lock), m_lockPath);
        return true;
    }
    EndSignals::Restore();
    // Another instance, or a folder that takes no lock (full, read-only: a
    // stale lock then cannot be taken over either).
    // Only a lock file of this user that its holder keeps is an instance;
    // whatever else stands at the name is not read.
    const LockHolder holder = LockHolder::Of(ownLock, m_lock->staleLockTime());
    if (m_lock->error() == QLockFile::LockFailedError && holder.read && !holder.Gone()) {
        LogManager::GetInstance()->Msg(3, "%s has run : %lld %s", qAppName().toUtf8().constData(),
                                       static_cast<long long>(holder.pid), holder.app.toUtf8().constData());
        return false;
    }
    UnwritableFolder problem{ownLock, UnwritableFolder::WriteProblem(QFileInfo(ownLock).absolutePath())};
    if (problem.reason.isEmpty())
        problem.reason = QStringLiteral("the lock file cannot be taken over (error %1)").arg(m_lock->error());
    problem.Report("lock file");
    m_exitCode = 1;
    return false;
}

void ViewerStartup::Watch(QWidget* window, std::function<void()> stop) {
    ViewerEnd::Watch(window, [stop = std::move(stop)] {
        ViewerNames::GiveUp();
        if (stop)
            stop();
    });
    EndSignals::CloseWindow(window);
}

int ViewerStartup::EndCode(int result) {
    return ViewerEnd::Code(result);
}

void ViewerStartup::StartHost() {
    RunMain(&m_host);
}

void ViewerStartup::InstallLook() {
    QFont font(QStringLiteral("PingFang SC"));
    font.setPointSize(10);
    auto* translator = new QTranslator(qApp);   // kept for the life of the application
    if (!translator->load(QStringLiteral(":/translations/qt_zh_CN.qm")))
        LogManager::GetInstance()->Msg(2, "Qt's Chinese catalogue not loaded");
    QApplication::installTranslator(translator);
    QApplication::setFont(font);
}
