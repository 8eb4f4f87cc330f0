// Player: what the window asks of its title bar, transport bar and song
// pane. The transport bar's own 800 ms tick shows the last error; the song
// pane is laid out again on every play check, which rebinds its rows, so
// the playing mark follows the current song.
#include "player.h"

#include "bottombar.h"
#include "contentwnd.h"
#include "topbar.h"

void Player::MakeBars() {
    m_topBar = new CTopBar(this);
    m_bottomBar = new CBottomBar(this);
    m_content = new CContentWnd(this);
    connect(this, &Player::newData, m_content, &CContentWnd::onNewData);
    m_topBar->MakeWindowStyle(this);
}

void Player::BarClearStatus() {
    m_bottomBar->ClearStatus();
}

void Player::BarRefreshStatus() {
    m_bottomBar->RefreshStatus();
}

void Player::BarArrangeControls() {
    m_bottomBar->ArrangeControls();
}

void Player::BarHandleError() {
    m_bottomBar->HandleError();
}

void Player::UpdateListShow() {
    m_content->Resize();
}

void Player::HandleUp() {
    m_content->HandleUp();
}

void Player::HandleDown() {
    m_content->HandleDown();
}

void Player::PlayItem() {
    m_content->PlayItem();
}
