// Frame behaviour for a frameless main window, as an event filter on it:
// drag by a title strip to move, drag an edge or corner to resize (with the
// resize cursor shown while hovering the edge), double-click in the strip
// for an action the window chooses (maximise/restore). The filter never
// swallows an event. Each program sets its own strips and action. GUI
// thread only.
#pragma once

#include "cursorstyle.h"
#include "titlestrip.h"

#include <QObject>
#include <QPoint>
#include <QVector>
#include <functional>

class QHoverEvent;
class QMouseEvent;
class QWidget;

class WindowStyle : public QObject {
    Q_OBJECT

public:
    // The video player's strip: 120 pixels in from the left, 280 from the
    // right, rows 3 to 52.
    static constexpr TitleStrip kDefaultStrip{120, 3, 280, 52};

    explicit WindowStyle(QObject* parent);

    // Works on `widget`'s top-level window: makes it frameless, turns on its
    // hover events and filters its events. A null widget is ignored. A move
    // needs the press to lie inside `widget`.
    void activateOn(QWidget* widget);
    // What a left double-click in a title strip does; nothing without one.
    void setDoubleClickAction(std::function<void()> action) { m_doubleClickAction = std::move(action); }
    // The strips that count as title (any of them); kDefaultStrip alone
    // unless set.
    void setTitleStrips(const QVector<TitleStrip>& strips) { m_strips = strips; }
    void setMovable(bool movable) { m_isMovable = movable; }
    void setResizable(bool resizable) { m_isResizable = resizable; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void mousePressHandle(QMouseEvent* event);
    void mouseReleaseHandle(QMouseEvent* event);
    void mouseDBClickedHandle(QMouseEvent* event);
    void mouseMoveHandle(QMouseEvent* event);
    void mouseHoverHandle(QHoverEvent* event);
    // Moves the edge or edges of the current shape to `pos`, keeping the
    // window's minimum size.
    void resizeWidget(const QPoint& pos);
    bool InTitleStrip(const QPoint& global) const;
    bool WindowMaximisedOrFullScreen() const;

    QPoint m_distance;
    QWidget* m_widget = nullptr;
    QWidget* m_wnd = nullptr;
    bool m_isLeftPressed = false;
    bool m_isCursorOnWidget = false;
    bool m_isMovable = true;
    bool m_isResizable = true;
    bool m_isInMoveArea = false;
    CursorStyle m_cursorStyle;
    std::function<void()> m_doubleClickAction;
    QVector<TitleStrip> m_strips{kDefaultStrip};
};
