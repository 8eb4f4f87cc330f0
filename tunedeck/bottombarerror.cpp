// CBottomBar: the data center's last error as a red tip in the window.
#include "bottombar.h"

#include "datacenter.h"
#include "musicwindow.h"
#include "playerror.h"
#include "playerrortext.h"

// The tip comes back on every tick until playback moves on (Tick clears the
// error shown then, and only that one).
void CBottomBar::HandleError() {
    QString message;
    const int code = DataCenter::getInstance()->GetLastError(message);
    if (code == PLAY_ERROR_NONE && message.isEmpty())
        return;
    const QString text = PlayErrorText(code, message, PlayErrorTexts::Music());
    m_errorShown = true;
    m_shownCode = code;
    m_shownMessage = message;
    if (auto* wnd = dynamic_cast<IMusicWindow*>(parentWidget()))
        wnd->ShowPlayTip(text, true);
}
