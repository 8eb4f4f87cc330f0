// A horizontal slider that jumps to a click: a press beside the handle
// first moves the value under the pointer, then the slider's own press
// handling grabs the handle so that it can be dragged at once. The owner
// sets range, steps and style; the handle size must match the style's
// (11 x 18 unless set). GUI thread only.
#pragma once

#include <QSize>
#include <QSlider>

class MySlider : public QSlider {
    Q_OBJECT

public:
    explicit MySlider(QWidget* parent);

    void SetHandleSize(const QSize& size) { m_handle = size; }
    // Whether the wheel and the keyboard move the value (they do unless
    // turned off).
    void SetWheelAndKeysEnabled(bool enabled) { m_wheelAndKeys = enabled; }

    // The handle's rectangle for the current value.
    QRect HandleRect() const;
    // The value a press at `x` jumps to.
    int ValueAt(int x) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QSize m_handle{11, 18};
    bool m_wheelAndKeys = true;
};
