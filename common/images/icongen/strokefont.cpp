/*
 * Draws text as stroked polylines from a small built-in font of digits, capital letters and four
 * signs. The glyph table is parsed once into polygons on first use. HasGlyph and Draw look
 * characters up upper-cased, Width gives the laid-out extent, and Draw centres the run in a box
 * and strokes every glyph as one path.
 */
#include "strokefont.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QStringList>
#include <QVector>

namespace {

// Grid units; Width and Draw scale them by height / kGlyphHeight.
const qreal kGlyphWidth = 4.0;
const qreal kGlyphHeight = 6.0;
// Leaves a gap of 1.5 grid units between neighbouring glyphs.
const qreal kAdvance = 5.5;   // glyph width plus the gap to the next one

// Each glyph: polylines separated by "|", points "x,y" separated by spaces,
// on a grid 4 wide and 6 high with y growing downwards.
const char* const kGlyphs[][2] = {
    {"0", "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0"},
    {"1", "1,1 2,0 2,6|1,6 3,6"},
    {"2", "0,1 1,0 3,0 4,1 4,2 0,6 4,6"},
    {"3", "0,0 4,0 2,2.5 3,2.5 4,3.5 4,5 3,6 1,6 0,5"},
    {"4", "3,6 3,0 0,4 4,4"},
    {"5", "4,0 0,0 0,2.5 3,2.5 4,3.5 4,5 3,6 0,6"},
    {"6", "3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,3.5 3,2.5 0,2.5"},
    {"7", "0,0 4,0 1.5,6"},
    {"8", "1,0 3,0 4,1 4,2 3,3 1,3 0,2 0,1 1,0|1,3 3,3 4,4 4,5 3,6 1,6 0,5 0,4 1,3"},
    {"9", "4,3.5 1,3.5 0,2.5 0,1 1,0 3,0 4,1 4,5 3,6 1,6"},
    {"A", "0,6 0,2 2,0 4,2 4,6|0,3.5 4,3.5"},
    {"B", "0,3 3,3 4,4 4,5 3,6 0,6 0,0 3,0 4,1 4,2 3,3"},
    {"C", "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5"},
    {"D", "0,0 0,6 2.5,6 4,4.5 4,1.5 2.5,0 0,0"},
    {"E", "4,0 0,0 0,6 4,6|0,3 3,3"},
    {"F", "4,0 0,0 0,6|0,3 3,3"},
    {"G", "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,3.5 2.5,3.5"},
    {"H", "0,0 0,6|4,0 4,6|0,3 4,3"},
    {"I", "1,0 3,0|2,0 2,6|1,6 3,6"},
    {"J", "4,0 4,5 3,6 1,6 0,5"},
    {"K", "0,0 0,6|4,0 0,3.5|1.2,2.8 4,6"},
    {"L", "0,0 0,6 4,6"},
    {"M", "0,6 0,0 2,3 4,0 4,6"},
    {"N", "0,6 0,0 4,6 4,0"},
    {"O", "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0"},
    {"P", "0,6 0,0 3,0 4,1 4,2.5 3,3.5 0,3.5"},
    {"Q", "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0|2.5,4.5 4,6"},
    {"R", "0,6 0,0 3,0 4,1 4,2.5 3,3.5 0,3.5|2,3.5 4,6"},
    {"S", "4,1 3,0 1,0 0,1 0,2 1,3 3,3 4,4 4,5 3,6 1,6 0,5"},
    {"T", "0,0 4,0|2,0 2,6"},
    {"U", "0,0 0,5 1,6 3,6 4,5 4,0"},
    {"V", "0,0 2,6 4,0"},
    {"W", "0,0 1,6 2,2.5 3,6 4,0"},
    {"X", "0,0 4,6|4,0 0,6"},
    {"Y", "0,0 2,3 4,0|2,3 2,6"},
    {"Z", "0,0 4,0 0,6 4,6"},
    {"?", "0,1 1,0 3,0 4,1 4,2 2,3.5 2,4.2|2,5.8 2,6"},
    {"<", "4,0.5 0,3 4,5.5"},
    {">", "0,0.5 4,3 0,5.5"},
    {"/", "3.5,0 0.5,6"},
};

using Glyph = QVector<QPolygonF>;

// Built once by the static initialiser. An entry like "1,1 2,0 2,6|1,6 3,6" becomes two polygons,
// keyed by the first character of its name.
const QHash<QChar, Glyph>& Glyphs() {
    static const QHash<QChar, Glyph> s_glyphs = [] {
        QHash<QChar, Glyph> glyphs;
        for (const auto& entry : kGlyphs) {
            Glyph glyph;
            const QStringList lines = QString::fromLatin1(entry[1]).split(QLatin1Char('|'));
            for (const QString& line : lines) {
                QPolygonF poly;
                // Repeated spaces yield no empty points; a coordinate that is missing reads as 0,
                // since value() returns an empty string.
                for (const QString& point : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                    const QStringList xy = point.split(QLatin1Char(','));
                    poly << QPointF(xy.value(0).toDouble(), xy.value(1).toDouble());
                }
                glyph << poly;
            }
            glyphs.insert(QLatin1Char(entry[0][0]), glyph);
        }
        return glyphs;
    }();
    return s_glyphs;
}

}   // namespace

bool StrokeFont::HasGlyph(QChar c) {
    // Lower-case letters map to their capitals, so "a" counts as present.
    return Glyphs().contains(c.toUpper());
}

qreal StrokeFont::Width(const QString& text, qreal height) {
    if (text.isEmpty())
        return 0;
    // n glyphs take n - 1 advances plus one glyph width; "12" at height 12 gives unit 2 and (5.5 +
    // 4) * 2 = 19.
    const qreal unit = height / kGlyphHeight;
    return ((text.size() - 1) * kAdvance + kGlyphWidth) * unit;
}

void StrokeFont::Draw(QPainter& painter, const QString& text, const QRectF& box, qreal height, const QColor& color,
                      qreal weight) {
    const qreal unit = height / kGlyphHeight;
    // Centres the run on the box both ways; text wider than the box runs past its edges.
    const qreal left = box.center().x() - Width(text, height) / 2;
    const qreal top = box.center().y() - height / 2;
    QPainterPath path;
    for (int i = 0; i < text.size(); ++i) {
        // An unknown character draws nothing but still takes its slot, because the origin comes
        // from its index i.
        const auto it = Glyphs().constFind(text.at(i).toUpper());
        if (it == Glyphs().constEnd())
            continue;
        const QPointF origin(left + i * kAdvance * unit, top);
        for (const QPolygonF& line : *it) {
            // Each polyline starts a new subpath so separate strokes are not joined.
            path.moveTo(origin + line.first() * unit);
            for (int p = 1; p < line.size(); ++p)
                path.lineTo(origin + line.at(p) * unit);
        }
    }
    // The caller's pen and brush are restored after drawing.
    painter.save();
    QPen pen(color, weight, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}
