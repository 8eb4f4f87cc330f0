// Player: the bars and the song pane made once, and the layout of the
// window's four parts.
#include "player.h"

#include <QLabel>
#include <QResizeEvent>

void Player::InitUI() {
    MakeBars();
    m_bInitUI = true;
    m_labelTips->hide();
    setStyleSheet(QStringLiteral("#PlayerClass{background-color: #f8f9fd;border:1px solid #555555; }"));
}

void Player::ArrangeControls() {
    if (!m_bInitUI)
        return;
    const int w = width();
    const int h = height();
    // The left 150 px of the top keep the logo and the feature name.
    m_topBar->setGeometry(150, 1, w - 152, 45);
    m_content->setGeometry(10, 47, w - 20, h - 165);
    m_labelTips->setGeometry(10, h - 116, w - 20, 30);
    m_bottomBar->setGeometry(1, h - 87, w - 2, 86);
    BarRefreshStatus();
}

void Player::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    ArrangeControls();
}

void Player::ShowFullWindow() {
    const bool full = windowState() & Qt::WindowFullScreen;
    if (full) {
        setWindowState(Qt::WindowNoState);
        showNormal();
    } else {
        showFullScreen();
        setWindowState(Qt::WindowFullScreen);
    }
    m_topBar->setVisible(full);
    m_bottomBar->setVisible(full);
    ArrangeControls();
}
