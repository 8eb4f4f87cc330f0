// The frame of CBaseDialog (CFrameBase) for a plain top-level window: a
// frameless, parentless widget without outline and without key handling.
// Used by the other viewers' windows. GUI thread only.
#pragma once

#include "framebase.h"

#include <QWidget>

class CBaseWnd : public QWidget, public CFrameBase {
    Q_OBJECT

public:
    // `parent` is not kept: the window is always top-level.
    explicit CBaseWnd(QWidget* parent, FrameLook look = FrameLook::Standard);

    void SetMinButtonHidden(bool hidden);
    void SetCloseButtonHidden(bool hidden);
    // While off, the maximise button does nothing.
    void SetMaxmiumStyle(bool maximum);
    // Centres the window on the whole virtual desktop's size, from (0, 0).
    void center();

public slots:
    void OnBtnClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    bool m_bMaxium = true;
};
