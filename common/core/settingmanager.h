// The settings singleton: the per-user data folder and the INI settings
// file "setting" in it (subtitle colour and size). Used on the GUI thread.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class QSettings;

class SettingManager : public QObject {
    Q_OBJECT

public:
    static SettingManager* getInstance();
    static void destroyInstance();

    // The platform's writable application data folder followed by
    // "/User Data/", with "kestu.sh" shortened to "kestu"; created when
    // missing. Computed again at every call.
    QString GetAppDataPath();
    // Invalid when the key is absent.
    QVariant GetSettingValue(const QString& key);
    // Stores the value and writes the file at once; nothing changes, and
    // the file keeps its values, when its folder has no room left.
    void SetSettingValue(const QString& key, const QVariant& value);

    void init();
    bool Load();
    bool Save();
    QString GetLogPath();
    QString GetDownloadPath();
    QString GetRunPath();
    int GetLogLevel();

private:
    SettingManager();
    ~SettingManager() override;
    QSettings* Settings();
    static QString DocumentsSubfolder(const char* name);

    QString m_logPath;
    QString m_runPath;
    QString m_downPath;
    QString m_dataPath;
    QSettings* m_setting = nullptr;
};
