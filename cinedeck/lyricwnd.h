// The subtitle overlay: a label over the picture that shows the current
// subtitle line in the user's colour and size (from the settings), darkens
// its background while the cursor is on it and can be dragged with the left
// button within the window, clear of the title and transport bars. The
// window places it (Player::ShowLyrics) and keeps the height it was dragged
// to. GUI thread only.
#pragma once

#include <QColor>
#include <QLabel>
#include <QPoint>

class CLyricWnd : public QLabel {
    Q_OBJECT

public:
    explicit CLyricWnd(QWidget* parent);

    // Store the value and apply the plain style.
    void ChangeColor(QColor clr);
    void ChangeSize(int size);

    // The style sheets for a colour and a pixel size: plain, and while the
    // cursor is on the overlay.
    static QString PlainStyle(const QColor& clr, int size);
    static QString HoverStyle(const QColor& clr, int size);

    // Where a drag to `pos` leaves a `size` overlay in a W x H window: at
    // least 0 from the left and below the title bar (y 56), but the right
    // (W - 1) and bottom (H - 75) limits win.
    static QPoint DragBounded(QPoint pos, const QSize& size, int W, int H);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void ApplyStyle(bool hovered);

    QPoint m_windowPos;   // the label's position when the drag began
    QPoint m_mousePos;    // the cursor on the screen when the drag began
    bool m_drag = false;  // a left-button drag is under way
    QColor m_clr;         // text colour
    int m_fontSize = 25;  // text size in pixels
};
