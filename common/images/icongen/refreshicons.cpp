// The document viewer's reload button: a circular arrow, grey, blue when
// hovered or pressed, light grey when it cannot be used.
#include "drawkit.h"
#include "iconset.h"

#include <QPainter>
#include <QPainterPath>

using namespace drawkit;

namespace {

void RefreshGlyph(QPainter& p, const QColor& c) {
    // Three quarters of a ring from the top, clockwise, ending in an arrow
    // head at the top right.
    p.setPen(Stroke(c, 1.4));
    p.setBrush(Qt::NoBrush);
    const QRectF ring(2.5, 2.5, 9, 9);
    p.drawArc(ring, 60 * 16, 300 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(Poly({QPointF(8.2, 0.8), QPointF(12.2, 3.4), QPointF(7.9, 5.6)}));
}

}   // namespace

void AddRefreshIcons(IconList& icons) {
    const QSize size(14, 14);
    const struct {
        const char* name;
        QColor color;
    } looks[] = {{"top_refresh", kOnLight}, {"top_refresh_blue", kBlue}, {"top_refresh_grey", QColor(0xcc, 0xcc, 0xcc)}};
    for (const auto& look : looks) {
        const QColor color = look.color;
        icons.append({QLatin1String(look.name), size, [color](QPainter& p) { RefreshGlyph(p, color); }});
    }
}
