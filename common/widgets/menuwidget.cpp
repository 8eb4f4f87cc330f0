/*
 * Draws one menu row in one of three layouts: icon and title, title and shortcut, or a centred
 * title. Hover is shown by replacing the style sheet's text colour, which paintEvent reads back
 * through the palette's window-text colour. Separators carry a border style sheet instead, so
 * SetTextColors and the hover handlers leave them untouched.
 */
#include "menuwidget.h"

#include "styledbackground.h"

#include <QPainter>

namespace {

// Text is laid out within the top 24 pixels, whatever the widget's height.
constexpr int kRowHeight = 24;

}   // namespace

CMenuWidget::CMenuWidget(QWidget* parent, int align) : QWidget(parent), m_align(align) {
    setStyleSheet(TextStyle(false));
}

QString CMenuWidget::TextStyle(bool hover) const {
    return QStringLiteral("background:transparent; color:%1;").arg(hover ? m_hoverColor : m_normalColor);
}

void CMenuWidget::SetItem(const QString& title, const QString& image, const QString& shortcut) {
    m_title = title;
    m_shortcut = shortcut;
    // A path that fails to load also gives a null pixmap, so paintEvent falls back to a text-only
    // layout.
    m_pixmap = image.isEmpty() ? QPixmap() : QPixmap(image);
}

void CMenuWidget::SetSeperator(bool sep, bool visible) {
    m_bSeperator = sep;
    if (sep) {
        setStyleSheet(visible ? QStringLiteral("background:transparent; border-bottom:1px solid #555555;")
                              : QStringLiteral("background:transparent; border-bottom:1px solid #000000;"));
    }
}

void CMenuWidget::SetTextColors(const QString& normal, const QString& hover) {
    m_normalColor = normal;
    m_hoverColor = hover;
    // The current hover state is recomputed so that new colours show at once, without waiting for
    // the pointer to move.
    if (!m_bSeperator)
        setStyleSheet(TextStyle(underMouse() && isEnabled()));
}

void CMenuWidget::enterEvent(QEvent* event) {
    QWidget::enterEvent(event);
    // A disabled row keeps whichever colour it had when it was disabled.
    if (!m_bSeperator && isEnabled())
        setStyleSheet(TextStyle(true));
}

void CMenuWidget::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (!m_bSeperator && isEnabled())
        setStyleSheet(TextStyle(false));
}

void CMenuWidget::resizeEvent(QResizeEvent*) {}

void CMenuWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintStyledBackground(this, painter);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(palette().color(QPalette::WindowText));
    const int flags = Qt::TextSingleLine | Qt::AlignVCenter;
    const int w = width();
    if (!m_pixmap.isNull()) {
        // In the icon layout the title is clipped to 60 pixels starting at x 44, and the shortcut
        // is not drawn.
        painter.drawPixmap(QRect(20, 8, 14, 14), m_pixmap);
        painter.drawText(QRect(44, 0, 60, kRowHeight), flags | Qt::AlignLeft, m_title);
    } else if (m_align == 1) {
        // Title from x 15; the shortcut is right-aligned so that it ends 15 pixels before the
        // right edge.
        painter.drawText(QRect(15, 0, w - 15, kRowHeight), flags | Qt::AlignLeft, m_title);
        painter.drawText(QRect(0, 0, w - 15, kRowHeight), flags | Qt::AlignRight, m_shortcut);
    } else {
        painter.drawText(QRect(0, 0, w, kRowHeight), flags | Qt::AlignHCenter, m_title);
    }
}
