/*
 * Detects names in the shared temporary folder that are owned by another user, by comparing the
 * owner from lstat with this process's effective user id. Of gives an unset value for an empty
 * path, a missing name or this user's own file; FirstOf returns the first set result.
 */
#include "foreignname.h"

#include "log.h"
#include "startupmessage.h"

#include <QFile>
#include <QStringList>
#include <sys/stat.h>
#include <unistd.h>

ForeignName ForeignName::Of(const QString& path) {
    ForeignName name;
    struct stat st {};
    // A name lstat cannot see counts as free, so a missing file never blocks a start.
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return name;
    if (st.st_uid == ::geteuid())
        return name;
    name.path = path;
    name.owner = st.st_uid;
    return name;
}

ForeignName ForeignName::FirstOf(const QStringList& paths) {
    for (const QString& path : paths) {
        const ForeignName name = Of(path);
        if (name.IsSet())
            return name;
    }
    return ForeignName();
}

void ForeignName::Log(const char* what) const {
    LogManager::GetInstance()->Msg(4, "Application Error: %s %s belongs to another user (uid %u), refused",
                                   what, QFile::encodeName(path).constData(), owner);
}

QString ForeignName::Message() const {
    return QStringLiteral("程序无法启动：临时文件夹中的“%1”属于另一个用户（uid %2），"
                          "为保护您的登录信息，程序不会使用它。请删除该文件或联系系统管理员后重试。")
        .arg(path)
        .arg(owner);
}

// Report logs before showing the modal message, so the refusal is logged even while the box is
// open.
void ForeignName::Report(const char* what) const {
    Log(what);
    ShowStartupMessage(Message());
}
