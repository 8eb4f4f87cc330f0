#include "myslider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

MySlider::MySlider(QWidget* parent) : QSlider(parent) {}

QRect MySlider::HandleRect() const {
    const qint64 span = qint64(maximum()) - minimum();
    const int track = width() - m_handle.width();
    const int x = span == 0 || track <= 0 ? 0 : int((qint64(value()) - minimum()) * track / span);
    return QRect(QPoint(x, 0), m_handle);
}

int MySlider::ValueAt(int x) const {
    const int track = width() - m_handle.width();
    if (track <= 0)
        return value();   // no room to slide: the value stays
    const double span = double(maximum()) - minimum();
    const qint64 target = qint64(minimum()) + qint64(double(x) / track * span);
    return int(qBound<qint64>(minimum(), target, maximum()));
}

void MySlider::mousePressEvent(QMouseEvent* event) {
    if (!HandleRect().contains(event->pos()))
        setValue(ValueAt(event->pos().x()));
    QSlider::mousePressEvent(event);
}

void MySlider::wheelEvent(QWheelEvent* event) {
    if (m_wheelAndKeys)
        QSlider::wheelEvent(event);
    else
        event->ignore();
}

void MySlider::keyPressEvent(QKeyEvent* event) {
    if (m_wheelAndKeys)
        QSlider::keyPressEvent(event);
    else
        event->ignore();
}

void MySlider::keyReleaseEvent(QKeyEvent* event) {
    if (m_wheelAndKeys)
        QSlider::keyReleaseEvent(event);
    else
        event->ignore();
}
