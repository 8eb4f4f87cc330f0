// CBottomBar: the watch position of the current cloud video, saved to the
// service and on the file's node.
#include "bottombar.h"

#include "datacenter.h"
#include "log.h"
#include "media.h"
#include "mediastate.h"
#include "player.h"
#include "requester.h"

bool CBottomBar::WatchToSave(const QString& currentId, const QString& openedId, int current, int total, bool ended,
                             bool& end) {
    if (currentId.isEmpty() || openedId != currentId || current < 0 || total == 0 || ended)
        return false;
    end = total > 0 && current >= total;
    return true;
}

void CBottomBar::UpdateWatchProcess() {
    DataCenter* dc = DataCenter::getInstance();
    QString id, pickcode;
    if (!dc->GetCurrentPickCode(id, pickcode))
        return;
    int current = 0, total = 0;
    Media* media = Media::GetInstance();
    media->GetProgress(current, total);
    // The decode thread reports the end itself; a later save must not
    // take it back.
    int watched = -1;
    bool watchedToEnd = false;
    dc->GetWatchTime(id, watched, watchedToEnd);
    const bool ended = watchedToEnd && media->GetState() == MEDIA_STATE_STOPPED;
    const Player* wnd = Window();
    bool end = false;
    if (!WatchToSave(id, wnd ? wnd->OpenedFileId() : id, current, total, ended, end)) {
        LogManager::GetInstance()->Msg(1, "watch position not saved: nothing of this file played, or its end already reported");
        return;
    }
    Requester::getInstance()->UpdateWatchProcess(pickcode, current, end);
    dc->SetWatchTime(id, current, end);
}
