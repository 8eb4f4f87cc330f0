// Player: layout, full screen, the bars shown and hidden there, picture
// clicks and the side panel toggle.
#include "player.h"

#include "bottombar.h"
#include "datacenter.h"
#include "lyricwnd.h"
#include "siderbar.h"
#include "topbar.h"
#include "xvideowidget.h"

#include <QCursor>
#include <QMouseEvent>
#include <QWindow>

// Nothing is placed before the UI is built. The top bar is 56 high at the top. The bottom bar is
// 60 high: flush with the bottom in full screen, 5 pixels above it in a window. Bar visibility in
// full screen is then left to AutoHideBars.
void Player::ArrangeControls() {
    if (!m_bInitUI)
        return;
    const int W = width(), H = height();
    const bool full = IsFullScreenState();
    m_topBar->setGeometry(0, 0, W, 56);
    if (full) {
        // Hidden, but for a bar the pointer is on.
        m_bottomBar->setGeometry(0, H - 60, W, 60);
        AutoHideBars();
    } else {
        m_topBar->show();
        m_bottomBar->setGeometry(0, H - 65, W, 60);
        m_bottomBar->show();
        m_bottomBar->RefreshStatus(false);
    }
    const bool expanded = m_siderBar->IsExpand();
    // Expanded, the side bar is 239 wide at W-240. Collapsed, it starts at W-10, leaving a
    // 10-pixel strip. That is 9 wide in full screen; in a window it stays 239 wide, with most of
    // it beyond the right edge.
    if (expanded)
        m_siderBar->setGeometry(W - 240, 56, 239, H - 122);
    else
        m_siderBar->setGeometry(W - 10, 56, full ? 9 : 239, H - 122);
    const int top = full ? 0 : 56;
    // The canvas leaves room for the side bar. Its height is all of H in full screen, otherwise
    // H-122 below the 56 top rows. Example: a 1280x720 window with the bar collapsed gives
    // (0,56,1270,598).
    const QRect canvas(0, top, expanded ? W - 240 : W - 10, full ? H : H - 122);
    m_siderBar->Resize();

    // With a known video size, the fitted rectangle is relative to the canvas, whose x is 0, so
    // only the top offset is added. Without one, the video widget shrinks to a zero-size rectangle
    // near the centre.
    if (m_W && m_H) {
        QRect rc;
        GetDisplayRect(canvas, m_W, m_H, rc);
        m_videoWnd->setGeometry(rc.translated(0, top));
    } else {
        m_videoWnd->setGeometry((W - 10) / 2, (H - 10) / 2, 0, 0);
    }
    m_formLabel->setGeometry(10, H - 110, 500, 20);
    m_playInWnd->setGeometry((W - 120) / 2, (H - 120) / 2, 120, 120);
    m_labelLoading->setGeometry((W - 60) / 2, (H - 60) / 2, 60, 60);
    m_labelBk->setGeometry((W - 100) / 2, (H - 100) / 2, 100, 100);
    m_labelTips->setGeometry(10, H - 110, W, 40);

    if (!m_currentSubtitle.isEmpty())
        ShowLyrics(m_currentSubtitle, true);
    else
        m_lyricsWnd->setGeometry(0, static_cast<int>((1.0f - m_subTitlePosRatio) * static_cast<float>(H)), 0, 60);
}

// Fits a w:h picture into the canvas at its own aspect ratio, centred, with coordinates relative
// to the canvas. Any size at or below 0 gives an empty rectangle. Example: 1920x1080 in 1270x598
// has a ratio of 1.78 against 2.12, so it is width-bound: width int(1.78*598)=1063,
// x=(1270-1063)/2=103, giving (103,0,1063,598).
void Player::GetDisplayRect(QRect canvas, int w, int h, QRect& rc) {
    const int cw = canvas.width(), ch = canvas.height();
    if (w <= 0 || h <= 0 || cw <= 0 || ch <= 0) {
        rc = QRect();
        return;
    }
    const float r = static_cast<float>(static_cast<double>(w) / h);
    const float rcRatio = static_cast<float>(static_cast<double>(cw) / ch);
    int x = 0, y = 0, width = cw, height = ch;
    if (rcRatio >= r) {
        width = static_cast<int>(r * static_cast<float>(ch));
        x = (cw - width) / 2;
    } else {
        height = static_cast<int>(static_cast<float>(cw) / r);
        y = (ch - height) / 2;
    }
    rc = QRect(x, y, width, height);
}

// 4K and 2K need both width and height; the lower classes look only at height. So 2560x1080 is
// "2K", while 1920x1080 fails 2K on width and is "1080P".
QString Player::GetVideoType(int w, int h) {
    if (w >= 3840 && h >= 2160)
        return QStringLiteral("4K");
    if (w >= 2048 && h >= 1080)
        return QStringLiteral("2K");
    if (h >= 1080)
        return QStringLiteral("1080P");
    if (h >= 720)
        return QStringLiteral("超清");
    if (h >= 480)
        return QStringLiteral("高清");
    return QStringLiteral("标清");
}

