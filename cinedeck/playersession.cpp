// Player: the playback session from a host play request to the open of the
// selected definition: the play check, the play parameter, the definition
// choice and switch, URL renewal and the account-state notices.
#include "player.h"

#include "bottombar.h"
#include "common.h"
#include "datacenter.h"
#include "eckestu.h"
#include "fileurlthread.h"
#include "log.h"
#include "lyricwnd.h"
#include "media.h"
#include "playinfo.h"
#include "siderbar.h"
#include "topbar.h"

#include <QDateTime>
#include <QTimer>

namespace {
constexpr qint64 kParamMaxAgeSecs = 1799;    // a parameter this old is still used
constexpr qint64 kUrlMaxAgeSecs = 14299;     // play URLs this old are still opened
}   // namespace

qint64 Player::NowSecs() {
    return QDateTime::currentSecsSinceEpoch() + s_clockSkewSecs;
}

void Player::StartThread(QString id, QString parent) {
    // The host naming the file that plays (a repeated record): it plays on,
    // where it is. A file played to its end, or whose open failed, starts
    // again; another file is left by the play check. A record that gives
    // the file another pick code names another video: the one playing is
    // left, its position saved under its own pick code.
    QString pick;
    DataCenter::getInstance()->GetPickCode(id, pick);
    const bool samePick = id != m_playingID || pick == m_playingPick;
    const bool playsOn = samePick && SessionAlive(id);
    if (id == m_playingID && !playsOn) {
        if (!samePick) {
            LogManager::GetInstance()->Msg(3, "%s named with another pick code: another video", id.toUtf8().constData());
            SaveLeftVideo();
            if (m_closing)
                return;   // the window closed while the save went out
            if (m_breakOff.id == id)
                m_breakOff = BreakOff();
        }
        m_playingID.clear();
    }
    if (!m_pUrlThread)
        m_pUrlThread = new CFileUrlThread();
    if (!playsOn) {
        m_topBar->ClearStatus();
        m_bottomBar->ClearStatus();
    }
    // The current file first: the thread's first pass reads it.
    DataCenter* dc = DataCenter::getInstance();
    dc->SetParentId(parent);
    dc->SetCurrentId(id);
    m_pUrlThread->SetNode(parent);
    if (id != m_currentId)
        m_bottomBar->RefreshStatus(false);
    m_parentId = parent;
    m_currentId = id;
}

void Player::CheckPlay() {
    DataCenter* dc = DataCenter::getInstance();
    QString id = dc->GetCurrentId();
    // The file left keeps its place: saved before its session goes. The
    // request lets events run, so the choice is read again after it.
    if (!id.isEmpty() && id != m_playingID && SaveLeftVideo()) {
        if (m_closing)
            return;   // the window closed while the save went out
        id = dc->GetCurrentId();
    }
    if (!id.isEmpty() && id != m_playingID) {
        QString param;
        qint64 fetched = 0;
        dc->GetParam(id, param, fetched);
        if (NowSecs() - fetched > kParamMaxAgeSecs) {
            if (!param.isEmpty())
                dc->SetParam(id, QString());   // the play-URL thread fetches a new one
            param.clear();
        }
        if (!param.isEmpty()) {
            // A start of the file the user chose (not one of its URLs
            // renewed): the cuts of its earlier sessions count no more
            // toward giving it up.
            if (!m_renewing)
                Media::GetInstance()->ForgetCuts();
            set_video_info(param, fetched);
            m_playingID = id;
            dc->GetPickCode(id, m_playingPick);
            m_lyricsWnd->setAlignment(Qt::AlignCenter);
            LoadSubtitle(QString());
        } else {
            m_timePlayUrl = 0;
            m_playingID.clear();
            DropOpen();
            if (Media::GetInstance()->GetOpenFlag())
                Media::GetInstance()->Close();
            set_video_info(QString(), 0);
        }
        m_siderBar->SelecItem(id);
    }
    m_bottomBar->RefreshStatus(false);
}

bool Player::SaveLeftVideo() {
    const QString left = m_playingID;
    int seconds = 0, total = 0;
    Media* media = Media::GetInstance();
    const bool hasPlace = (m_openedId == left && media->GetItem() == left) || BrokeOffAt(left, seconds, total);
    if (left.isEmpty() || !hasPlace)
        return false;
    LogManager::GetInstance()->Msg(1, "leaving %s: its position saved", left.toUtf8().constData());
    m_bottomBar->SaveWatchPosition(left, m_playingPick);
    return true;
}

