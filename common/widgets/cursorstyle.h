// Which edge or corner of a window a screen point is on, and the resize
// cursor that goes with it. Each edge band is four pixels wide; the right
// and bottom bands reach one pixel beyond the window. GUI thread only.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

class QWidget;

class CursorStyle : public QObject {
public:
    enum ShapeType {
        ShapeType_Origin = 0,   // no edge: the window's cursor is unset
        ShapeType_Left = 1,
        ShapeType_Right = 2,
        ShapeType_Top = 3,
        ShapeType_Bottom = 4,
        ShapeType_Topleft = 5,
        ShapeType_Bottomleft = 6,
        ShapeType_Topright = 7,
        ShapeType_Bottomright = 8,
    };

    explicit CursorStyle(QObject* parent = nullptr) : QObject(parent) {}

    // Classifies `point` against `rect` (both on the screen) and keeps the
    // result as the current shape.
    ShapeType updateCursorPos(const QPoint& point, const QRect& rect);
    // The same against the widget's geometry, then sets the widget's cursor
    // for the shape (unset for ShapeType_Origin).
    void updateCursorStyle(const QPoint& point, QWidget* widget);
    ShapeType GetShapeType() const { return m_type; }

    static ShapeType HitTest(const QPoint& point, const QRect& rect);
    static Qt::CursorShape CursorFor(ShapeType type);

private:
    ShapeType m_type = ShapeType_Origin;
};
