// CBottomBar: the watch position of the current cloud video, saved to the
// service and on the file's node.
#include "bottombar.h"

#include "datacenter.h"
#include "log.h"
#include "media.h"
#include "mediastate.h"
#include "player.h"
#include "requester.h"

bool CBottomBar::WatchToSave(const QString& fileId, const QString& openedId, int current, int total, bool ended,
                             int floor, bool& end) {
    if (fileId.isEmpty() || openedId != fileId || current < 0 || total == 0 || ended)
        return false;
    if (floor != kNoFloor && current < floor)
        return false;
    end = total > 0 && current >= total;
    return true;
}

void CBottomBar::UpdateWatchProcess() {
    SaveWatchPosition(DataCenter::getInstance()->GetCurrentId());
}

void CBottomBar::SaveWatchPosition(const QString& id, const QString& pick) {
    WatchSave save;
    if (WatchPositionOf(id, pick, save))
        SendWatchSave(save);
}

bool CBottomBar::WatchPositionOf(const QString& id, const QString& pick, WatchSave& save) {
    DataCenter* dc = DataCenter::getInstance();
    QString pickcode;
    if (id.isEmpty())
        return false;
    dc->GetPickCode(id, pickcode);
    // The entry's own position is the session's only with the same pick code.
    const bool entryOwns = pick.isEmpty() || pick == pickcode;
    if (!pick.isEmpty())
        pickcode = pick;
    if (pickcode.isEmpty())
        return false;
    Media* media = Media::GetInstance();
    Player* wnd = Window();
    if (wnd)
        wnd->TakeLateWatch();
    // A position is read from the session of this file only: the session
    // its open named, and the window took as that file's.
    QString opened;
    int current = 0, total = 0;
    bool ended = false;
    bool gaveOut = false;
    // Not while its session is being opened: its position is not the place
    // resumed yet. While it is sought, the place is the seek's target.
    if (media->GetItem() == id && (!wnd || (wnd->OpenedFileId() == id && !wnd->IsOpening()))) {
        opened = id;
        Player::PlaceReached(current, total);
        // The decode thread reports the end itself; a later save must not
        // take it back.
        int watched = -1;
        bool watchedToEnd = false;
        dc->GetWatchTime(id, watched, watchedToEnd);
        ended = watchedToEnd && media->GetState() == MEDIA_STATE_STOPPED;
        gaveOut = media->InputGaveOut();
    } else if (wnd && wnd->BrokeOffAt(id, current, total)) {
        opened = id;
    }
    const int floor = wnd ? wnd->SaveFloor(id) : kNoFloor;
    bool end = false;
    if (!WatchToSave(id, opened, current, total, ended, floor, end)) {
        LogManager::GetInstance()->Msg(1, "watch position of %s not saved: nothing of it played, its end already "
                                          "reported, or its stored position not reached",
                                       id.toUtf8().constData());
        return false;
    }
    // A session that gave out short of its end holds less than the file,
    // also when its place reached rounds to the length.
    save = WatchSave{id, pickcode, current, end && !gaveOut, entryOwns};
    return true;
}

void CBottomBar::SendWatchSave(const WatchSave& save, int deadlineMs) {
    Requester::getInstance()->UpdateWatchProcess(save.pick, save.seconds, save.end, deadlineMs);
    if (save.entryOwns)
        DataCenter::getInstance()->SetWatchTime(save.id, save.seconds, save.end);
    if (Player* window = Window())
        window->PositionSaved(save.id);
}
