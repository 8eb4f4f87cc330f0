#include "settingmanager.h"

#include "freespace.h"
#include "log.h"
#include "sync.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

namespace {
QMutex s_instanceMutex;
SettingManager* s_instance = nullptr;

// The product word; an install named "<word>.sh" keeps its data under the
// plain word.
const QString kProductWord = QStringLiteral("kestu");

// Room a new settings file needs beside the old one: the file holds a few
// short lines, so this is many times its size.
constexpr qint64 kSettingsRoom = 64 * 1024;
}   // namespace

SettingManager* SettingManager::getInstance() {
    Sync lock(&s_instanceMutex);
    if (!s_instance)
        s_instance = new SettingManager;
    return s_instance;
}

void SettingManager::destroyInstance() {
    Sync lock(&s_instanceMutex);
    delete s_instance;
    s_instance = nullptr;
}

SettingManager::SettingManager() : QObject(nullptr) {}

SettingManager::~SettingManager() {
    delete m_setting;
}

QString SettingManager::GetAppDataPath() {
    QString path = QStandardPaths::writableLocation(QStandardPaths::DataLocation) +
                   QStringLiteral("/User Data/");
    path.replace(kProductWord + QStringLiteral(".sh"), kProductWord);
    if (!QDir().mkpath(path))
        LogManager::GetInstance()->Msg(4, "cannot create data folder %s", qUtf8Printable(path));
    LogManager::GetInstance()->Msg(1, "data:%s", qUtf8Printable(path));
    m_dataPath = path;
    return path;
}

QSettings* SettingManager::Settings() {
    if (!m_setting)
        m_setting = new QSettings(GetAppDataPath() + QStringLiteral("setting"), QSettings::IniFormat);
    return m_setting;
}

QVariant SettingManager::GetSettingValue(const QString& key) {
    return Settings()->value(key);
}

void SettingManager::SetSettingValue(const QString& key, const QVariant& value) {
    QSettings* settings = Settings();
    // QSettings writes the whole file anew at every change, and when the
    // disk fills on the way it puts an empty or cut file in place of the
    // old one without reporting an error. So without room the change is
    // not made at all: the file keeps the values it has.
    const QString path = settings->fileName();
    const qint64 room = FreeBytes(path);
    if (room >= 0 && room < QFileInfo(path).size() + kSettingsRoom) {
        LogManager::GetInstance()->Msg(4, "settings file %s not written: %lld bytes free", qUtf8Printable(path),
                                       static_cast<long long>(room));
        return;
    }
    settings->setValue(key, value);
    settings->sync();
    if (settings->status() != QSettings::NoError)
        LogManager::GetInstance()->Msg(4, "cannot write settings file %s",
                                       qUtf8Printable(settings->fileName()));
}

void SettingManager::init() {}

bool SettingManager::Load() {
    return true;
}

bool SettingManager::Save() {
    return true;
}

QString SettingManager::DocumentsSubfolder(const char* name) {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                         QLatin1Char('/') + QLatin1String(name) + QLatin1Char('/');
    QDir().mkpath(path);
    return path;
}

QString SettingManager::GetLogPath() {
    m_logPath = DocumentsSubfolder("kestulog");
    return m_logPath;
}

QString SettingManager::GetDownloadPath() {
    m_downPath = DocumentsSubfolder("kestudownload");
    return m_downPath;
}

QString SettingManager::GetRunPath() {
    m_runPath = QCoreApplication::applicationDirPath();
    return m_runPath;
}

int SettingManager::GetLogLevel() {
    return 0;
}
