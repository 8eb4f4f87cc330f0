#include "myslider.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <cmath>

MySlider::MySlider(QWidget* parent) : QSlider(parent) {}

bool MySlider::Mirrored() const {
    return invertedAppearance() != (layoutDirection() == Qt::RightToLeft);
}

int MySlider::TrackX(int value) const {
    const qint64 span = qint64(maximum()) - minimum();
    const int track = width() - m_handle.width();
    return span == 0 || track <= 0 ? 0 : int((qint64(value) - minimum()) * track / span);
}

int MySlider::HandleX(int value) const {
    return Mirrored() ? qMax(0, width() - m_handle.width()) - TrackX(value) : TrackX(value);
}

QRect MySlider::HandleRect() const {
    return QRect(QPoint(HandleX(value()), 0), m_handle);
}

int MySlider::DistanceToHandle(int along, int value) const {
    const int left = TrackX(value);
    const int right = left + m_handle.width() - 1;
    return along < left ? left - along : (along > right ? along - right : 0);
}

int MySlider::ValueAt(int x) const {
    const int track = width() - m_handle.width();
    if (track <= 0)
        return value();   // no room to slide: the value stays
    // Measured from the minimum's end, mirrored where the slider runs from
    // the right.
    const int along = Mirrored() ? width() - 1 - x : x;
    // The handle's centre goes under the pointer, its edge half a handle
    // before: the value there is the one the pointer shows.
    const int edge = along - (m_handle.width() - 1) / 2;
    const double span = double(maximum()) - minimum();
    const qint64 target = qint64(minimum()) + qint64(std::floor(double(edge) / track * span));
    const int at = int(qBound<qint64>(minimum(), target, maximum()));
    // Where one step spans more than the handle, the handle of the value at
    // `x` may end short of it: the next value's handle may be the nearer.
    if (at < maximum() && DistanceToHandle(along, at + 1) < DistanceToHandle(along, at))
        return at + 1;
    return at;
}

bool MySlider::GrabsHandle(Qt::MouseButton button, const QPoint& pos) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    if ((button & style()->styleHint(QStyle::SH_Slider_AbsoluteSetButtons, &option, this)) == button)
        return true;   // the style grabs the handle wherever the press is
    return style()->hitTestComplexControl(QStyle::CC_Slider, &option, pos, this) == QStyle::SC_SliderHandle;
}

void MySlider::mousePressEvent(QMouseEvent* event) {
    // Only the left button pressed alone jumps. Another press (the right
    // button, or one while a button is held, as during a drag) is the
    // slider's own to take or refuse, and moves nothing it does not take.
    if (event->button() != Qt::LeftButton || event->buttons() != Qt::LeftButton) {
        QSlider::mousePressEvent(event);
        return;
    }
    if (!HandleRect().contains(event->pos()))
        setValue(ValueAt(event->pos().x()));
    if (GrabsHandle(event->button(), event->pos())) {
        QSlider::mousePressEvent(event);
        return;
    }
    // The handle is not under the pointer (a step wider than the handle, or
    // a press above or below it): the slider's own handling would take the
    // press for one on the groove and neither grab the handle nor report
    // the press, so the release would seek nothing. It gets the press at
    // the handle's centre instead; a drag moves the handle from there.
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const QPointF shift = QPointF(handle.center()) - event->localPos();
    QMouseEvent atHandle(event->type(), event->localPos() + shift, event->windowPos() + shift,
                         event->screenPos() + shift, event->button(), event->buttons(), event->modifiers(),
                         event->source());
    atHandle.setTimestamp(event->timestamp());
    QSlider::mousePressEvent(&atHandle);
    event->setAccepted(atHandle.isAccepted());
}

void MySlider::paintEvent(QPaintEvent* event) {
    if (orientation() != Qt::Horizontal || !Mirrored()) {
        QSlider::paintEvent(event);
        return;
    }
    // The style draws the part before the handle from the left edge
    // whatever the direction: a slider that runs from the right is drawn as
    // one that runs from the left, mirrored. The handle stands where the
    // style places it for the slider as it is laid out.
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    if (tickPosition() != NoTicks)
        option.subControls |= QStyle::SC_SliderTickmarks;
    if (isSliderDown()) {
        option.activeSubControls = QStyle::SC_SliderHandle;
        option.state |= QStyle::State_Sunken;
    } else if (underMouse() && style()->hitTestComplexControl(QStyle::CC_Slider, &option,
                                                              mapFromGlobal(QCursor::pos()), this) ==
                                   QStyle::SC_SliderHandle) {
        option.activeSubControls = QStyle::SC_SliderHandle;
    }
    option.direction = Qt::LeftToRight;
    option.upsideDown = false;
    QPainter painter(this);
    painter.translate(width(), 0);
    painter.scale(-1, 1);
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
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
