// The transport bar's buttons (each plain and "_sel" for hover and press),
// the centre play/pause logo, the side panel's arrows and the title bar's
// home and recent icons.
#include "drawkit.h"
#include "iconset.h"

#include <QPainter>
#include <QPainterPath>

using namespace drawkit;

namespace {

// Every bar button and its "_sel" twin is drawn on this 20 x 20 canvas, and the glyph coordinates
// below assume it.
const QSize kBarButton(20, 20);

void Play(QPainter& p, const QColor& c) {
    // The box spans x 5.5 to 16.5 and y 3.5 to 16.5, so its centre (11, 10) sits one pixel right
    // of the canvas centre.
    PlayTriangle(p, QRectF(5.5, 3.5, 11, 13), c);
}

void PauseBars(QPainter& p, const QRectF& box, const QColor& c) {
    // Each bar takes 30% of the box width, which leaves 40% between them. For the 10-wide pause
    // box: bars 3 wide at x 5..8 and 12..15, a gap of 4, corner radius 1.
    const qreal bar = box.width() * 0.3;
    // No pen, so the bars are filled only and keep the exact widths worked out above.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(box.left(), box.top(), bar, box.height()), bar / 3, bar / 3);
    p.drawRoundedRect(QRectF(box.right() - bar, box.top(), bar, box.height()), bar / 3, bar / 3);
}

void Pause(QPainter& p, const QColor& c) {
    // The box 5..15 by 4..16 is centred on the 20 x 20 canvas.
    PauseBars(p, QRectF(5, 4, 10, 12), c);
}

void Next(QPainter& p, const QColor& c) {
    // The triangle ends at x 13.5 and the bar starts at 14. The bar is 2.4 wide, so it reaches
    // 16.4, the same right edge as the play glyph.
    PlayTriangle(p, QRectF(3.5, 4, 10, 12), c);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(14, 4, 2.4, 12), 0.8, 0.8);
}

// Four corner marks; `out` points them away from the centre.
void Corners(QPainter& p, const QColor& c, bool out) {
    p.setPen(Stroke(c, 1.8));
    p.setBrush(Qt::NoBrush);
    // With `out`, each corner point lies at 3.5 or 16.5 and its two legs of 4.5 run inward along
    // the edges. Otherwise the corners lie at 8 and 12, and the legs run outward to 3.5 and 16.5.
    const qreal a = 3.5, b = 16.5, leg = 4.5, in = 8.0;
    // Mirrors `in` about the canvas centre: 20 - 8 = 12.
    const qreal inner = 20 - in;
    if (out) {
        p.drawPolyline(Poly({QPointF(a, a + leg), QPointF(a, a), QPointF(a + leg, a)}));
        p.drawPolyline(Poly({QPointF(b - leg, a), QPointF(b, a), QPointF(b, a + leg)}));
        p.drawPolyline(Poly({QPointF(b, b - leg), QPointF(b, b), QPointF(b - leg, b)}));
        p.drawPolyline(Poly({QPointF(a + leg, b), QPointF(a, b), QPointF(a, b - leg)}));
    } else {
        p.drawPolyline(Poly({QPointF(in, in - leg), QPointF(in, in), QPointF(in - leg, in)}));
        p.drawPolyline(Poly({QPointF(inner + leg, in), QPointF(inner, in), QPointF(inner, in - leg)}));
        p.drawPolyline(Poly({QPointF(inner, inner + leg), QPointF(inner, inner), QPointF(inner + leg, inner)}));
        p.drawPolyline(Poly({QPointF(in - leg, inner), QPointF(in, inner), QPointF(in, inner + leg)}));
    }
}

void AddBarPair(IconList& icons, const char* name, void (*glyph)(QPainter&, const QColor&)) {
    // Adds two entries that share one glyph: the plain name in kOnDark and name + "_sel" in kBlue.
    // The glyph is a plain function pointer copied into each lambda.
    icons.append({QLatin1String(name), kBarButton, [glyph](QPainter& p) { glyph(p, kOnDark); }});
    icons.append({QLatin1String(name) + QLatin1String("_sel"), kBarButton, [glyph](QPainter& p) { glyph(p, kBlue); }});
}

