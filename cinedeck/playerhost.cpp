// Player: the host link. Host records (read by the shared player-record
// reader) into the session, and the player's own records to the host.
#include "player.h"

#include "appeal.h"
#include "appid.h"
#include "common.h"
#include "datacenter.h"
#include "filenode.h"
#include "hostlink.h"
#include "hostsupervisor.h"
#include "log.h"
#include "playerrecord.h"
#include "playerrecordreader.h"
#include "requester.h"
#include "serviceconfig.h"
#include "singleinstance.h"

// Builds the host link with the app id and the record size, plus a video-option reader that turns
// incoming records into signals. Every connection is made before Start(), because a signal emitted
// before its connect reaches no slot.
void Player::InitCommunicate() {
    m_pComToMain = new CHostLink(this, QLatin1String(AppId::kCinedeck), PlayerRecord::Size());
    auto* reader = new CPlayerRecordReader(m_pComToMain, CPlayerRecordReader::Options::Video(), this);
    connect(reader, &CPlayerRecordReader::exitRequested, this, &Player::NotifyExit);
    connect(reader, &CPlayerRecordReader::uploadSucceeded, this, &Player::HandleUploadSuccess);
    connect(reader, &CPlayerRecordReader::listStarted, this, &Player::onListStarted);
    connect(reader, &CPlayerRecordReader::folderChanged, this, &Player::UpdateData);
    // The link's connect and disconnect signals use string-based SIGNAL/SLOT connections, resolved
    // at run time, and only write to the log.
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

// Losing the host closes the player window.
void Player::onHostGone() {
    LogManager::GetInstance()->Msg(1, "host is gone, closing");
    close();
}

bool Player::IsMainAppExist() const {
    return IsHostRunning();
}

// A list started by the host starts the player thread for that id and parent, then restores the
// window and brings it to the front.
void Player::onListStarted(const QString& id, const QString& parent) {
    StartThread(id, parent);
    showNormal();
    activateWindow();
}

// The id must split on '@' into exactly two non-empty parts, and the second is the subtitle id to
// load. "a@b" loads "b". "@b" leaves one part and "a@b@c" leaves three, so both show the
// upload-failed tip.
void Player::HandleUploadSuccess(const QString& id) {
    const QStringList parts = id.split(QLatin1Char('@'), Qt::SkipEmptyParts);
    if (parts.size() != 2) {
        ShowPlayTip(QStringLiteral("字幕文件上传失败"), false);
        return;
    }
    ShowPlayTip(LoadSubtitle(parts.at(1)) ? QStringLiteral("字幕文件上传并加载成功") : QStringLiteral("字幕加载失败"),
                false);
}

// Every outgoing message is packed into one MainRecord and handed to the host link to send.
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

// EnsureHost runs before each send of the notify methods below; OpenUrl does not call it.
void Player::ActivateMainApp() {
    EnsureHost();
    SendRecord(OPERATE_ACTIVATE, QStringLiteral("0"), QString(), 0);
}

void Player::NotifyDownload(const QString& id) {
    EnsureHost();
    SendRecord(OPERATE_DOWNLOAD, DataCenter::getInstance()->GetParentId(), id, 1);
}

// The parent id comes from DataCenter for the current id. If that is empty and an id is known, the
// Requester's detail lookup supplies it, counting only a return above 0. If it is still empty,
// nothing is sent, though EnsureHost has already run.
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

// The URL goes to the host with "player" as its parent and a count of 0.
void Player::OpenUrl(const QString& url) {
    SendRecord(OPERATE_OPEN_URL, QStringLiteral("player"), url, 0);
}

// The appeal URL is built from the current service configuration's web base and the given
// parameter, then opened through the host.
void Player::OnAppeal(QString param) {
    OpenUrl(Appeal::Url(ServiceConfig::Current().webBase, param));
}
