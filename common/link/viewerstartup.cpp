#include "viewerstartup.h"

#include "communication.h"
#include "foreignname.h"
#include "log.h"
#include "singleinstance.h"
#include "unwritablefolder.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QTranslator>

ViewerStartup::ViewerStartup(const QString& appId)
    : m_appId(appId), m_lock(LockFilePath(qAppName(), appId)) {}

bool ViewerStartup::Claim() {
    // Names in the shared temporary folder: another user's file there is
    // neither an instance of this viewer nor a place for its server.
    const QString ownLock = LockFilePath(qAppName(), m_appId);
    const ForeignName foreign = ForeignName::FirstOf(LockProtocolPaths(ownLock) +
                                                     QStringList{Communication::ServerPath(m_appId)} +
                                                     LockProtocolPaths(HostLockFilePath()));
    if (foreign.IsSet()) {
        foreign.Report("name in the temporary folder");
        m_exitCode = 1;
        return false;
    }
    m_exitCode = 0;
    if (m_lock.tryLock(100))
        return true;
    // Another instance, or a folder that takes no lock (full, read-only: a
    // stale lock then cannot be taken over either).
    if (m_lock.error() == QLockFile::LockFailedError && QFileInfo::exists(ownLock) && !LockHolderGone(m_lock)) {
        qint64 pid = 0;
        QString host, name;
        m_lock.getLockInfo(&pid, &host, &name);
        LogManager::GetInstance()->Msg(3, "%s has run : %lld %s", qAppName().toUtf8().constData(),
                                       static_cast<long long>(pid), name.toUtf8().constData());
        return false;
    }
    UnwritableFolder problem{ownLock, UnwritableFolder::WriteProblem(QFileInfo(ownLock).absolutePath())};
    if (problem.reason.isEmpty())
        problem.reason = QStringLiteral("the lock file cannot be taken over (error %1)").arg(m_lock.error());
    problem.Report("lock file");
    m_exitCode = 1;
    return false;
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
