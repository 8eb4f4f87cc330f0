/*
 * Turns a file that cannot be made in the temporary folder into a log line and a message for the
 * user. Folder is derived from the file's path. Message picks one of three texts by cause and
 * fills in the folder, the file name and the reason. WriteProblem probes the folder separately to
 * find a reason.
 */
#include "unwritablefolder.h"

#include "log.h"
#include "startupmessage.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

QString UnwritableFolder::Folder() const {
    return QFileInfo(file).absolutePath();
}

void UnwritableFolder::Log(const char* what) const {
    LogManager::GetInstance()->Msg(4, "Application Error: %s %s cannot be made in %s: %s", what,
                                   QFile::encodeName(file).constData(), QFile::encodeName(Folder()).constData(),
                                   reason.toUtf8().constData());
}

QString UnwritableFolder::Message() const {
    switch (cause) {
    case Cause::NoFolder:
        // The arg call fills %1, %2 and %3 by their numbers, not by where they stand in the text,
        // so %3 gets the reason here.
        return QStringLiteral("程序无法启动：临时文件夹“%1”不存在或不是文件夹（%3），无法在其中写入“%2”。"
                              "请创建该文件夹，或将 TMPDIR 设为一个可用的文件夹后重试。")
            .arg(Folder(), QFileInfo(file).fileName(), reason);
    case Cause::NameTooLong:
        return QStringLiteral("程序无法启动：临时文件夹“%1”的路径太长，无法在其中建立本地连接“%2”（%3）。"
                              "请将 TMPDIR 设为路径较短的文件夹后重试。")
            .arg(Folder(), QFileInfo(file).fileName(), reason);
    case Cause::NoWrite:
        // NoWrite, and any value outside the enum, use the general text below.
        break;
    }
    return QStringLiteral("程序无法启动：无法在临时文件夹“%1”中写入“%2”（%3）。"
                          "请释放磁盘空间或检查该文件夹的权限后重试。")
        .arg(Folder(), QFileInfo(file).fileName(), reason);
}

void UnwritableFolder::Report(const char* what) const {
    Log(what);
    ShowStartupMessage(Message());
}

QString UnwritableFolder::WriteProblem(const QString& folder) {
    // As much as a lock file holds, written through to the file system.
    QTemporaryFile probe(folder + QLatin1String("/.kestu-probe-XXXXXX"));
    if (!probe.open())
        return probe.errorString();
    // Both a short write and a failed flush count as a failure and give the file's error text.
    if (probe.write(QByteArray(128, '\n')) != 128 || !probe.flush())
        return probe.errorString();
    // An empty string means the folder took the write.
    return QString();
}
