// Player: the numbered commands of the main menu and the keys.
#include "player.h"

#include "bottombar.h"
#include "datacenter.h"
#include "media.h"
#include "playerkeys.h"
#include "siderbar.h"
#include "topbar.h"

#include <QGuiApplication>
#include <QKeyEvent>

// Runs one numbered command, whether it comes from the main menu or from keyPressEvent through
// PlayerKeys::CommandOfKey; any number outside 0 to 21 falls to the default case and does nothing.
void Player::onMenuCommand(int command) {
    if (m_closing)
        return;   // a close under way acts on no command
    DataCenter* dc = DataCenter::getInstance();
    switch (command) {
    case 0:
        m_topBar->HidePopup();
        m_topBar->OnHomeBtnClick();
        break;
    case 1:
        m_topBar->HidePopup();
        OpenFile();
        break;
    case 2: close(); break;
    case 3: dc->GoLast(); break;
    case 4: dc->GoNext(); break;
    case 5: case 6: case 7: case 8:
        // A video waiting for the network is opened again at once, there
        // (also while a reopening of it waits for its answer).
        if (Reconnecting()) {
            // The target is the break-off second moved by the seek and held between 0 and the
            // known total. For example, seconds 100 with command 6 (-10) gives 90, and seconds 5
            // with command 8 (-180) gives 0. qMax keeps the upper bound at or above 0 for qBound
            // when the total is negative.
            const int to = qBound(0, m_breakOff.seconds + PlayerKeys::SeekSeconds(command), qMax(m_breakOff.total, 0));
            ReconnectNow(to);
            m_bottomBar->SetSliderProgress(to);
            break;
        }
        // A normal seek lets Media move the play position by the command's seconds, and the slider
        // takes the position ChangeProgress returns.
        m_bottomBar->SetSliderProgress(Media::GetInstance()->ChangeProgress(PlayerKeys::SeekSeconds(command)));
        break;
    case 9: m_bottomBar->ChangeSpeed(0); break;
    case 10: m_bottomBar->ChangeSpeed(1); break;
    case 11: m_bottomBar->ChangeSpeed(-1); break;
    case 12: m_bottomBar->ChangeVolume(true); break;
    case 13: m_bottomBar->ChangeVolume(false); break;
    case 14: {
        // ToggleMute returns the volume now in effect; 0 shows the mute tip, and any other value
        // shows the volume number.
        const int volume = m_bottomBar->ToggleMute();
        ShowPlayTip(volume == 0 ? QStringLiteral("静音") : QStringLiteral("音量:") + QString::number(volume), false);
        break;
    }
    case 15: m_bottomBar->Play(); break;
    case 16: onClickAlbum(); break;
    case 17: onClickHistory(); break;
    case 18:
        m_topBar->HidePopup();
        m_bottomBar->HidePopup();
        // Command 18 toggles full screen, so F11 both enters and leaves it; both popups are hidden
        // first.
        m_bottomBar->SwitchFullScreen();
        break;
    case 19:
        m_topBar->HidePopup();
        m_bottomBar->HidePopup();
        // Command 19 (Escape) only leaves full screen and never enters it.
        if (IsFullScreenState())
            m_bottomBar->SwitchFullScreen();
        break;
    case 20:
        if (windowState() != Qt::WindowMinimized)
            showMinimized();
        break;
    case 21:
        // Command 21 toggles between maximized and normal.
        if (windowState() == Qt::WindowMaximized)
            showNormal();
        else
            showMaximized();
        break;
    default: break;
    }
}

// A key with a command runs it. A plain Up or Down, which has no command, moves the side list's
// selection instead. The event always goes on to QMainWindow afterwards, even when it was handled
// here.
void Player::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const int command = PlayerKeys::CommandOfKey(key, QGuiApplication::keyboardModifiers());
    if (command >= 0)
        onMenuCommand(command);
    else if (key == Qt::Key_Up)
        HandleUp();
    else if (key == Qt::Key_Down)
        HandleDown();
    QMainWindow::keyPressEvent(event);
}

// Up or Down held without exactly Ctrl or exactly Alt plays the side list's selection once the key
// is let go.
void Player::keyReleaseEvent(QKeyEvent* event) {
    // Not passed on: the release is the window's alone.
    if (PlayerKeys::ReleasePlays(event->key(), QGuiApplication::keyboardModifiers(), event->isAutoRepeat()))
        PlaySelectItem();
}

// The move only happens while the side bar is visible. A hidden side list keeps its selection, and
// that also holds for HandleDown and PlaySelectItem.
void Player::HandleUp() {
    if (m_siderBar->isVisible())
        m_siderBar->HandleUp();
}

void Player::HandleDown() {
    if (m_siderBar->isVisible())
        m_siderBar->HandleDown();
}

void Player::PlaySelectItem() {
    if (m_siderBar->isVisible())
        m_siderBar->PlaySelectItem();
}
