/*
 * Paints a thumbnail cell and, when the button flag is set, turns a plain left click into the
 * clicked signal. paintEvent either hands over to PaintIndexCell or draws the picture into the
 * rectangle FitRect computes. It then draws the selection badge, placed by BadgeRect against that
 * rectangle, and finally the caption strip. The mouse handlers accept events only while the button
 * flag is set, so otherwise the events pass on to the parent; enterEvent and leaveEvent swap the
 * cursor under the same flag.
 */
#include "labelthumb.h"

#include "datacenter.h"
#include "textmetrics.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Pixel sizes: the badge square, the caption strip, the index cell's text band and its icon.
constexpr int kBadge = 22;
constexpr int kCaptionHeight = 15;
constexpr int kIndexTextHeight = 12;
constexpr int kIndexIcon = 16;

// Only an unmodified left button counts, so Ctrl- or Shift-clicks are ignored and passed on.
bool PlainLeft(const QMouseEvent* event) {
    return event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier;
}

}   // namespace

CLabelThumb::CLabelThumb() : QLabel(nullptr) {}

// Worked example: a 400 x 200 picture in a 100 x 100 cell takes the width branch and gives (0, 25,
// 100, 50). A 50 x 80 picture takes the height branch and gives (25, 10, 50, 80), keeping its own
// size because it already fits.
QRect CLabelThumb::FitRect(const QSize& picture, const QSize& cell) {
    if (picture.isEmpty() || cell.isEmpty())
        return QRect();
    const int W = cell.width(), H = cell.height();
    const int w = picture.width(), h = picture.height();
    const float ratio = float(w) / float(h);
    // The cell is relatively wider than the picture, so height is the limiting side, and width =
    // ratio * height stays within the cell.
    if (float(W) / float(H) >= ratio) {
        const int height = h < H ? h : H;
        const int width = int(ratio * float(height));
        return QRect((W - width) / 2, (H - height) / 2, width, height);
    }
    const int width = w < W ? w : W;
    const int height = int(float(width) / ratio);
    return QRect((W - width) / 2, (H - height) / 2, width, height);
}

QRect CLabelThumb::BadgeRect(const QRect& area, bool square, bool folder) {
    const int right = area.x() + area.width();
    if (!square)
        return QRect(right - kBadge, 0, kBadge, kBadge);
    // For square pictures the badge is pulled in from the picture's right edge, and lowered for
    // folders; the top is measured from the widget, not from area.
    return folder ? QRect(right - 24, 16, kBadge, kBadge) : QRect(right - 29, 0, kBadge, kBadge);
}

void CLabelThumb::PaintIndexCell() {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // In an index cell a caption takes precedence, and the icon is drawn only when there is no
    // caption.
    if (!m_text.isEmpty()) {
        painter.setPen(QColor(0x55, 0x55, 0x55));
        painter.setBrush(Qt::NoBrush);
        painter.setFont(GetSuitableFont(width(), m_text));
        painter.drawText(QRect(0, height() - kIndexTextHeight, width(), kIndexTextHeight), Qt::AlignCenter, m_text);
        return;
    }
    const QPixmap icon = pixmap(Qt::ReturnByValue);
    if (!icon.isNull())
        painter.drawPixmap(QRect(0, 0, kIndexIcon, kIndexIcon), icon);
}

void CLabelThumb::paintEvent(QPaintEvent*) {
    if (m_indexCell) {
        PaintIndexCell();
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap picture = pixmap(Qt::ReturnByValue);
    QRect area = rect();
    if (!picture.isNull()) {
        // Without a picture, area stays the whole widget, so the badge aligns to the widget's
        // right edge.
        area = FitRect(picture.size(), size());
        if (!area.isEmpty())
            painter.drawPixmap(area, picture);
    }
    if (m_bStar) {
        QPixmap* badge = nullptr;
        // The badge is looked up by name on every paint; a failed lookup leaves the pointer null
        // and draws no badge.
        DataCenter::getInstance()->GetPixmap(QStringLiteral("file_selected"), badge, false);
        const bool square = !picture.isNull() && picture.width() == picture.height();
        if (badge && !badge->isNull())
            painter.drawPixmap(BadgeRect(area, square, m_bFolder), *badge);
    }
    if (m_text.isEmpty())
        return;
    const QRect strip(0, height() - kCaptionHeight, width(), kCaptionHeight);
    painter.setBrush(QColor(0, 0, 0, 150));
    painter.drawRoundedRect(strip, 2, 2);
    // The caption uses the application font two points smaller, unless that would bring the size
    // to zero or below.
    QFont font = QApplication::font();
    if (font.pointSizeF() > 2)
        font.setPointSizeF(font.pointSizeF() - 2);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(strip, Qt::AlignCenter, m_text);
}

void CLabelThumb::mousePressEvent(QMouseEvent* event) {
    if (m_bButton && PlainLeft(event))
        event->accept();
    else
        event->ignore();
}

// Qt delivers the release to the widget that accepted the press. clicked is emitted only if the
// pointer is still inside, so releasing after dragging off cancels the click.
void CLabelThumb::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_bButton || !PlainLeft(event)) {
        event->ignore();
        return;
    }
    event->accept();
    if (rect().contains(event->pos()))
        emit clicked();
}

// Accepting moves while clickable keeps drags from reaching the parent.
void CLabelThumb::mouseMoveEvent(QMouseEvent* event) {
    if (m_bButton)
        event->accept();
    else
        event->ignore();
}

void CLabelThumb::enterEvent(QEvent* event) {
    QLabel::enterEvent(event);
    if (m_bButton)
        setCursor(Qt::PointingHandCursor);
}

void CLabelThumb::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    if (m_bButton)
        setCursor(Qt::ArrowCursor);
}
