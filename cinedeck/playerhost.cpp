// Player: the host link. Host records into the session (login, settings,
// folder list, play request, the EXIT and UPLOADSUCCESS commands) and the
// player's own records to the host.
#include "player.h"

#include "appeal.h"
#include "appid.h"
#include "common.h"
#include "datacenter.h"
#include "dirnode.h"
#include "filenode.h"
#include "hostlink.h"
#include "hostsupervisor.h"
#include "log.h"
#include "playerrecord.h"
#include "requester.h"
#include "serviceconfig.h"
#include "singleinstance.h"


void Player::InitCommunicate() {
    m_pComToMain = new CHostLink(this, QLatin1String(AppId::kCinedeck), PlayerRecord::Size());
    connect(m_pComToMain, SIGNAL(recordReceived(QByteArray)), this, SLOT(onRecord(QByteArray)));
    connect(m_pComToMain, SIGNAL(hostConnected()), this, SLOT(onConnected()));
    connect(m_pComToMain, SIGNAL(hostDisconnected()), this, SLOT(onDisconnected()));
    m_pComToMain->Start();
}

void Player::onConnected() {
    LogManager::GetInstance()->Msg(1, "connected...");
}

void Player::onDisconnected() {
    LogManager::GetInstance()->Msg(1, "disconnected!!!");
}

void Player::onHostGone() {
    LogManager::GetInstance()->Msg(1, "host is gone, closing");
    close();
}

bool Player::IsMainAppExist() const {
    return IsHostRunning();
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
    if (rec.id.contains(QLatin1String("UPLOADSUCCESS"))) {
        HandleUploadSuccess(rec.id);
        return;
    }
    if (ApplyFolder(rec)) {
        if (rec.isNew == 1) {
            StartThread(rec.id, rec.parent);
            showNormal();
            activateWindow();
        }
        UpdateData();
    }
    SendRecord(OPERATE_PLAY_ACK, rec.parent, QString(), 0);
}

void Player::HandleUploadSuccess(const QString& id) {
    const QStringList parts = id.split(QLatin1Char('@'), Qt::SkipEmptyParts);
    if (parts.size() != 2) {
        ShowPlayTip(QStringLiteral("字幕文件上传失败"), false);
        return;
    }
    ShowPlayTip(LoadSubtitle(parts.at(1)) ? QStringLiteral("字幕文件上传并加载成功") : QStringLiteral("字幕加载失败"),
                false);
}

bool Player::ApplyFolder(const PlayerRecord& rec) {
    DataCenter* dc = DataCenter::getInstance();
    CDirNode dir;
    if (rec.isNew != 0) {
        dir.SetId(rec.parent);
    } else {
        dc->GetDir(dir);
        if (dir.GetId() != rec.parent)
            return false;   // the next page of a folder no longer shown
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
    dc->SetDir(dir);
    return true;
}

void Player::SendRecord(int operate, const QString& parent, const QString& ids, int count) {
    MainRecord record;
    record.operate = operate;
    record.parent = parent;
    record.ids = ids;
    record.count = count;
    m_pComToMain->Send(record);
}

void Player::EnsureHost() {
    m_hostSupervisor->EnsureHost();
}

void Player::ActivateMainApp() {
    EnsureHost();
    SendRecord(OPERATE_ACTIVATE, QStringLiteral("0"), QString(), 0);
}

void Player::NotifyDownload(const QString& id) {
    EnsureHost();
    SendRecord(OPERATE_DOWNLOAD, DataCenter::getInstance()->GetParentId(), id, 1);
}

void Player::NotifyUpload(QString path) {
    EnsureHost();
    DataCenter* dc = DataCenter::getInstance();
    const QString id = dc->GetCurrentId();
    QString pid;
    dc->GetPid(id, pid);
    if (pid.isEmpty() && !id.isEmpty()) {
        CFileNode node;
        node.SetId(id);
        if (Requester::getInstance()->GetDetailInfor(&node) > 0)
            pid = node.GetParent();
    }
    if (pid.isEmpty()) {
        LogManager::GetInstance()->Msg(1, "pid is empty!!!");
        return;
    }
    SendRecord(OPERATE_UPLOAD_SUBTITLE, pid, path, 1);
}

void Player::NotifyNetDiskUpload() {
    EnsureHost();
    SendRecord(OPERATE_NETDISK_SUBTITLE, DataCenter::getInstance()->GetParentId(), QString(), 1);
}

void Player::OpenUrl(const QString& url) {
    SendRecord(OPERATE_OPEN_URL, QStringLiteral("player"), url, 0);
}

void Player::OnAppeal(QString param) {
    OpenUrl(Appeal::Url(ServiceConfig::Current().webBase, param));
}
