// A horizontal slider that jumps to a click: a left press beside the handle
// first moves the handle's centre under the pointer (the value shown there),
// then the slider's own press handling grabs the handle so that it can be
// dragged at once (other presses are the slider's own). Where one
// step of the value is wider on the screen than the handle, no value puts
// the handle under every pointer: the press takes the value whose handle is
// nearest and grabs the handle where it stands. Laid out right to left it
// runs from its right edge, the part before the handle (the played part of
// a progress bar) drawn from there too. The owner sets range, steps and
// style; the handle size must match the style's (11 x 18 unless set).
// GUI thread only.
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
    // The value a press at `x` jumps to: the one whose handle's centre is
    // at `x`, or the next one where its handle is nearer to `x`. A slider
    // laid out right to left runs from its right edge.
    int ValueAt(int x) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // Whether the slider runs from the right (a right-to-left layout, or
    // an inverted appearance), as the style draws it.
    bool Mirrored() const;
    // The handle's offset for `value` from the minimum's end of the slider.
    int TrackX(int value) const;
    // The handle's left edge for `value`.
    int HandleX(int value) const;
    // How far the place `along` pixels from the minimum's end lies from
    // the handle of `value` (0 inside it).
    int DistanceToHandle(int along, int value) const;
    // Whether the slider's own press handling grabs the handle for a press
    // of `button` at `pos`, as the style draws and hits it.
    bool GrabsHandle(Qt::MouseButton button, const QPoint& pos) const;

    QSize m_handle{11, 18};
    bool m_wheelAndKeys = true;
};
