// Player: the playback session. The host or the list names the song to
// play (StartThread, or the data center's current id); the play-URL thread
// fetches its URL; the 500 ms play check opens it on the engine's open
// thread and follows the open's result; at the end of a song the engine
// moves the current id by the play mode. A move of the current song and a
// URL stored run the check at once, and a check that finds the current song
// without its URL wakes the play-URL thread: the next song waits for
// neither loop's period.
//
// A song that cannot play (refused or blocked without appeal by the
// service, failing to open or breaking off) shows its error and the play
// mode moves on. When the mode does not move away from it (single repeat)
// it stays stopped until a song is chosen again: it is neither sought in a
// closed session nor reopened at every tick. Once every song of the list
// has failed since the last song that opened (or the last list), the
// session halts on the song that failed last, its error and tip shown,
// until the user or the host chooses a song; the play-URL thread does not
// ask again for a song while its refusal is the last error.
//
// Moves after a song (its end in the engine, its failure here) are made
// from that song only: a song chosen before them stands.
#include "player.h"

#include "datacenter.h"
#include "dirnode.h"
#include "fileurlthread.h"
#include "inputpacketqueue.h"
#include "log.h"
#include "media.h"
#include "mediastate.h"
#include "mediathread.h"
#include "outaudioframequeue.h"
#include "outvideoframequeue.h"
#include "playerror.h"
#include "repeatseek.h"
#include "threadmanager.h"

#include <QDeadlineTimer>
#include <QTimer>

void Player::SetRetainPosition(bool retain) {
    if (retain)
        return;
    ++m_choice;
    CheckPlaySoon();
}

void Player::CheckPlaySoon() {
    QMetaObject::invokeMethod(m_checkSoon, "start", Qt::QueuedConnection);
}

void Player::StartThread(QString id, QString parent) {
    m_playingID.clear();   // the song opens again, also when it is the one playing
    if (!m_pUrlThread) {
        m_pUrlThread = new CFileUrlThread;
        m_pUrlThread->SetOptions(CFileUrlThread::Options::Music());
        connect(m_pUrlThread, &CFileUrlThread::paramStored, this, &Player::CheckPlaySoon);
    }
    m_failed.clear();   // a new list: its songs are tried again
    DataCenter::getInstance()->SetCurrentId(id);
    m_pUrlThread->SetNode(parent);
    // Another song stops the one playing at once; the same song sent again
    // plays on until the next check opens it again.
    if (id != m_currentId)
        StopSession();
    m_parentId = parent;
    m_currentId = id;
}

bool Player::UpdateData() {
    QString dirId;
    DataCenter::getInstance()->GetDirId(dirId);
    if (dirId.isEmpty() || dirId != m_parentId)
        return false;
    emit newData(m_currentId);
    BarArrangeControls();
    return true;
}

void Player::OnNext(const QString& from) {
    DataCenter* dc = DataCenter::getInstance();
    dc->SetLastError(PLAY_ERROR_NONE, QString());
    dc->GoNextAfter(from);
}

