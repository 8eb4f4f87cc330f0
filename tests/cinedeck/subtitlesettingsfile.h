// The settings file of the subtitle tests: cleared or written as text
// before the settings singleton reads it again, and read back as text.
#pragma once

#include "settingmanager.h"

#include <QDateTime>
#include <QFile>
#include <QString>

namespace SubtitleSettingsFile {

inline QString Path() {
    return SettingManager::getInstance()->GetAppDataPath() + QStringLiteral("setting");
}

// Drops the singleton (and its cached settings object) and replaces the
// file with `content` ("" removes it). The file's time moves on at every
// call: Qt keeps what it parsed of a settings file for the whole process
// and parses it again only when its size or modification time (to the
// millisecond) changed, and two files of the same size written within one
// millisecond would otherwise pass for the same. The time is set once the
// content is written out: the write at close would set it again.
inline bool Replace(const QByteArray& content) {
    static int s_generation = 0;
    const QString path = Path();
    SettingManager::destroyInstance();
    QFile::remove(path);
    if (content.isEmpty())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.flush())
        return false;
    return file.setFileTime(QDateTime::currentDateTime().addSecs(++s_generation * 10),
                            QFileDevice::FileModificationTime);
}

inline QByteArray Text() {
    QFile file(Path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}   // namespace SubtitleSettingsFile
