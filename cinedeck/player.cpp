#include "player.h"

#include "appid.h"
#include "common.h"
#include "datacenter.h"
#include "dirnode.h"
#include "filenode.h"
#include "hostlink.h"
#include "hostsupervisor.h"
#include "log.h"
#include "playerrecord.h"
#include "processexit.h"
#include "singleinstance.h"

#include <QCloseEvent>

Player::Player(QWidget* parent) : QMainWindow(parent) {
    InitCommunicate();
    setWindowTitle(QStringLiteral("cinedeck"));
    resize(1024, 640);
    setStyleSheet(QStringLiteral("background-color:#18181a;"));
    m_hostSupervisor = new CHostSupervisor(this);
    connect(m_hostSupervisor, SIGNAL(hostGone()), this, SLOT(onHostGone()));
    m_hostSupervisor->StartAliveCheck();
}

Player::~Player() {
    if (g_mainWnd.load() == this)
        g_mainWnd.store(nullptr);
    if (m_pComToMain)
        m_pComToMain->Stop();
}

void Player::InitCommunicate() {
    m_pComToMain = new CHostLink(this, QLatin1String(AppId::kCinedeck), PlayerRecord::Size());
    connect(m_pComToMain, SIGNAL(recordReceived(QByteArray)), this, SLOT(onRecord(QByteArray)));
    m_pComToMain->Start();
}

DataCenter* Player::dc() {
    return DataCenter::getInstance();
}

bool Player::IsMainAppExist() const {
    return IsHostRunning();
}

void Player::NotifyExit() {
    close();
}

void Player::onHostGone() {
    LogManager::GetInstance()->Msg(1, "host is gone, closing");
    close();
}

void Player::onRecord(const QByteArray& bytes) {
    PlayerRecord rec;
    if (PlayerRecord::Decode(bytes, rec))
        HandleRecord(rec);
}

void Player::HandleRecord(const PlayerRecord& rec) {
    DataCenter* dc = DataCenter::getInstance();
    CLoginInfor login;
    login.m_cookie.insert(QStringLiteral("cookie"), rec.cookie);
    login.m_userId = rec.user;
    dc->SetLoginInfor(login);
    dc->SetSetting(rec.setting);
    dc->SetMainAppVersion(rec.version);
    LogManager::GetInstance()->Msg(1, "------> coming a new connection : %s", rec.id.toUtf8().constData());

    if (rec.id.contains(QLatin1String("EXIT"))) {
        NotifyExit();
        return;
    }
    ApplyFolder(rec);
    SendAck(rec.parent);
}

void Player::ApplyFolder(const PlayerRecord& rec) {
    CDirNode dir;
    if (rec.isNew != 0) {
        dir.SetId(rec.parent);
    } else {
        dc()->GetDir(dir);
        if (dir.GetId() != rec.parent)
            return;   // the next page of a folder no longer shown
    }
    for (const PlayerFileEntry& entry : rec.files) {
        CFileNode file;
        file.SetId(entry.id);
        file.SetName(entry.name);
        file.SetPickCode(entry.pick);
        file.SetHash(entry.sha1);
        dir.AppendChild(&file);
    }
    dir.SetTotal(dir.GetTotal() + rec.files.size());
    dc()->SetDir(dir);
}

void Player::SendAck(const QString& parent) {
    MainRecord ack;
    ack.operate = OPERATE_PLAY_ACK;
    ack.parent = parent;
    m_pComToMain->Send(ack);
}

void Player::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    killApplication(0);
}
