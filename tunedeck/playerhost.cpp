// Player: the host link. Host records (read by the shared player-record
// reader with the music options) into the session, and the player's own
// records to the host. The link logs connections itself.
#include "player.h"

#include "appeal.h"
#include "appid.h"
#include "common.h"
#include "hostlink.h"
#include "mainrecord.h"
#include "playerrecord.h"
#include "playerrecordreader.h"
#include "serviceconfig.h"

void Player::InitCommunicate() {
    m_pComToMain = new CHostLink(this, QLatin1String(AppId::kTunedeck), PlayerRecord::Size());
    auto* reader = new CPlayerRecordReader(m_pComToMain, CPlayerRecordReader::Options::Music(), this);
    connect(reader, &CPlayerRecordReader::exitRequested, this, &Player::CloseWnd);
    connect(reader, &CPlayerRecordReader::listStarted, this, &Player::onListStarted);
    connect(reader, &CPlayerRecordReader::folderChanged, this, &Player::UpdateData);
    m_pComToMain->Start();
}

void Player::onListStarted(const QString& id, const QString& parent) {
    StartThread(id, parent);
    showNormal();
    activateWindow();
}

void Player::OpenUrl(const QString& url) {
    MainRecord record;
    record.operate = OPERATE_OPEN_URL;
    record.parent = QStringLiteral("music");
    record.ids = url;
    m_pComToMain->Send(record);
}

void Player::OnAppeal(QString param) {
    OpenUrl(Appeal::Url(ServiceConfig::Current().webBase, param));
}
