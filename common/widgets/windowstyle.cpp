/*
 * Turns mouse events on a frameless top-level window into moves and resizes. While no left button
 * is down, hover events set the resize cursor shape through CursorStyle. A left press records
 * whether it lies in a title strip and the pointer's offset from the window's corner. Each later
 * move then either drags the edge named by the frozen shape or moves the window so the offset
 * stays the same. The release clears the press state.
 */
#include "windowstyle.h"

#include <QHoverEvent>
#include <QMouseEvent>
#include <QWidget>

WindowStyle::WindowStyle(QObject* parent) : QObject(parent) {}

void WindowStyle::activateOn(QWidget* widget) {
    if (!widget)
        return;
    m_widget = widget;
    m_wnd = widget->window();
    // Qt hides a visible window whose flags change, so this call belongs before the window is
    // shown.
    m_wnd->setWindowFlags(m_wnd->windowFlags() | Qt::FramelessWindowHint);
    m_wnd->setAttribute(Qt::WA_Hover, true);
    m_wnd->installEventFilter(this);
}

bool WindowStyle::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_wnd && m_wnd) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            mousePressHandle(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseButtonRelease:
            mouseReleaseHandle(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseButtonDblClick:
            mouseDBClickedHandle(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseMove:
            mouseMoveHandle(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::HoverMove:
            mouseHoverHandle(static_cast<QHoverEvent*>(event));
            break;
        default:
            break;
        }
    }
    // The base filter returns false, so every event still goes on to the window.
    return QObject::eventFilter(watched, event);
}

bool WindowStyle::InTitleStrip(const QPoint& global) const {
    const QRect geometry = m_wnd->geometry();
    for (const TitleStrip& strip : m_strips) {
        if (strip.Contains(geometry, global))
            return true;
    }
    return false;
}

// The whole state is compared, so only a state that is exactly maximised or exactly full screen
// counts.
bool WindowStyle::WindowMaximisedOrFullScreen() const {
    const Qt::WindowStates state = m_wnd->windowState();
    return state == Qt::WindowMaximized || state == Qt::WindowFullScreen;
}

void WindowStyle::mouseHoverHandle(QHoverEvent* event) {
    // While the button is down the shape stays frozen, so a drag keeps resizing the edge it
    // started on.
    if (!m_isResizable || m_isLeftPressed || WindowMaximisedOrFullScreen())
        return;
    m_cursorStyle.updateCursorStyle(m_wnd->mapToGlobal(event->pos()), m_wnd);
}

void WindowStyle::mousePressHandle(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_isLeftPressed = true;
    const QPoint global = event->globalPos();
    m_isInMoveArea = InTitleStrip(global);
    const QPoint point = m_widget == m_wnd ? global : event->pos();
    if (m_widget->geometry().contains(point)) {
        m_isCursorOnWidget = true;
        // For example, a window at (100, 50) with a press at (300, 70) gives an offset of (200,
        // 20). A later pointer position of (500, 90) then moves the window to (300, 70).
        m_distance = global - m_wnd->geometry().topLeft();
    }
}

void WindowStyle::mouseReleaseHandle(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_isLeftPressed = false;
        m_isCursorOnWidget = false;
    }
    // The release of any button ends a drag by the strip.
    m_isInMoveArea = false;
}

void WindowStyle::mouseDBClickedHandle(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_doubleClickAction && InTitleStrip(event->globalPos()))
        m_doubleClickAction();
}

void WindowStyle::mouseMoveHandle(QMouseEvent* event) {
    if (!m_isLeftPressed)
        return;
    const QPoint global = event->globalPos();
    if (m_cursorStyle.GetShapeType() != CursorStyle::ShapeType_Origin) {
        // A shape left over from before the window was maximised (or made
        // full screen) must not resize it.
        if (m_isResizable && !WindowMaximisedOrFullScreen())
            resizeWidget(global);
        return;
    }
    // A move drag needs a press that started both inside the widget and in a title strip.
    if (m_isMovable && m_isCursorOnWidget && m_isInMoveArea && !WindowMaximisedOrFullScreen())
        m_wnd->move(global - m_distance);
}

void WindowStyle::resizeWidget(const QPoint& pos) {
    const QRect old = m_wnd->geometry();
    int left = old.left(), top = old.top(), right = old.right(), bottom = old.bottom();
    switch (m_cursorStyle.GetShapeType()) {
    case CursorStyle::ShapeType_Left:
        left = pos.x();
        break;
    case CursorStyle::ShapeType_Right:
        right = pos.x();
        break;
    case CursorStyle::ShapeType_Top:
        top = pos.y();
        break;
    case CursorStyle::ShapeType_Bottom:
        bottom = pos.y();
        break;
    case CursorStyle::ShapeType_Topleft:
        top = pos.y();
        left = pos.x();
        break;
    case CursorStyle::ShapeType_Bottomleft:
        bottom = pos.y();
        left = pos.x();
        break;
    case CursorStyle::ShapeType_Topright:
        top = pos.y();
        right = pos.x();
        break;
    case CursorStyle::ShapeType_Bottomright:
        bottom = pos.y();
        right = pos.x();
        break;
    case CursorStyle::ShapeType_Origin:
        return;
    }
    // If an edge is dragged past the opposite one, this step is dropped and the window stays as it
    // was.
    if (right < left || bottom < top)
        return;
    // QRect's right and bottom are inclusive, hence the +1. Below the minimum size, the moved edge
    // goes back. For example, with minimum width 400, old left 100 and right 599, dragging left to
    // 300 gives width 300, so left returns to 100.
    if (right - left + 1 < m_wnd->minimumWidth()) {
        if (left == old.left())
            right = old.right();
        else
            left = old.left();
    }
    if (bottom - top + 1 < m_wnd->minimumHeight()) {
        if (top == old.top())
            bottom = old.bottom();
        else
            top = old.top();
    }
    m_wnd->setGeometry(QRect(QPoint(left, top), QPoint(right, bottom)));
}
