// The music player's main window. It owns the host link (playerhost.cpp):
// the host's list records come in through the shared player-record reader,
// and the window sends the open-URL requests of the appeal links. It keeps
// the song that the host or the list asked for and the folder it belongs
// to (playersession.cpp). It closes when the host's lock is free, and when
// it closes the process ends. GUI thread.
#pragma once

#include "mainwindow.h"

#include <QMainWindow>
#include <QString>

class CHostLink;
class CHostSupervisor;
class CFileUrlThread;

class Player : public QMainWindow, public IMainWindow {
    Q_OBJECT

public:
    explicit Player(QWidget* parent = nullptr);
    ~Player() override;

    // Host requests (playerhost.cpp).
    void OpenUrl(const QString& url) override;

    // Session (playersession.cpp).
    // A new list names the song to play and its folder.
    void StartThread(QString id, QString parent);
    // Tells the song list to reload when the data center's folder is the
    // window's folder; false (and nothing) otherwise.
    bool UpdateData();
    void CloseWnd() { close(); }

    // The song and folder of the last StartThread.
    QString CurrentId() const { return m_currentId; }
    QString ParentId() const { return m_parentId; }

signals:
    void newData(QString id);

public slots:
    void OnAppeal(QString param);

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void onListStarted(const QString& id, const QString& parent);

private:
    void InitCommunicate();

    // Session.
    CFileUrlThread* m_pUrlThread = nullptr;
    QString m_parentId;
    QString m_currentId;
    QString m_playingID;
    bool m_closing = false;

    // Host link.
    CHostLink* m_pComToMain = nullptr;
    CHostSupervisor* m_hostSupervisor = nullptr;
};
