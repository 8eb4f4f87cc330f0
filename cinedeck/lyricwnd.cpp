/*
 * Shows the subtitle line as a styled label. The constructor and ChangeColor/ChangeSize keep the
 * colour and size, and ApplyStyle rebuilds the style sheet from them, with a darker background
 * while the cursor is over the label. A left press records the start of a drag, each move places
 * the label by the cursor's offset within DragBounded's limits and tells the Player the position
 * is now manual, and the release ends the drag.
 */
#include "lyricwnd.h"

#include "player.h"
#include "subtitlestyle.h"

#include <QMouseEvent>

CLyricWnd::CLyricWnd(QWidget* parent) : QLabel(parent) {
    setText(QString());
    setAlignment(Qt::AlignCenter);
    m_clr = SubtitleStyle::ReadColor();
    m_fontSize = SubtitleStyle::ReadSize();
    setWordWrap(true);
    ApplyStyle(false);
}

void CLyricWnd::ChangeColor(QColor clr) {
    m_clr = clr;
    ApplyStyle(false);
}

void CLyricWnd::ChangeSize(int size) {
    m_fontSize = size;
    ApplyStyle(false);
}

namespace {
// The overlay's style with a background of `alpha` (0 transparent).
QString StyleWith(int alpha, const QColor& clr, int size) {
    return QStringLiteral("border-radius:5px; background-color:rgba(0, 0, 0, %1);color:#%2; font-size:%3px;")
        .arg(alpha)
        .arg(SubtitleStyle::Hex(clr))
        .arg(size);
}
}   // namespace

QString CLyricWnd::PlainStyle(const QColor& clr, int size) {
    return StyleWith(0, clr, size);
}

QString CLyricWnd::HoverStyle(const QColor& clr, int size) {
    return StyleWith(100, clr, size);
}

void CLyricWnd::ApplyStyle(bool hovered) {
    setStyleSheet(hovered ? HoverStyle(m_clr, m_fontSize) : PlainStyle(m_clr, m_fontSize));
    // The window measures the lines with the label's font: a polished label
    // takes the style sheet's font size at once, not when it is next shown.
    ensurePolished();
}

QPoint CLyricWnd::DragBounded(QPoint pos, const QSize& size, int W, int H) {
    if (pos.x() < 0)
        pos.setX(0);
    // The top limit puts the label at y 56 for any y up to 55.
    if (pos.y() <= 55)
        pos.setY(56);
    // The right and bottom checks come after the left and top ones, so they win: with W 300 and a
    // label 400 wide, x goes from 0 to -101.
    if (pos.x() + size.width() > W - 1)
        pos.setX(W - 1 - size.width());
    if (pos.y() + size.height() > H - 75)
        pos.setY(H - 75 - size.height());
    return pos;
}

void CLyricWnd::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_windowPos = pos();
        m_mousePos = event->globalPos();
        m_drag = true;
    }
    event->accept();
}

void CLyricWnd::mouseReleaseEvent(QMouseEvent* event) {
    m_drag = false;
    event->accept();
}

void CLyricWnd::mouseMoveEvent(QMouseEvent* event) {
    QWidget* host = parentWidget();
    if (!m_drag || !host) {
        QLabel::mouseMoveEvent(event);
        return;
    }
    const QWidget* frame = host->window();
    // The new place is the label's position at the press plus how far the cursor has moved since
    // then, bounded by the top-level window's size.
    move(DragBounded(event->globalPos() - m_mousePos + m_windowPos, size(), frame->width(), frame->height()));
    // Only a Player parent window is told the position was set by hand.
    if (Player* player = qobject_cast<Player*>(host->window()))
        player->SetManulLyricsPosition();
    event->accept();
}

void CLyricWnd::enterEvent(QEvent* event) {
    ApplyStyle(true);
    QLabel::enterEvent(event);
}

void CLyricWnd::leaveEvent(QEvent* event) {
    ApplyStyle(false);
    QLabel::leaveEvent(event);
}
