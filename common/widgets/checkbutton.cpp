/*
 * Draws a check box itself. The state lives in m_isChecked. A left press sets m_pressed, and the
 * matching release inside the widget flips the state and emits clicked(). paintEvent takes the
 * image for the state from the data center's cache and draws the text in the rest of the widget.
 */
#include "checkbutton.h"

#include "datacenter.h"
#include "textmetrics.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kImageSize = 13;
constexpr int kTextGap = 6;

}   // namespace

CheckButton::CheckButton(QWidget* parent) : QLabel(parent) {
    setScaledContents(true);
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("border:none;"));
    setCursor(Qt::PointingHandCursor);
}

void CheckButton::SetCheckImage(const QString& pix) {
    m_checkImage = pix;
    // Repaints only when the changed image is the one on show.
    if (m_isChecked)
        update();
}

void CheckButton::SetUncheckImage(const QString& pix) {
    m_uncheckImage = pix;
    if (!m_isChecked)
        update();
}

void CheckButton::setCheck(bool isCheck) {
    if (isCheck == m_isChecked)
        return;
    m_isChecked = isCheck;
    update();
}

void CheckButton::setCheckVisible(bool visible) {
    m_isVisible = visible;
    update();
}

void CheckButton::Resize() {
    // Example: a text 50 pixels wide fixes the width at 69. Without text the width is left alone.
    if (!text().isEmpty())
        setFixedWidth(getStringWidth(text()) + kImageSize + kTextGap);
}

QRect CheckButton::ImageRect() const {
    // Without text the image fills the whole widget.
    if (text().isEmpty())
        return rect();
    // The image is centred vertically: a height of 21 gives y = 4.
    return QRect(0, (height() - kImageSize) / 2, kImageSize, kImageSize);
}

QRect CheckButton::TextRect() const {
    const int x = ImageRect().width() + kTextGap;
    return QRect(x, 0, width() - x, height());
}

void CheckButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    event->accept();
}

void CheckButton::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

void CheckButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // Only a left press released over the button toggles it.
    const bool pressed = m_pressed;
    m_pressed = false;
    if (!pressed || !rect().contains(event->pos()))
        return;
    m_isChecked = !m_isChecked;
    update();
    emit clicked();
}

void CheckButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The checked image is always drawn; the unchecked one only while setCheckVisible allows it.
    if (m_isChecked || m_isVisible) {
        QPixmap* pixmap = nullptr;
        DataCenter::getInstance()->GetPixmap(m_isChecked ? m_checkImage : m_uncheckImage, pixmap, false);
        // A missing or null image is skipped, and the text is still drawn.
        if (pixmap && !pixmap->isNull())
            painter.drawPixmap(ImageRect(), *pixmap);
    }
    if (text().isEmpty())
        return;
    // The text is blue while the button has focus and grey otherwise.
    painter.setPen(hasFocus() ? QColor(0x27, 0x77, 0xf8) : QColor(0x6e, 0x6e, 0x6e));
    painter.drawText(TextRect(), Qt::AlignLeft | Qt::AlignVCenter, text());
}
