// CBottomBar: the data center's last error as a red tip in the window.
#include "bottombar.h"

#include "datacenter.h"
#include "musicwindow.h"
#include "playerror.h"
#include "playerrortext.h"

// The tip comes back on every tick until playback moves on (Tick clears the
// error shown then, and only that one). An error named after another song
// than the current one is not shown.
void CBottomBar::HandleError() {
    DataCenter* dc = DataCenter::getInstance();
    QString message, fileId;
    const int code = dc->GetLastError(message, fileId);
    if (code == PLAY_ERROR_NONE && message.isEmpty())
        return;
    if (!fileId.isEmpty() && fileId != dc->GetCurrentId())
        return;
    const QString text = PlayErrorText(code, message, PlayErrorTexts::Music());
    m_errorShown = true;
    m_shownCode = code;
    m_shownMessage = message;
    if (IMusicWindow* wnd = Window())
        wnd->ShowPlayTip(text, true);
}
