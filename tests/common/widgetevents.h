// Synthetic pointer events for the widget tests: moves with buttons held,
// hover moves, enter and leave, delivered straight to a widget as the
// window system would deliver them.
#pragma once

#include <QApplication>
#include <QEnterEvent>
#include <QHoverEvent>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

namespace widgetevents {

inline bool Move(QWidget* widget, const QPoint& local, Qt::MouseButtons buttons = Qt::LeftButton) {
    QMouseEvent event(QEvent::MouseMove, local, local, widget->mapToGlobal(local), Qt::NoButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

inline void Hover(QWidget* widget, const QPoint& local) {
    QHoverEvent event(QEvent::HoverMove, local, local);
    QApplication::sendEvent(widget, &event);
}

inline void Enter(QWidget* widget) {
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), widget->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(widget, &event);
}

inline void Leave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// The widget as painted, one image pixel per logical pixel.
inline QImage Painted(QWidget* widget) {
    QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    return image.scaled(widget->size());
}

}   // namespace widgetevents
