// The video player's volume popup: a small dark tool-tip window with a
// vertical slider and the volume number, opened above the transport bar's
// volume button. Moving or clicking the slider stores the volume in the
// data center and emits updateAudio(). While open it checks every 500 ms
// where the cursor is and closes and deletes itself once the cursor has
// left both the button and the popup (the 32-px gap between them counts as
// the popup). GUI thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QSlider;

class CAudioControl : public QWidget {
    Q_OBJECT

public:
    explicit CAudioControl(QWidget* parent);
    ~CAudioControl() override;

    // Shows the stored volume without storing it again.
    void Refresh();
    // Opens as the popup of `button`: frameless tool-tip window, 33 px above
    // the button and roughly centred on it; starts the close check.
    void Popup(QWidget* button);
    // One run of the close check for a cursor at `cursor` (screen
    // coordinates): closes the popup, emits closed() and deletes it later
    // when the cursor is outside both areas. True when it closed.
    bool CheckClose(const QPoint& cursor);
    bool IsCloseCheckRunning() const { return m_closeTimer != 0; }

    // Whether a cursor at `cursor` keeps the popup open, with both
    // rectangles in screen coordinates.
    static bool KeepsOpen(const QPoint& cursor, const QRect& button, const QRect& popup);
    // The slider value of a press `y` pixels from the top of a slider
    // `height` pixels high: the bottom edge is `minimum`, the top `maximum`.
    static int ValueAt(int minimum, int maximum, int y, int height);

    QSlider* Slider() const;
    QLabel* Label() const;

signals:
    // The volume changed through the popup.
    void updateAudio();
    // The close check closed the popup; it is deleted later.
    void closed();

public slots:
    void onVolumeChanged(int value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Form {
        QSlider* verticalSlider = nullptr;
        QLabel* labelProgress = nullptr;
    };

    void StopCloseCheck();

    std::unique_ptr<Form> ui;
    QPointer<QWidget> m_button;
    int m_closeTimer = 0;
};
