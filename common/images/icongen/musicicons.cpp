// The music player's light images: the transport bar's buttons (grey, and
// blue "_sel" for hover and press), its round play button and cover, the
// list's playing mark and tick boxes, the navigation bar's icons and the
// brand logo. All are loaded by a fixed name at one density.
#include "drawkit.h"
#include "iconset.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

using namespace drawkit;

namespace {

// The plain look of every AddPair icon and the colour of the navigation icons.
const QColor kGrey(0x55, 0x55, 0x55);
constexpr qreal kPi = 3.14159265358979323846;
// Last and Next are drawn for this 20 by 20 box; Last's mirror depends on its width of 20.
const QSize kBarButton(20, 20);
const QSize kSmall(14, 14);

using Glyph = void (*)(QPainter&, const QColor&);

// Mirrors Next about the box's vertical centre: translate(20, 0) then scale(-1, 1) maps x to 20 -
// x, so the bar at 14 to 16.4 lands at 3.6 to 6 and the triangle at 3.5 to 13.5 lands at 6.5 to
// 16.5; save and restore keep the flip out of later drawing.
void Last(QPainter& p, const QColor& c) {
    p.save();
    p.translate(20, 0);
    p.scale(-1, 1);
    PlayTriangle(p, QRectF(3.5, 4, 10, 12), c);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(14, 4, 2.4, 12), 0.8, 0.8);
    p.restore();
}

// The triangle ends at x 13.5 and the bar starts at 14, leaving a half-unit gap.
void Next(QPainter& p, const QColor& c) {
    PlayTriangle(p, QRectF(3.5, 4, 10, 12), c);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(14, 4, 2.4, 12), 0.8, 0.8);
}

// The 50 x 50 round play and pause buttons: a filled disc, white glyph.
void RoundPlay(QPainter& p, const QColor& c) {
    // The disc is inset by 1 in the 50 box; the triangle's box runs from x 19 to 35, centred at
    // 27, two units right of the disc's centre at 25.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(1, 1, 48, 48));
    PlayTriangle(p, QRectF(19, 15, 16, 20), Qt::white);
}

void RoundPause(QPainter& p, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(1, 1, 48, 48));
    p.setBrush(Qt::white);
    // Bars at x 17 to 22 and 28 to 33 leave a gap of 6, so the pair is centred on 25.
    p.drawRoundedRect(QRectF(17, 15, 5, 20), 1.5, 1.5);
    p.drawRoundedRect(QRectF(28, 15, 5, 20), 1.5, 1.5);
}

// List loop: two arrows chasing round a rounded rectangle.
void Loop(QPainter& p, const QColor& c) {
    // Two L-shaped halves of the loop, then the arrow heads whose tips sit at (15.5, 6) and (4.5,
    // 14) on the ends of those halves.
    p.setPen(Stroke(c, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(Poly({QPointF(4, 11), QPointF(4, 6), QPointF(15, 6)}));
    p.drawPolyline(Poly({QPointF(16, 9), QPointF(16, 14), QPointF(5, 14)}));
    p.drawPolyline(Poly({QPointF(13, 3.5), QPointF(15.5, 6), QPointF(13, 8.5)}));
    p.drawPolyline(Poly({QPointF(7, 11.5), QPointF(4.5, 14), QPointF(7, 16.5)}));
}

// Random: two crossing arrows.
void Random(QPainter& p, const QColor& c) {
    p.setPen(Stroke(c, 1.5));
    p.setBrush(Qt::NoBrush);
    // Two crossing diagonals; the heads below end at their right-hand ends, (16, 6) and (16, 14).
    p.drawLine(QPointF(3, 6), QPointF(16, 14));
    p.drawLine(QPointF(3, 14), QPointF(16, 6));
    p.drawPolyline(Poly({QPointF(13, 4), QPointF(16, 6), QPointF(14, 9)}));
    p.drawPolyline(Poly({QPointF(14, 11), QPointF(16, 14), QPointF(13, 16)}));
}

// Single repeat: the loop with a "1" inside.
void Single(QPainter& p, const QColor& c) {
    // Draws the whole loop first, then a "1" at x 10 inside it, its stem from y 8 to 12.5.
    Loop(p, c);
    p.setPen(Stroke(c, 1.3));
    p.drawLine(QPointF(10, 8), QPointF(10, 12.5));
    p.drawLine(QPointF(8.8, 9), QPointF(10, 8));
}

// Appends two icons per glyph, the grey one under `name` first and the blue one under `name` +
// "_sel"; each lambda holds its own copy of the function pointer, so it stays valid after this
// call.
void AddPair(IconList& icons, const char* name, const QSize& size, Glyph glyph) {
    icons.append({QLatin1String(name), size, [glyph](QPainter& p) { glyph(p, kGrey); }});
    icons.append({QLatin1String(name) + QLatin1String("_sel"), size, [glyph](QPainter& p) { glyph(p, kBlue); }});
}

// A note on a disc: the cover shown when a song has none, and the logo.
void NoteDisc(QPainter& p, qreal size, const QColor& disc) {
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(QRectF(0, 0, size, size));
    // The design is laid out for a 48 box and scaled by u; at size 21 u is 0.4375, so the note
    // head becomes a 3.9 by 3.1 ellipse at (6.6, 12.3).
    const qreal u = size / 48.0;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(15 * u, 28 * u, 9 * u, 7 * u));
    p.setPen(Stroke(Qt::white, 2.2 * u));
    p.drawLine(QPointF(23 * u, 31 * u), QPointF(23 * u, 13 * u));
    p.drawLine(QPointF(23 * u, 13 * u), QPointF(32 * u, 17 * u));
}

void TickBox(QPainter& p, bool checked) {
    // Unchecked is a light-grey outline over white; checked fills and outlines in kBlue and adds a
    // white tick. The box spans 1.5 to 12.5 in the 14 box.
    p.setPen(Stroke(checked ? kBlue : QColor(0xbb, 0xbb, 0xbb), 1.0));
    p.setBrush(checked ? kBlue : Qt::white);
    p.drawRoundedRect(QRectF(1.5, 1.5, 11, 11), 2, 2);
    if (checked)
        Tick(p, QRectF(3.8, 4.5, 6.4, 5), Qt::white, 1.4);
}

}   // namespace

