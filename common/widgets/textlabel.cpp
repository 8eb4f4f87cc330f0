/*
 * A label whose text reacts to the pointer. Mouse tracking delivers moves even with no button
 * down, and each move decides whether the pointer is over TextArea(). That flag drives the cursor,
 * the colour, and whether a left press and release over the text emits clicked(). Moves and
 * presses beside the text are ignored, so they reach the parent.
 */
#include "textlabel.h"

#include <QMouseEvent>

namespace {

QString Style(const QColor& color) {
    return QStringLiteral("CTextLabel{color:%1;}").arg(color.name());
}

}   // namespace

CTextLabel::CTextLabel(QWidget* parent) : QLabel(parent) {
    setStyleSheet(Style(m_normalColor));
    setAttribute(Qt::WA_MouseTracking, true);
}

void CTextLabel::SetTextColors(const QColor& normal, const QColor& hover) {
    m_normalColor = normal;
    m_hoverColor = hover;
    setStyleSheet(Style(m_selFlag ? m_hoverColor : m_normalColor));
}

QRect CTextLabel::TextArea() const {
    // When left-aligned, only the text's advance counts, for example the first 60 pixels of a
    // 200-pixel label. Otherwise the whole width counts.
    const int w = alignment() & Qt::AlignLeft ? fontMetrics().horizontalAdvance(text()) : width();
    return QRect(0, 0, w, height());
}

void CTextLabel::SetOverText(bool over) {
    m_selFlag = over ? 1 : 0;
    setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (m_hoverColor != m_normalColor)
        setStyleSheet(Style(over ? m_hoverColor : m_normalColor));
}

void CTextLabel::mouseMoveEvent(QMouseEvent* event) {
    const bool inside = TextArea().contains(event->pos());
    if (inside != (m_selFlag == 1))
        SetOverText(inside);
    // Moves beside the text go on to the parent, unless a press that began on the text is still in
    // progress.
    if (!inside && !m_bClicked)
        event->ignore();
    else
        event->accept();
}

void CTextLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_selFlag == 1) {
        m_bClicked = true;
        event->accept();
    } else {
        event->ignore();
    }
}

void CTextLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_bClicked) {
        event->ignore();
        return;
    }
    m_bClicked = false;
    event->accept();
    // A release after the pointer has left the text emits nothing.
    if (m_selFlag == 1)
        emit clicked();
}

void CTextLabel::enterEvent(QEvent*) {}

void CTextLabel::leaveEvent(QEvent*) {
    SetOverText(false);
}
