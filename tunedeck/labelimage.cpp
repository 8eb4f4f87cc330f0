/*
 * paintEvent replaces QLabel's drawing: it clips an antialiased painter to the ellipse of the
 * label's rectangle and stretches the pixmap into it. Without a pixmap, nothing is drawn.
 */
#include "labelimage.h"

#include <QPainter>
#include <QPainterPath>

CLabelImage::CLabelImage(QWidget* parent) : QLabel(parent) {}

void CLabelImage::paintEvent(QPaintEvent* /*event*/) {
    const QPixmap picture = pixmap(Qt::ReturnByValue);
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath round;
    round.addEllipse(QRectF(rect()));
    painter.setClipPath(round);
    painter.drawPixmap(rect(), picture);
}