// Nine grey and "_sel" pairs, then eleven single icons: 29 in all, at their own sizes.
void AddMusicIcons(IconList& icons) {
    AddPair(icons, "last", kBarButton, Last);
    AddPair(icons, "next", kBarButton, Next);
    AddPair(icons, "play", QSize(50, 50), RoundPlay);
    AddPair(icons, "pause", QSize(50, 50), RoundPause);
    AddPair(icons, "xunhuan", kBarButton, Loop);
    AddPair(icons, "random", kBarButton, Random);
    AddPair(icons, "danqu", kBarButton, Single);
    AddPair(icons, "audio", kBarButton, SoundOn);
    AddPair(icons, "mute", kBarButton, SoundOff);

    // The same note-disc design at two sizes, light blue at 48 and kBlue at 21.
    icons.append({QStringLiteral("music"), QSize(48, 48), [](QPainter& p) { NoteDisc(p, 48, QColor(0x8d, 0xb4, 0xf9)); }});
    icons.append({QStringLiteral("wavlo"), QSize(21, 21), [](QPainter& p) { NoteDisc(p, 21, kBlue); }});
    icons.append({QStringLiteral("playing"), QSize(16, 16), [](QPainter& p) {
                      p.setPen(Qt::NoPen);
                      p.setBrush(kBlue);
                      // Four bars sharing a bottom at y 15, starting at x 2, 5.3, 8.6 and 11.9,
                      // each 2.2 wide, so the last ends at 14.1 inside the 16 box.
                      const qreal heights[] = {8, 13, 6, 11};
                      for (int i = 0; i < 4; ++i)
                          p.drawRoundedRect(QRectF(2 + i * 3.3, 15 - heights[i], 2.2, heights[i]), 0.8, 0.8);
                  }});
    icons.append({QStringLiteral("checked"), kSmall, [](QPainter& p) { TickBox(p, true); }});
    icons.append({QStringLiteral("uncheck"), kSmall, [](QPainter& p) { TickBox(p, false); }});

    // The navigation bar's entries and section icons.
    icons.append({QStringLiteral("zuijin"), kSmall, [](QPainter& p) {
                      p.setPen(Stroke(kGrey, 1.2));
                      p.setBrush(Qt::NoBrush);
                      // A clock face of radius 5.6 with hands meeting at its centre.
                      p.drawEllipse(QPointF(7, 7), 5.6, 5.6);
                      p.drawPolyline(Poly({QPointF(7, 3.8), QPointF(7, 7.2), QPointF(9.4, 8.6)}));
                  }});
    icons.append({QStringLiteral("linshi"), kSmall, [](QPainter& p) {
                      p.setPen(Stroke(kGrey, 1.2));
                      // Three list lines at y 3.5, 7 and 10.5, 10 units long.
                      for (int i = 0; i < 3; ++i)
                          p.drawLine(QPointF(2, 3.5 + i * 3.5), QPointF(12, 3.5 + i * 3.5));
                      p.drawLine(QPointF(2, 14 - 3.5), QPointF(7, 14 - 3.5));
                  }});
    icons.append({QStringLiteral("xingbiao"), kSmall, [](QPainter& p) {
                      QPainterPath star;
                      // Ten vertices every 36 degrees from the top, alternating outer radius 6 and
                      // inner 2.6, around (7, 7.4).
                      for (int i = 0; i < 10; ++i) {
                          const qreal r = i % 2 ? 2.6 : 6.0;
                          const qreal a = -kPi / 2 + i * kPi / 5;
                          const QPointF pt(7 + r * std::cos(a), 7.4 + r * std::sin(a));
                          // The first vertex starts the path; each later one extends it.
                          i ? star.lineTo(pt) : star.moveTo(pt);
                      }
                      star.closeSubpath();
                      p.setPen(Stroke(kGrey, 1.1));
                      p.setBrush(Qt::NoBrush);
                      p.drawPath(star);
                  }});
    // A plus with 1.5 margins in the 12 box.
    icons.append({QStringLiteral("tianjia"), QSize(12, 12), [](QPainter& p) {
                      p.setPen(Stroke(kGrey, 1.3));
                      p.drawLine(QPointF(6, 1.5), QPointF(6, 10.5));
                      p.drawLine(QPointF(1.5, 6), QPointF(10.5, 6));
                  }});
    icons.append({QStringLiteral("xia"), QSize(16, 16),
                  [](QPainter& p) { Chevron(p, QRectF(4, 6, 8, 4), 2, kGrey, 1.3); }});
    // Only the blue "_sel" look exists for this one, as a 14-unit note disc.
    icons.append({QStringLiteral("allaudio_sel"), kSmall, [](QPainter& p) { NoteDisc(p, 14, kBlue); }});
}

// Passes the "wnd/" prefix to the shared window-button set.
void AddMusicWindowButtons(IconList& icons) {
    AddWindowButtonSet(icons, QStringLiteral("wnd/"));
}