// The 120 x 120 centre logo: a dark translucent disc with a light ring.
void LogoDisc(QPainter& p) {
    // Radius 55 around (60, 60) leaves a 5 px margin. The 3 px ring pen reaches only 1.5 px beyond
    // the disc edge, so it stays inside the 120 x 120 canvas.
    p.setPen(QPen(QColor(255, 255, 255, 220), 3));
    p.setBrush(QColor(0, 0, 0, 110));
    p.drawEllipse(QPointF(60, 60), 55, 55);
}

}   // namespace

void AddTransportIcons(IconList& icons) {
    // Each of these seven calls adds two entries, fourteen bar icons in all.
    AddBarPair(icons, "play", Play);
    AddBarPair(icons, "pause", Pause);
    AddBarPair(icons, "next", Next);
    // Captureless lambdas convert to the function pointer that AddBarPair takes, which is how
    // Corners gets its extra flag.
    AddBarPair(icons, "fangda", [](QPainter& p, const QColor& c) { Corners(p, c, true); });
    AddBarPair(icons, "suoxiao", [](QPainter& p, const QColor& c) { Corners(p, c, false); });
    AddBarPair(icons, "audio", SoundOn);
    AddBarPair(icons, "mute", SoundOff);

    const QSize logo(120, 120);
    icons.append({QStringLiteral("playbig"), logo, [](QPainter& p) {
                      LogoDisc(p);
                      // The triangle's box spans x 46..84, centred 5 px right of the disc centre,
                      // and y 36..84, centred vertically.
                      PlayTriangle(p, QRectF(46, 36, 38, 48), Qt::white);
                  }});
    icons.append({QStringLiteral("pausebig"), logo, [](QPainter& p) {
                      LogoDisc(p);
                      // The box 43..77 is centred on the disc; each bar is 34 * 0.3 = 10.2 wide.
                      PauseBars(p, QRectF(43, 38, 34, 44), Qt::white);
                  }});

    // Side panel arrow: "right" folds the panel away, "left" opens it.
    const QSize arrow(10, 10);
    // Shared by both arrows and captured by value, since the lambdas run after this function
    // returns.
    const QColor arrowColor(0xcc, 0xcc, 0xcc);
    // The two arrows differ only in the sign argument and a half-pixel shift of the 3.5-wide box.
    icons.append({QStringLiteral("right"), arrow,
                  [arrowColor](QPainter& p) { Chevron(p, QRectF(3.5, 1.5, 3.5, 7), 1, arrowColor, 1.4); }});
    icons.append({QStringLiteral("left"), arrow,
                  [arrowColor](QPainter& p) { Chevron(p, QRectF(3, 1.5, 3.5, 7), -1, arrowColor, 1.4); }});

    const QSize small(14, 14);
    icons.append({QStringLiteral("home"), small, [](QPainter& p) {
                      p.setPen(Stroke(kOnDark, 1.2));
                      p.setBrush(Qt::NoBrush);
                      // The roof peaks at (7, 1.8) with eaves at y 7. The walls start at y 5.8,
                      // just under the roof slope at x 3 and x 11. The door outline is open at the
                      // floor line y 12.4.
                      p.drawPolyline(Poly({QPointF(1.5, 7), QPointF(7, 1.8), QPointF(12.5, 7)}));
                      p.drawPolyline(Poly({QPointF(3, 5.8), QPointF(3, 12.4), QPointF(11, 12.4), QPointF(11, 5.8)}));
                      p.drawPolyline(Poly({QPointF(5.8, 12.4), QPointF(5.8, 9), QPointF(8.2, 9), QPointF(8.2, 12.4)}));
                  }});
    icons.append({QStringLiteral("recently"), small, [](QPainter& p) {
                      p.setPen(Stroke(kOnDark, 1.2));
                      p.setBrush(Qt::NoBrush);
                      // A clock face of radius 5.6 fills the 14 x 14 canvas up to 1.4 px from each
                      // edge.
                      p.drawEllipse(QPointF(7, 7), 5.6, 5.6);
                      // One hand runs down from near the top to just below the centre, then bends
                      // toward the lower right.
                      p.drawPolyline(Poly({QPointF(7, 3.8), QPointF(7, 7.2), QPointF(9.4, 8.6)}));
                  }});
}
