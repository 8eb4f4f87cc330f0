// CBottomBar: the last error shown as a tip, the transcoding dialog for a
// video still being transcoded.
#include "bottombar.h"

#include "datacenter.h"
#include "log.h"
#include "player.h"
#include "playerrortext.h"
#include "upgratevipdlg.h"

#include <QScopedValueRollback>

void CBottomBar::HandleError() {
    // Never within itself: the transcoding dialog below runs an event loop,
    // in which a refresh tick must not show, and clear, an error stored
    // meanwhile while this call still holds the one it shows.
    if (m_handlingError)
        return;
    const QScopedValueRollback<bool> handling(m_handlingError, true);
    DataCenter* dc = DataCenter::getInstance();
    QString message;
    const int code = dc->GetLastError(message);
    if (code == PLAY_ERROR_NONE && message.isEmpty())
        return;
    if (Player* wnd = Window())
        wnd->ShowPlayTip(PlayErrorText(code, message, PlayErrorTexts::Video()), true);
    if (code == PLAY_ERROR_TRANSCODING)
        ShowAccelerateWnd();
    // Clear only the error shown: one stored while the transcoding dialog
    // was open waits for the next tick.
    if (!dc->ClearLastError(code, message))
        LogManager::GetInstance()->Msg(2, "a newer play error arrived meanwhile, left for the next refresh");
}

void CBottomBar::ShowAccelerateWnd() {
    const QString id = DataCenter::getInstance()->GetCurrentId();
    if (id.isEmpty())
        return;
    LogManager::GetInstance()->Msg(1, "transcoding dialog for %s", id.toUtf8().constData());
    CUpgrateVipDlg dialog(id);
    dialog.exec();
}
