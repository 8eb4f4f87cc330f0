// Player: the numbered commands of the main menu and the keys.
#include "player.h"

#include "bottombar.h"
#include "datacenter.h"
#include "media.h"
#include "siderbar.h"
#include "topbar.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace {
bool ExactlyCtrl() {
    return QGuiApplication::keyboardModifiers() == Qt::ControlModifier;
}

bool ExactlyAlt() {
    return QGuiApplication::keyboardModifiers() == Qt::AltModifier;
}

// The command of a key; -1 for none.
int CommandOfKey(int key) {
    switch (key) {
    case Qt::Key_O: return 0;
    case Qt::Key_L: return 1;
    case Qt::Key_Q: return 2;
    case Qt::Key_Up: return ExactlyCtrl() ? 3 : (ExactlyAlt() ? 12 : -1);
    case Qt::Key_Down: return ExactlyCtrl() ? 4 : (ExactlyAlt() ? 13 : -1);
    case Qt::Key_Right: return ExactlyCtrl() ? 7 : 5;
    case Qt::Key_Left: return ExactlyCtrl() ? 8 : 6;
    case Qt::Key_N: return 9;
    case Qt::Key_A: return 10;
    case Qt::Key_S: return 11;
    case Qt::Key_M: return 14;
    case Qt::Key_Space: return 15;
    case Qt::Key_F6: return 16;
    case Qt::Key_H: return 17;
    case Qt::Key_F11: return 18;
    case Qt::Key_Escape: return 19;
    default: return -1;
    }
}
}   // namespace

void Player::onMenuCommand(int command) {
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
    case 5: case 6: case 7: case 8: {
        static const int kSteps[] = {10, -10, 180, -180};
        m_bottomBar->SetSliderProgress(Media::GetInstance()->ChangeProgress(kSteps[command - 5]));
        break;
    }
    case 9: m_bottomBar->ChangeSpeed(0); break;
    case 10: m_bottomBar->ChangeSpeed(1); break;
    case 11: m_bottomBar->ChangeSpeed(-1); break;
    case 12: m_bottomBar->ChangeVolume(true); break;
    case 13: m_bottomBar->ChangeVolume(false); break;
    case 14:
        if (dc->GetVolume() != 0) {
            dc->SetVolume(0);
            ShowPlayTip(QStringLiteral("静音"), false);
        } else {
            dc->SetVolume(dc->GetLastVomume());
            ShowPlayTip(QStringLiteral("音量:") + QString::number(dc->GetVolume()), false);
        }
        m_bottomBar->UpdateAudioPopup();
        break;
    case 15: m_bottomBar->Play(); break;
    case 16: onClickAlbum(); break;
    case 17: onClickHistory(); break;
    case 18:
        m_topBar->HidePopup();
        m_bottomBar->HidePopup();
        m_bottomBar->SwitchFullScreen();
        break;
    case 19:
        m_topBar->HidePopup();
        m_bottomBar->HidePopup();
        if (IsFullScreenState())
            m_bottomBar->SwitchFullScreen();
        break;
    case 20:
        if (windowState() != Qt::WindowMinimized)
            showMinimized();
        break;
    case 21:
        if (windowState() == Qt::WindowMaximized)
            showNormal();
        else
            showMaximized();
        break;
    default: break;
    }
}

void Player::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const int command = CommandOfKey(key);
    if (command >= 0)
        onMenuCommand(command);
    else if (key == Qt::Key_Up)
        HandleUp();
    else if (key == Qt::Key_Down)
        HandleDown();
    QMainWindow::keyPressEvent(event);
}

void Player::keyReleaseEvent(QKeyEvent* event) {
    // A held key repeats its release too; only the real release plays.
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && !event->isAutoRepeat() && !ExactlyCtrl() &&
        !ExactlyAlt())
        PlaySelectItem();
}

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
