// The music player's title bar, right of the logo: close, maximise/restore
// and minimise buttons acting on the window it sits in. It also gives the
// window its frame behaviour (MakeWindowStyle): the title strips by which
// the frameless window is moved, and a double-click there maximising or
// restoring it. GUI thread only.
#pragma once

#include <QWidget>

class CLabelButton;
class QPropertyAnimation;
class WindowStyle;

class CTopBar : public QWidget {
    Q_OBJECT

public:
    explicit CTopBar(QWidget* parent);
    ~CTopBar() override;

    void InitUI();
    void ArrangeControls();
    // Maximises the window, or brings a maximised or full-screen one back
    // to its normal state; the maximise button shows what a click does next.
    void MaxAndRestoreWnd();
    void ShowWindow(bool show) { setVisible(show); }

    // The frame behaviour of `window` (whose title bar this is): moved by a
    // band along its whole top edge (rows 3 to 22, 10 pixels in from each
    // side) or by the video player's strip, maximised or restored by a
    // double-click in either. Owned by `window`.
    WindowStyle* MakeWindowStyle(QWidget* window);

public slots:
    void OnBtnClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowMaximiseButton(bool maximised);

    int m_timerID = 0;
    bool m_bInitUI = false;
    CLabelButton* m_pCloseBtn = nullptr;
    CLabelButton* m_pMaxBtn = nullptr;
    CLabelButton* m_pMinBtn = nullptr;
    QPropertyAnimation* m_animation = nullptr;
};
