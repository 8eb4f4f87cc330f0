// CBottomBar: the volume button (mute toggle, speaker or muted face), the
// ten-step volume changes and the volume popup that opens when the cursor
// enters the button. The popup closes itself once the cursor has left the
// button and the popup.
#include "bottombar.h"

#include "audiocontrol.h"
#include "datacenter.h"
#include "labelbutton.h"
#include "player.h"

#include <QEvent>

bool CBottomBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pAudioBtn && event->type() == QEvent::Enter) {
        ShowAudioAjust();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

CAudioControl* CBottomBar::AudioPopup() const {
    return m_pAudioWidget;
}

void CBottomBar::ShowAudioAjust() {
    if (m_pAudioWidget)
        return;
    auto* popup = new CAudioControl(this);
    m_pAudioWidget = popup;
    connect(popup, &CAudioControl::updateAudio, this, &CBottomBar::OnUpdateAudio);
    // Closed by its own check: forgotten at once, deleted later.
    connect(popup, &CAudioControl::closed, this, [this, popup] {
        if (m_pAudioWidget == popup)
            m_pAudioWidget = nullptr;
    });
    popup->Popup(m_pAudioBtn);
}

void CBottomBar::OnUpdateAudio() {
    SetImages(m_pAudioBtn,
              DataCenter::getInstance()->GetVolume() == 0 ? QStringLiteral(":img/mute") : QStringLiteral(":img/audio"));
}

void CBottomBar::UpdateAudioPopup() {
    if (m_pAudioWidget)
        m_pAudioWidget->Refresh();
    OnUpdateAudio();
}

// Muting records the volume it replaces, so unmuting brings it back.
int CBottomBar::ToggleMute() {
    DataCenter* dc = DataCenter::getInstance();
    const int volume = dc->GetVolume() != 0 ? 0 : dc->GetLastVomume();
    dc->SetVolume(volume);
    UpdateAudioPopup();
    return volume;
}

void CBottomBar::ChangeVolume(bool add) {
    DataCenter* dc = DataCenter::getInstance();
    const int volume = qBound(0, dc->GetVolume() + (add ? 10 : -10), 100);
    dc->SetVolume(volume);
    if (Player* wnd = Window())
        wnd->ShowPlayTip(QStringLiteral("音量:") + QString::number(volume), false);
    UpdateAudioPopup();
}