void Player::CheckPlay() {
    DataCenter* dc = DataCenter::getInstance();
    Media* media = Media::GetInstance();
    if (m_opening) {
        const int result = m_openResult ? m_openResult->load() : CMediaThread::kPending;
        if (result == CMediaThread::kPending) {
            // Another song chosen meanwhile: this open is not wanted.
            if (!m_openCancelled && dc->GetCurrentId() != m_openingId) {
                ThreadManager::GetInstance()->StopThread(THREAD_OPEN, m_openingTag);
                m_openCancelled = true;
            }
            UpdateListShow();
            BarRefreshStatus();
            return;
        }
        FinishOpen(result);
    }
    if (m_halted && !GivenUp(m_givenUpId))
        EndHalt();

    if (RepeatFailed()) {
        // Opened again from its start below, now.
    } else if (media->GetState() == MEDIA_STATE_STOPPED) {
        if (media->StreamFailed() && !m_openedId.isEmpty() && m_openedId == m_playingID) {
            const QString id = m_openedId;
            if (!media->InputGaveOut()) {
                // The song broke off before its end (its transfer cut or
                // stalled): it is opened again where it stopped, after the
                // engine's pause.
                // The place it played to, or was sought to (its bar shows
                // a stopped song whole).
                int placeMs = 0;
                media->GetProgressByMillSecond(placeMs);
                int place = qMax(placeMs, 0) / 1000;
                // A reopening that played nothing keeps the place it was
                // opened at: the song is not started over. Single repeat's
                // return to the start, cut, goes on at the start.
                if (RepeatSeek::Unfinished(id))
                    place = -1;
                else if (place == 0 && media->OpenStart() > 0)
                    place = media->OpenStart();
                int current = 0, total = -1;
                media->GetProgress(current, total);
                const int dueMs = media->ReopenDueInMs();
                LogManager::GetInstance()->Msg(3, "song %s broke off at %d s: opened again there in %d ms",
                                               id.toUtf8().constData(), place, dueMs);
                StopSession();
                ReconnectLater(id, place, dueMs, total);
            } else if (media->GaveOutInOutage()) {
                // The network gave it no answer for the whole outage
                // window: as an open given up so, the list stops here.
                LogManager::GetInstance()->Msg(3, "song %s broke off: the network gave no answer for the whole "
                                                  "outage window",
                                               id.toUtf8().constData());
                StopSession();
                dc->SetLastError(PLAY_ERROR_NETWORK, QStringLiteral("网络异常"), id);
                BarHandleError();
                GiveUp(id, true);
            } else {
                // Its host gives no more of it: a load failure.
                LogManager::GetInstance()->Msg(3, "song %s broke off", id.toUtf8().constData());
                StopSession();
                dc->SetLastError(PLAY_ERROR_LOAD, QString(), id);
                BarHandleError();
                GiveUp(id);
            }
        } else if (m_reconnect.id.isEmpty() || m_reconnect.id != m_playingID) {
            m_playingID.clear();   // a stopped song opens again
        }
    }

    const QString cur = dc->GetCurrentId();
    // Another song chosen while one waited to be opened again: that wait
    // is over.
    if (!m_reconnect.id.isEmpty() && m_reconnect.id != cur)
        m_reconnect = Reconnect();
    if (!cur.isEmpty() && cur == m_reconnect.id && m_reconnect.due.hasExpired() && !m_opening) {
        QString url;
        dc->GetParam(cur, url);
        const Reconnect again = m_reconnect;
        if (!url.isEmpty() && StartOpen(cur, url, again.place)) {
            LogManager::GetInstance()->Msg(1, "song %s opened again at %d s", cur.toUtf8().constData(), again.place);
            m_reconnect = again;   // until the open ends: its place stays the song's
            m_reconnect.due = QDeadlineTimer(QDeadlineTimer::Forever);
        }
    } else if (!cur.isEmpty() && cur != m_playingID && !GivenUp(cur)) {
        QString url;
        dc->GetParam(cur, url);
        QString message, fileId;
        const int code = dc->GetLastError(message, fileId);
        // An error about another song is not this song's.
        const bool ours = fileId.isEmpty() || fileId == cur;
        QString name;
        dc->GetName(cur, name);
        if (!url.isEmpty()) {
            if (StartOpen(cur, url)) {
                m_playingID = cur;
                LogManager::GetInstance()->Msg(0, "play : %s", cur.toUtf8().constData());
                setWindowTitle(name);
                HidePlayTip();
                // Its URL came after the network failed it: that is over.
                if (code == PLAY_ERROR_NETWORK && fileId == cur)
                    dc->ClearLastError(code, message);
            }
        } else {
            // Nothing plays while the URL is awaited; it is asked for now.
            // The window names the song awaited, not the one before it.
            StopSession();
            if (!name.isEmpty())
                setWindowTitle(name);
            if (m_pUrlThread)
                m_pUrlThread->Wake();
            if (code == PLAY_ERROR_NETWORK && fileId == cur) {
                // Its request got no answer: the tip tells so while the
                // play-URL thread asks again, and the list stays on it.
                BarHandleError();
            } else if (code != PLAY_ERROR_NONE && code != PLAY_ERROR_FORBIDDEN && ours) {
                BarHandleError();
                m_playingID = cur;
                GiveUp(cur);
            }
        }
    }
    UpdateListShow();
    BarRefreshStatus();
}

bool Player::StartOpen(const QString& id, const QString& url, int startSeconds) {
    ThreadManager* tm = ThreadManager::GetInstance();
    tm->CleanThread();
    // One open at a time: an earlier one told to quit ends first.
    if (!tm->IsFinished(THREAD_OPEN))
        return false;
    ResetMedia();
    m_reconnect = Reconnect();
    const QVariant tag = CMediaThread::Tag(url, id, startSeconds);
    auto* thread = static_cast<CMediaThread*>(tm->CreateThread(THREAD_OPEN, tag));
    if (!thread) {
        LogManager::GetInstance()->Msg(3, "media-open thread refused");
        return false;
    }
    m_openResult = thread->ResultHandle();
    m_opening = true;
    m_openCancelled = false;
    m_openingId = id;
    m_openingTag = tag;
    m_openedId.clear();
    BarClearStatus();
    BarRefreshStatus();
    return true;
}

