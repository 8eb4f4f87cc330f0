// Shared colours and shapes of the icons: glyph colours of the dark player
// and the white dialogs, and the strokes the groups are built from.
#pragma once

#include <QColor>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <initializer_list>

class QPainter;

namespace drawkit {

// Glyphs on the player's dark surfaces.
const QColor kOnDark(0xe8, 0xe8, 0xe8);
// Glyphs on white dialogs (the frame text colour).
const QColor kOnLight(0x6e, 0x6e, 0x6e);
// Hover and selected, pressed.
const QColor kBlue(0x27, 0x77, 0xf8);
const QColor kBluePressed(0x26, 0x66, 0xe3);
const QColor kMidGrey(0x99, 0x99, 0x99);

// The three looks of a button image.
enum class State { Normal, Hover, Press };
QColor StateColor(const QColor& normal, State state);

QPen Stroke(const QColor& color, qreal width);
QPolygonF Poly(std::initializer_list<QPointF> points);

// Glyphs drawn inside `box`.
void Cross(QPainter& p, const QRectF& box, const QColor& color, qreal width);
void Tick(QPainter& p, const QRectF& box, const QColor& color, qreal width);
// A chevron pointing left (-1) or right (1), or up (-2) or down (2).
void Chevron(QPainter& p, const QRectF& box, int direction, const QColor& color, qreal width);
// A filled triangle pointing right, with softly rounded corners.
void PlayTriangle(QPainter& p, const QRectF& box, const QColor& color);
// A filled triangle pointing up (-2) or down (2) that fills `box`.
void Arrowhead(QPainter& p, const QRectF& box, int direction, const QColor& color);
// A pill-shaped switch with its knob at the right end when `on`.
void Switch(QPainter& p, const QRectF& box, bool on);

// The 20 x 20 loudspeaker, with sound waves (on) or a cross (off).
void Speaker(QPainter& p, const QColor& c);
void SoundOn(QPainter& p, const QColor& c);
void SoundOff(QPainter& p, const QColor& c);

}   // namespace drawkit
