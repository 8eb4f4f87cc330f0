/*
 * Stateless helpers that draw icon glyphs on a given QPainter in the caller's coordinates. Most
 * shape functions wrap their drawing in save and restore so the caller's pen and brush survive;
 * the speaker functions instead leave their pen and brush set. Shapes share one round-capped,
 * round-joined pen from Stroke.
 */
#include "drawkit.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace drawkit {

// Hover and Press ignore `normal` and give the shared blues; only Normal returns the colour passed
// in.
QColor StateColor(const QColor& normal, State state) {
    switch (state) {
    case State::Hover:
        return kBlue;
    case State::Press:
        return kBluePressed;
    case State::Normal:
        break;
    }
    return normal;
}

QPen Stroke(const QColor& color, qreal width) {
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPolygonF Poly(std::initializer_list<QPointF> points) {
    QPolygonF poly;
    for (const QPointF& point : points)
        poly << point;
    return poly;
}

void Cross(QPainter& p, const QRectF& box, const QColor& color, qreal width) {
    p.save();
    p.setPen(Stroke(color, width));
    p.drawLine(box.topLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomLeft());
    p.restore();
}

void Tick(QPainter& p, const QRectF& box, const QColor& color, qreal width) {
    p.save();
    p.setPen(Stroke(color, width));
    p.setBrush(Qt::NoBrush);
    const QPolygonF tick = Poly({QPointF(box.left(), box.top() + box.height() * 0.55),
                                 QPointF(box.left() + box.width() * 0.38, box.bottom()),
                                 QPointF(box.right(), box.top())});
    p.drawPolyline(tick);
    p.restore();
}

// Any direction other than -1, 1 or -2 falls to the default and points down.
void Chevron(QPainter& p, const QRectF& box, int direction, const QColor& color, qreal width) {
    QPolygonF line;
    const QPointF c = box.center();
    switch (direction) {
    case -1:
        line << QPointF(box.right(), box.top()) << QPointF(box.left(), c.y()) << QPointF(box.right(), box.bottom());
        break;
    case 1:
        line << QPointF(box.left(), box.top()) << QPointF(box.right(), c.y()) << QPointF(box.left(), box.bottom());
        break;
    case -2:
        line << QPointF(box.left(), box.bottom()) << QPointF(c.x(), box.top()) << QPointF(box.right(), box.bottom());
        break;
    default:
        line << QPointF(box.left(), box.top()) << QPointF(c.x(), box.bottom()) << QPointF(box.right(), box.top());
        break;
    }
    p.save();
    p.setPen(Stroke(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(line);
    p.restore();
}

void PlayTriangle(QPainter& p, const QRectF& box, const QColor& color) {
    // Outline and fill with a round join: the corners come out softened.
    const qreal round = box.width() * 0.12;
    // With a box 9 wide, round is 1.08: the triangle is inset 0.54 on each side, and the pen of
    // width 1.08 reaches half its width back out to the box edge.
    const QRectF inner = box.adjusted(round / 2, round / 2, -round / 2, -round / 2);
    const QPolygonF tri = Poly({inner.topLeft(), QPointF(inner.right(), inner.center().y()), inner.bottomLeft()});
    p.save();
    p.setPen(Stroke(color, round));
    p.setBrush(color);
    p.drawPolygon(tri);
    p.restore();
}

// A negative direction points up; zero or any positive value points down. No outline is drawn, so
// the triangle stays exactly inside box.
void Arrowhead(QPainter& p, const QRectF& box, int direction, const QColor& color) {
    QPolygonF tri;
    if (direction < 0)
        tri << QPointF(box.left(), box.bottom()) << QPointF(box.center().x(), box.top()) << box.bottomRight();
    else
        tri << box.topLeft() << QPointF(box.center().x(), box.bottom()) << box.topRight();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(tri);
    p.restore();
}

void Switch(QPainter& p, const QRectF& box, bool on) {
    const qreal r = box.height() / 2;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(on ? kBlue : QColor(0x4a, 0x4a, 0x4e));
    p.drawRoundedRect(box, r, r);
    // With a box 16 high, r is 8 and the knob has radius 6.5, centred 8 from the chosen end,
    // leaving a 1.5 margin of track around it.
    const qreal knob = r - 1.5;
    const QPointF centre(on ? box.right() - r : box.left() + r, box.center().y());
    p.setBrush(on ? QColor(Qt::white) : QColor(0xd0, 0xd0, 0xd0));
    p.drawEllipse(centre, knob, knob);
    p.restore();
}

// Fixed coordinates in a 20 x 20 space with no save or restore: the caller's pen and brush are
// left as this sets them.
void Speaker(QPainter& p, const QColor& c) {
    p.setPen(Stroke(c, 1.0));
    p.setBrush(c);
    p.drawPolygon(Poly({QPointF(2.5, 7.5), QPointF(6, 7.5), QPointF(10, 4), QPointF(10, 16), QPointF(6, 12.5),
                            QPointF(2.5, 12.5)}));
}

void SoundOn(QPainter& p, const QColor& c) {
    Speaker(p, c);
    p.setPen(Stroke(c, 1.5));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree: the inner arc spans -50 to 50 degrees and the outer
    // -55 to 55, both opening to the right of the cone.
    p.drawArc(QRectF(8, 6.5, 6, 7), -50 * 16, 100 * 16);
    p.drawArc(QRectF(7, 3.5, 10.5, 13), -55 * 16, 110 * 16);
}

void SoundOff(QPainter& p, const QColor& c) {
    Speaker(p, c);
    Cross(p, QRectF(12.5, 7.5, 5, 5), c, 1.5);
}

}   // namespace drawkit
