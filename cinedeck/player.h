// The video player's main window.
#pragma once

#include "mainwindow.h"

#include <QMainWindow>

class CHostLink;
class DataCenter;
class CHostSupervisor;
struct PlayerRecord;

class Player : public QMainWindow, public IMainWindow {
    Q_OBJECT

public:
    explicit Player(QWidget* parent = nullptr);
    ~Player() override;

    // Whether the host runs (its lock is held).
    bool IsMainAppExist() const;
    void NotifyExit();

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void onRecord(const QByteArray& bytes);
    void onHostGone();

private:
    void InitCommunicate();
    void HandleRecord(const PlayerRecord& rec);
    // The folder list of a record into the data center.
    void ApplyFolder(const PlayerRecord& rec);
    static DataCenter* dc();
    void SendAck(const QString& parent);

    CHostLink* m_pComToMain = nullptr;
    CHostSupervisor* m_hostSupervisor = nullptr;
};