bool Player::set_video_info(QString param, qint64 urlTime) {
    const bool retain = m_openRetainPosition.load();
    ResetMedia(retain);
    const bool ok = decode_video_info(param);
    if (ok)
        m_timePlayUrl = urlTime;
    // A renewal keeps the definition the user was watching; another file
    // (the position no longer kept) ends it.
    if (!retain)
        m_renewing = false;
    if (ok && m_renewing && m_mapVideoUrl.contains(m_renewSelect)) {
        m_select = m_renewSelect;
        m_selUrl = m_mapVideoUrl.value(m_select);
    }
    SwitchDisplay(m_select, retain);
    return ok;
}

bool Player::decode_video_info(QString param) {
    if (param.isEmpty()) {
        m_selUrl.clear();
        m_select = -1;
        return false;
    }
    uint8_t key[16] = {};
    const QString text = get_mkestu_decode(param, key);
    if (text.isEmpty()) {
        LogManager::GetInstance()->Msg(3, "play parameter does not decode");
        return false;
    }
    CPlayInfo info;
    const bool ok = info.Parse(text.toUtf8());
    m_fileName = info.fileName;
    m_mapVideoType = info.titles;
    m_mapVideoUrl = info.urls;
    if (!ok) {
        LogManager::GetInstance()->Msg(3, "play parameter offers no definition");
        return false;
    }
    m_select = info.select;
    m_selUrl = info.selUrl;
    return true;
}

void Player::ResetMedia(bool retainPositon) {
    m_mapVideoType.clear();
    m_mapVideoUrl.clear();
    m_select = 3;
    m_fileName.clear();
    m_selUrl.clear();
    DataCenter::getInstance()->SetCurrentName(QString());
    if (retainPositon)
        return;
    m_openedId.clear();   // the media open now is not the next file's
    Media::GetInstance()->SetProgress(-1);
    m_topBar->ClearStatus();
    m_bottomBar->ClearStatus();
    m_bottomBar->RefreshStatus(false);
}

void Player::SwitchDisplay(int type, bool retainPositon) {
    if (type < 0)
        return;
    // A newer open: the result of one still under way is not taken.
    DropOpen();
    m_select = type;
    m_selUrl = m_mapVideoUrl.value(type);
    m_retryOpen = 0;
    m_bReopen = false;
    m_reopenPos = 0;
    if (m_selUrl.isEmpty()) {
        m_topBar->ClearStatus();
        m_bottomBar->ClearStatus();
        m_bottomBar->RefreshStatus(false);
        return;
    }
    if (retainPositon) {
        int current = 0, total = 0;
        PlaceReached(current, total);
        if (current > 0 && current < total) {
            m_bReopen = true;
            m_reopenPos = current;
            // Until the new session opens, this is where the file is: what
            // a close or a leave saves meanwhile.
            if (!m_openedId.isEmpty())
                m_breakOff = BreakOff{m_openedId, current, total};
        } else if (m_renewing && m_renewPos > 0) {
            // The session was closed while the URLs were renewed.
            m_bReopen = true;
            m_reopenPos = m_renewPos;
        }
    }
    m_renewing = false;
    if (m_timePlayUrl != 0 && NowSecs() - m_timePlayUrl > kUrlMaxAgeSecs) {
        LogManager::GetInstance()->Msg(1, "play urls expired, renewing");
        m_renewing = true;
        m_renewSelect = type;
        m_renewPos = m_bReopen ? m_reopenPos : 0;
        m_playingID.clear();
        m_openRetainPosition = true;
        return;
    }
    RestartTimer(m_timerOpen, 200);
    ShowLoading(true);
    m_topBar->SetTitle(m_fileName);
    setWindowTitle(m_fileName);
    DataCenter::getInstance()->SetCurrentName(m_fileName);
}

void Player::onItemChosen(const QString& id) {
    // The video waiting for the network, chosen again: tried now.
    if (id == m_playingID && ReconnectNow())
        return;
    if (id == m_playingID && !SessionAlive(id)) {
        LogManager::GetInstance()->Msg(1, "%s chosen again: starting it again", id.toUtf8().constData());
        m_playingID.clear();
    }
}

void Player::onChangeDisplay(int type) {
    SwitchDisplay(type, true);
}

void Player::CheckAccountState() {
    // Each kind of notice goes to the host once; the window closes a
    // second later.
    auto notify = [this](bool& sent, int operate, const QString& text) {
        sent = true;
        SendRecord(operate, QStringLiteral("player"), text, 0);
        QTimer::singleShot(1000, this, [this] { NotifyExit(); });
    };
    DataCenter* dc = DataCenter::getInstance();
    CUserAbnoramlInfor abnormal;
    dc->GetUserAbnormalData(abnormal);
    if (abnormal.abnormal && !m_abnormalSent)
        notify(m_abnormalSent, OPERATE_USER_ABNORMAL, abnormal.url);
    CLogoutInfor logout;
    dc->GetLogoutInfor(logout);
    if (logout.m_status && !m_logoutSent)
        notify(m_logoutSent, OPERATE_LOGOUT, logout.m_message);
}
