// CLabelButton: painting. The classic look lets the label draw its image
// and paints a text itself; the painted looks draw everything: background,
// main image, text and right-hand image, in that order.
#include "labelbutton.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kBottomBar(0x05, 0x55, 0x55);
const QColor kGreyText(0x99, 0x99, 0x99);
// Height of the text band along the bottom edge in the vertical layout.
constexpr int kVerticalTextBand = 25;

}   // namespace

// A classic button with a pixmap is drawn by the label itself. Without one, the button draws the
// frame and centred text in its own font colours.
void CLabelButton::paintEvent(QPaintEvent* event) {
    if (Painted()) {
        PaintButton();
        return;
    }
    if (!pixmap(Qt::ReturnByValue).isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    drawFrame(&painter);
    if (text().isEmpty())
        return;
    painter.setPen(m_hover ? m_fontClrHover : m_fontClrNormal);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// Disabled wins over pressed or selected, which win over hover. An empty disabled image comes back
// null and is skipped.
const QPixmap& CLabelButton::StatePixmap(const QPixmap& normal, const QPixmap& hover, const QPixmap& click,
                                         const QPixmap& disabled) const {
    if (Disabled())
        return disabled;
    if (m_pressed || m_bSelected)
        return click;
    return m_hover ? hover : normal;
}

// PaintedIcons has no disabled text colour and uses a fixed grey.
QColor CLabelButton::TextColor() const {
    if (Disabled())
        return m_look == Look::Painted ? m_fontClrDisable : kGreyText;
    return m_hover || m_bSelected ? m_fontClrHover : m_fontClrNormal;
}

void CLabelButton::PaintButton() {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const int w = width();
    const int h = height();
    const int s = m_pixSize;

    if (m_type == kColorMode) {
        // PaintedIcons has no disabled colours: a disabled button keeps the
        // look of its other state.
        const bool disabledLook = Disabled() && m_look == Look::Painted;
        QColor brush = m_clrNormal;
        QColor pen = m_borderClrNormal;
        if (disabledLook) {
            brush = m_clrDisable;
            pen = m_borderClrDisable;
        } else if (m_pressed || m_bSelected) {
            brush = m_clrClick;
            pen = m_borderClrHover;
        } else if (m_hover) {
            brush = m_clrHover;
            pen = m_borderClrHover;
        }
        // The rounded clip keeps the bottom bar inside the rounded corners. Clipping is turned off
        // afterwards so the images and text are not cut. For h 30 the bar fills rows 26–28.
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, w, h), m_radius, m_radius);
        painter.setClipPath(path);
        painter.setBrush(brush);
        if (m_hasBorderColor)
            painter.setPen(pen);
        else
            painter.setPen(Qt::NoPen);
        painter.drawPath(path);
        if (m_bottomBar)
            painter.fillRect(QRect(0, h - 4, w, 3), kBottomBar);
        painter.setClipping(false);
    }

    const bool hasText = !text().isEmpty();
    const bool hasMain = !m_pixNomal.isNull() && !m_pixHidden;
    // m_pixHidden hides both the main and the right-hand image.
    const bool hasRight = !m_rightPixNomal.isNull() && !m_pixHidden;
    int x = 0;
    if (hasMain) {
        const QPixmap& pixmap = StatePixmap(m_pixNomal, m_pixHover, m_pixclick, m_pixDisable);
        QRect target(0, 0, w, h);
        if (hasText || hasRight) {
            // With w 120, h 30 and s 14, the icon sits at (7,8) and text starts at x 24.
            // Vertically, with w 60 and h 70, it sits at (23,15). A main image alone fills the
            // button.
            target = m_vertical ? QRect((w - s) / 2, (h - kVerticalTextBand - s) / 2, s, s) : QRect(7, (h - s) / 2, s, s);
            x = s + 10;
        }
        if (!pixmap.isNull())
            painter.drawPixmap(target, pixmap);
    }

    int rightX = x;
    if (hasText) {
        int textWidth = w - x;
        // With w 120 and s 14, the text gets 72 pixels and the right image goes to x 99.
        if (hasRight)
            textWidth -= s + 10;
        QFont font = QApplication::font();
        if (m_fontSize > 0)
            font.setPointSize(m_fontSize);
        painter.setFont(font);
        painter.setPen(TextColor());
        const QRect area = m_vertical ? QRect(0, h - kVerticalTextBand, w, kVerticalTextBand)
                                      : QRect(x, m_textYOffset, textWidth, h);
        painter.drawText(area, int(alignment()), text());
        rightX = x + textWidth + 3;
    }

    if (hasRight) {
        const QPixmap& pixmap = StatePixmap(m_rightPixNomal, m_rightPixHover, m_rightPixclick, m_rightPixDisable);
        QRect target(rightX, (h - s) / 2, s, s);
        // The centred icon ignores any text. A right image with no text and no main image fills
        // the button.
        if (m_centerPix)
            target = QRect((w - s) / 2, (h - s) / 2, s, s);
        else if (!hasText && !hasMain)
            target = QRect(0, 0, w, h);
        if (!pixmap.isNull())
            painter.drawPixmap(target, pixmap);
    }
}