// Toggles full screen. Entering stores whether the window was maximized so leaving can restore
// that state. The window-handle event filter is installed only while in full screen and removed on
// leaving.
void Player::ShowFullWindow() {
    if (IsFullScreenState()) {
        if (QWindow* handle = windowHandle())
            handle->removeEventFilter(this);
        setWindowState(m_bLastWndIsMax ? Qt::WindowMaximized : Qt::WindowNoState);
        show();
        m_topBar->show();
        m_bottomBar->show();
    } else {
        m_bLastWndIsMax = isMaximized();
        showFullScreen();
        setWindowState(Qt::WindowFullScreen);
        m_topBar->hide();
        m_bottomBar->hide();
        // Every move of the pointer over the window, whatever part of it is
        // under the pointer: a bar shows as soon as the pointer reaches it.
        if (QWindow* handle = windowHandle())
            handle->installEventFilter(this);
    }
}

// Only mouse moves on the window handle are looked at; every event still goes on to QMainWindow.
bool Player::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove && watched == windowHandle())
        ShowBarsAt(static_cast<QMouseEvent*>(event)->globalPos());
    return QMainWindow::eventFilter(watched, event);
}

// The top strip is the window's first 56 rows, top to top+55 inclusive. The bottom strip is the
// last 60 rows, because QRect::bottom() is top+height-1.
bool Player::InTopStrip(const QPoint& global) const {
    const QRect g = geometry();
    return global.x() >= g.left() && global.x() <= g.right() && global.y() >= g.top() && global.y() <= g.top() + 55;
}

bool Player::InBottomStrip(const QPoint& global) const {
    const QRect g = geometry();
    return global.x() >= g.left() && global.x() <= g.right() && global.y() >= g.bottom() - 59;
}

// Only shows bars and never hides them. The bottom bar is raised so it draws above the video and
// the side bar.
void Player::ShowBarsAt(const QPoint& global) {
    if (!IsFullScreenState() || !m_bInitUI)
        return;
    if (InTopStrip(global) && m_topBar->isHidden())
        m_topBar->show();
    if (InBottomStrip(global) && m_bottomBar->isHidden()) {
        m_bottomBar->show();
        m_bottomBar->raise();
    }
}

// Shows the bar under the pointer, then hides each bar the pointer is off. The bottom bar stays
// while its progress slider is tracking, so a drag is not cut off when the pointer leaves the
// strip.
void Player::AutoHideBars() {
    if (!IsFullScreenState() || !m_bInitUI)
        return;
    const QPoint cursor = QCursor::pos();
    ShowBarsAt(cursor);
    if (!InTopStrip(cursor) && m_topBar->isVisible())
        m_topBar->hide();
    if (!InBottomStrip(cursor) && m_bottomBar->isVisible() && !m_bottomBar->isProgressTracking())
        m_bottomBar->hide();
}

// A left click whose global position falls inside the video widget's rectangle calls the bottom
// bar's Play. The base handler runs first either way.
void Player::mousePressEvent(QMouseEvent* event) {
    QMainWindow::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !m_videoWnd)
        return;
    const QPoint local = m_videoWnd->mapFromGlobal(event->globalPos());
    if (m_videoWnd->rect().contains(local))
        m_bottomBar->Play();
}

// Toggles the side bar. Expanding first selects the current id, if there is one. ArrangeControls
// then runs again because the canvas and video width depend on the expanded state.
void Player::onClickAlbum() {
    if (m_siderBar->IsExpand()) {
        m_siderBar->SetExpand(false);
    } else {
        const QString id = DataCenter::getInstance()->GetCurrentId();
        if (!id.isEmpty())
            m_siderBar->SelecItem(id);
        m_siderBar->SetExpand(true);
    }
    if (m_siderBar->isHidden())
        m_siderBar->show();
    m_bottomBar->raise();
    ArrangeControls();
    m_bottomBar->UpdateAlbumBtn(m_siderBar->IsExpand());
    m_siderBar->Resize();
}

void Player::onClickHistory() {
    m_topBar->OnRecentBtnClick();
}

void Player::onNext() {
    DataCenter::getInstance()->GoNext();
}

// Refreshes only when DataCenter's folder id is non-empty and equals m_parentId, emitting newData
// with the current id. The return value tells whether that happened.
bool Player::UpdateData() {
    QString dirId;
    DataCenter::getInstance()->GetDirId(dirId);
    if (dirId.isEmpty() || dirId != m_parentId)
        return false;
    emit newData(m_currentId);
    m_bottomBar->ArrangeControls();
    return true;
}
