// A small stroke font for the labels painted into the icons (file types,
// definitions). Glyphs are polylines on a 4 x 6 grid, so the labels look the
// same on every machine whatever fonts it has.
#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

class StrokeFont {
public:
    // Width of `text` drawn `height` pixels high.
    static qreal Width(const QString& text, qreal height);
    // Draws `text` centred in `box`, `height` pixels high, with strokes of
    // `weight` pixels. Characters without a glyph leave a blank.
    static void Draw(QPainter& painter, const QString& text, const QRectF& box, qreal height,
                     const QColor& color, qreal weight);
    static bool HasGlyph(QChar c);
};
