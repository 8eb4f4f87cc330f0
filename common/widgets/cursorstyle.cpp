/*
 * Classifies a point against a rectangle's edges for resizing. HitTest finds the edge or corner
 * band the point falls in, updateCursorPos stores the result in m_type, and updateCursorStyle sets
 * the matching cursor on a widget. The point must be in the coordinates of the rectangle; for
 * updateCursorStyle those are the coordinates of widget->geometry().
 */
#include "cursorstyle.h"

#include <QWidget>

CursorStyle::ShapeType CursorStyle::HitTest(const QPoint& point, const QRect& rect) {
    const int x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    // Each band spans four pixels with both ends included: for x = 0 and w = 100, left covers 0..3
    // and right covers 97..100.
    const bool left = point.x() >= x && point.x() <= x + 3;
    const bool right = point.x() >= x + w - 3 && point.x() <= x + w;
    const bool top = point.y() >= y && point.y() <= y + 3;
    const bool bottom = point.y() >= y + h - 3 && point.y() <= y + h;
    // Top corners are tested first. Bottom is tested before plain left and right, so the bottom
    // corners win over the sides.
    if (left && top)
        return ShapeType_Topleft;
    if (right && top)
        return ShapeType_Topright;
    if (bottom) {
        if (left)
            return ShapeType_Bottomleft;
        if (right)
            return ShapeType_Bottomright;
        // On a window at most seven pixels high both bands overlap.
        return top ? ShapeType_Top : ShapeType_Bottom;
    }
    if (left)
        return ShapeType_Left;
    if (right)
        return ShapeType_Right;
    return top ? ShapeType_Top : ShapeType_Origin;
}

CursorStyle::ShapeType CursorStyle::updateCursorPos(const QPoint& point, const QRect& rect) {
    m_type = HitTest(point, rect);
    return m_type;
}

Qt::CursorShape CursorStyle::CursorFor(ShapeType type) {
    switch (type) {
    case ShapeType_Left:
    case ShapeType_Right:
        return Qt::SizeHorCursor;
    case ShapeType_Top:
    case ShapeType_Bottom:
        return Qt::SizeVerCursor;
    case ShapeType_Topleft:
    case ShapeType_Bottomright:
        return Qt::SizeFDiagCursor;
    case ShapeType_Bottomleft:
    case ShapeType_Topright:
        return Qt::SizeBDiagCursor;
    case ShapeType_Origin:
        break;
    }
    return Qt::ArrowCursor;
}

void CursorStyle::updateCursorStyle(const QPoint& point, QWidget* widget) {
    if (!widget)
        return;
    // Outside every band the widget's own cursor is cleared rather than set to an arrow.
    if (updateCursorPos(point, widget->geometry()) == ShapeType_Origin)
        widget->unsetCursor();
    else
        widget->setCursor(CursorFor(m_type));
}