void Player::FinishOpen(int result) {
    m_opening = false;
    m_openResult.reset();
    const QString id = m_openingId;
    m_openingId.clear();
    m_openingTag.clear();
    if (m_openCancelled) {
        m_openCancelled = false;
        if (result == 0)
            Media::GetInstance()->Close();
        if (m_playingID == id)
            m_playingID.clear();
        return;
    }
    const Reconnect reopening = m_reconnect.id == id ? m_reconnect : Reconnect();
    m_reconnect = Reconnect();
    BarClearStatus();
    BarRefreshStatus();
    Media* media = Media::GetInstance();
    if (result == 0) {
        m_openedId = id;
        m_failed.clear();
        if (reopening.id != id)
            return;
        HidePlayTip();
        // A place chosen while its open was under way.
        const int chosen = qMax(reopening.place, 0);
        if (chosen != qMax(media->OpenStart(), 0)) {
            QString progress;
            media->Seek(chosen, progress);
        }
        return;
    }
    // The network gave no answer: the song waits for it, the play mode
    // does not move through the list meanwhile.
    bool givesOut = false;
    int dueMs = 0;
    if (media->OpenOutage(id, givesOut, dueMs)) {
        if (!givesOut) {
            ReconnectLater(id, reopening.place, dueMs, reopening.total);
            return;
        }
        // No answer for the whole outage window: the songs after it would
        // wait for the same network, the list stops here.
        LogManager::GetInstance()->Msg(3, "%s: the network gave no answer for the whole outage window",
                                       id.toUtf8().constData());
        DataCenter::getInstance()->SetLastError(PLAY_ERROR_NETWORK, QStringLiteral("网络异常"), id);
        BarHandleError();
        GiveUp(id, true);
        return;
    }
    LogManager::GetInstance()->Msg(3, "open of %s failed: %d", id.toUtf8().constData(), result);
    DataCenter::getInstance()->SetLastError(PLAY_ERROR_LOAD, QString(), id);
    BarHandleError();
    GiveUp(id);
}

void Player::GiveUp(const QString& id, bool stopList) {
    m_playingID = id;
    const int before = m_choice.load();
    m_failed.insert(id);
    if (stopList) {
        m_halted = true;
    } else if (EveryListSongFailed()) {
        // Moving on would only go round the list again.
        LogManager::GetInstance()->Msg(3, "every song of the list failed, the last %s: waiting for a choice",
                                       id.toUtf8().constData());
        m_halted = true;
    } else {
        OnNext(id);
    }
    // A move to another song, or a new choice of the same one, plays it;
    // otherwise this song waits for the next choice.
    m_givenUpId = id;
    m_givenUpChoice = before;
}

bool Player::GivenUp(const QString& id) const {
    return !id.isEmpty() && id == m_givenUpId && m_choice.load() == m_givenUpChoice;
}

bool Player::EveryListSongFailed() const {
    CDirNode list;
    DataCenter::getInstance()->GetDir(list);
    const QList<CNode*>& songs = list.Children();
    if (songs.isEmpty())
        return false;
    for (const CNode* song : songs) {
        if (!m_failed.contains(song->GetId()))
            return false;
    }
    return true;
}

void Player::EndHalt() {
    m_halted = false;
    // The error the halt kept shown is over: the chosen song is asked for
    // and opened afresh.
    DataCenter* dc = DataCenter::getInstance();
    QString message, fileId;
    const int code = dc->GetLastError(message, fileId);
    if (code != PLAY_ERROR_NONE && (fileId.isEmpty() || fileId == m_givenUpId))
        dc->ClearLastError(code, message);
}

void Player::StopSession() {
    if (m_opening) {
        if (!m_openCancelled) {
            ThreadManager::GetInstance()->StopThread(THREAD_OPEN, m_openingTag);
            m_openCancelled = true;
        }
    } else {
        Media* media = Media::GetInstance();
        if (media->GetOpenFlag() || media->GetState() != MEDIA_STATE_STOPPED)
            media->Close();
        m_openedId.clear();
    }
    ResetMedia();
    BarClearStatus();
    BarRefreshStatus();
}

void Player::ResetMedia() {
    DataCenter::getInstance()->SetCurrentName(QString());
}

void Player::Housekeeping() {
    ThreadManager::GetInstance()->CleanThread();
    LogManager::GetInstance()->Msg(2, "bufferTime:%lld input:%d audio:%d video:%d",
                                   static_cast<long long>(DataCenter::getInstance()->GetBufferTime()),
                                   InputPacketQueue::GetInstance()->Size(), OutAudioFrameQueue::GetInstance()->Size(),
                                   OutVideoFrameQueue::GetInstance()->Size());
}
