// Check boxes, switches, badges and dialog pictures of the shared widgets,
// and the scroll-bar arrows the list style sheets name.
#include "drawkit.h"
#include "iconset.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

using namespace drawkit;

namespace {

// The 12 x 12 box starts at 0.5 so the 1 px border lies on pixel centres inside the 13 x 13
// canvas. Checked draws a blue border, blue fill and white tick; unchecked draws a grey border and
// white fill with no tick.
void CheckBox(QPainter& p, bool checked) {
    const QRectF box(0.5, 0.5, 12, 12);
    p.setPen(QPen(checked ? kBlue : QColor(0xc4, 0xc4, 0xc4), 1));
    p.setBrush(checked ? kBlue : QColor(Qt::white));
    p.drawRoundedRect(box, 2, 2);
    if (checked)
        Tick(p, QRectF(3, 3.8, 7, 5.2), Qt::white, 1.6);
}

void Warning(QPainter& p) {
    QPainterPath tri;
    tri.moveTo(15, 3);
    tri.lineTo(28, 26);
    tri.lineTo(2, 26);
    tri.closeSubpath();
    // The wide pen, with round joins in the fill colour, rounds the triangle's corners. Half of
    // its 2.5 px lies outside the path, so the apex reaches y 1.75 and the base y 27.25, both
    // within 30.
    p.setPen(QPen(QColor(0xff, 0xb0, 0x1f), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xff, 0xb0, 0x1f));
    p.drawPath(tri);
    p.setPen(Stroke(Qt::white, 2.6));
    p.drawLine(QPointF(15, 10.5), QPointF(15, 18));
    // The exclamation dot is a single point widened by the 2.6 px pen.
    p.drawPoint(QPointF(15, 22.3));
}

void SelectedBadge(QPainter& p) {
    // A disc of radius 9.5 plus half the 1.5 px white pen covers 0.75..21.25 of the 22 x 22
    // canvas.
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(11, 11), 9.5, 9.5);
    Tick(p, QRectF(6.5, 7.5, 9, 6.5), Qt::white, 1.8);
}

// Background of the transcoding dialog (500 x 390): white, a pale blue
// head and, above the texts that start at y 190, a picture of a film frame
// with a progress ring.
void UpgradeBackground(QPainter& p) {
    p.fillRect(QRectF(0, 0, 500, 390), Qt::white);
    QLinearGradient head(0, 0, 0, 180);
    head.setColorAt(0, QColor(0xe6, 0xf0, 0xff));
    head.setColorAt(1, QColor(0xff, 0xff, 0xff));
    // The gradient fades from pale blue at y 0 to white at y 180.
    p.fillRect(QRectF(0, 0, 500, 180), head);

    p.setPen(Qt::NoPen);
    // Alpha 18 keeps the two decorative circles faint; they are partly clipped at the canvas
    // edges.
    p.setBrush(QColor(0x27, 0x77, 0xf8, 18));
    p.drawEllipse(QPointF(70, 150), 60, 60);
    p.drawEllipse(QPointF(440, 60), 80, 80);

    const QPointF c(250, 112);
    p.setBrush(QColor(0x27, 0x77, 0xf8, 30));
    p.drawEllipse(c, 58, 58);
    // Film frame with sprocket holes.
    const QRectF frame(c.x() - 34, c.y() - 24, 68, 48);
    p.setBrush(kBlue);
    p.drawRoundedRect(frame, 6, 6);
    p.setBrush(Qt::white);
    for (int i = 0; i < 5; ++i) {
        // The frame runs from x 216 to 284. The holes start at 224, 236.5, 249, 261.5 and 274,
        // each 6 wide; the top row is at y 92 and the bottom row at y 128.
        const qreal x = frame.left() + 8 + i * 12.5;
        p.drawRoundedRect(QRectF(x, frame.top() + 4, 6, 4), 1, 1);
        p.drawRoundedRect(QRectF(x, frame.bottom() - 8, 6, 4), 1, 1);
    }
    PlayTriangle(p, QRectF(c.x() - 8, c.y() - 11, 19, 22), Qt::white);
    // Progress ring, three quarters done.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x27, 0x77, 0xf8, 60), 5, Qt::SolidLine, Qt::RoundCap));
    // A faint full ring under the orange arc shows the part that is not yet done.
    p.drawEllipse(c, 50, 50);
    p.setPen(QPen(QColor(0xff, 0x62, 0x1c), 5, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree. The arc starts at 90° (top), and the negative 270°
    // span runs clockwise through the right and bottom to the left side.
    p.drawArc(QRectF(c.x() - 50, c.y() - 50, 100, 100), 90 * 16, -270 * 16);
}

}   // namespace

void AddWidgetIcons(IconList& icons) {
    const QSize box(13, 13);
    icons.append({QStringLiteral("checked"), box, [](QPainter& p) { CheckBox(p, true); }});
    icons.append({QStringLiteral("uncheck"), box, [](QPainter& p) { CheckBox(p, false); }});

    // The history popup's filter switch and the switches named by path.
    const QSize sw(34, 20);
    const QRectF pill(1, 3, 32, 14);
    // The same switch picture is stored under two names, one entry per name.
    for (const char* name : {"Open", "icon3X/on"})
        icons.append({QLatin1String(name), sw, [pill](QPainter& p) { Switch(p, pill, true); }});
    for (const char* name : {"Off", "icon3X/off"})
        icons.append({QLatin1String(name), sw, [pill](QPainter& p) { Switch(p, pill, false); }});

    icons.append({QStringLiteral("Close_select"), QSize(14, 14),
                  [](QPainter& p) { Cross(p, QRectF(3.5, 3.5, 7, 7), kMidGrey, 1.3); }});
    // Adds WarningY through the same function that callers can use alone.
    AddWarningIcon(icons);
    icons.append({QStringLiteral("file_selected"), QSize(22, 22), SelectedBadge});
    icons.append({QStringLiteral("upgrade_bg"), QSize(500, 390), UpgradeBackground});
}

void AddWarningIcon(IconList& icons) {
    icons.append({QStringLiteral("WarningY"), QSize(30, 30), Warning});
}

// Returns its own list instead of appending to the shared one, so these arrows can be kept apart
// from the other icons.
IconList ScrollArrowIcons() {
    // 1 up, 2 up hovered, 3 down, 4 down hovered.
    const QSize size(9, 9);
    const QColor plain(0x88, 0x88, 0x88), hover(0xcc, 0xcc, 0xcc);
    const QRectF tri(1.5, 2.5, 6, 4);
    // The lambdas copy `tri` and both colours, which are still needed after the function returns.
    // Only the colour and the sign of the direction argument differ among the four entries.
    return {
        {QStringLiteral("1"), size, [=](QPainter& p) { Arrowhead(p, tri, -2, plain); }},
        {QStringLiteral("2"), size, [=](QPainter& p) { Arrowhead(p, tri, -2, hover); }},
        {QStringLiteral("3"), size, [=](QPainter& p) { Arrowhead(p, tri, 2, plain); }},
        {QStringLiteral("4"), size, [=](QPainter& p) { Arrowhead(p, tri, 2, hover); }},
    };
}
