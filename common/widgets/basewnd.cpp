/*
 * Puts the same frame as CBaseDialog on a QWidget. The constructor wires the frame buttons, mouse
 * events reach QWidget first and then CFrameBase for dragging, and clicks pass the m_bMaxium
 * setting so maximising can be switched off.
 */
#include "basewnd.h"

#include "labelbutton.h"

#include <QGuiApplication>
#include <QScreen>

CBaseWnd::CBaseWnd(QWidget*, FrameLook look)
    : QWidget(nullptr), CFrameBase(this, FrameImageNaming::ResourceName, true, look) {
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    ConnectFrameButtons();
}

void CBaseWnd::SetMinButtonHidden(bool hidden) {
    m_pMinBtn->setHidden(hidden);
    Resize();
}

void CBaseWnd::SetCloseButtonHidden(bool hidden) {
    m_pCloseBtn->setHidden(hidden);
    Resize();
}

void CBaseWnd::SetMaxmiumStyle(bool maximum) {
    m_bMaxium = maximum;
    Resize();
}

void CBaseWnd::center() {
    // CBaseDialog uses the primary screen; this size instead spans every screen of the virtual
    // desktop.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        CenterOn(screen->virtualGeometry().size());
}

void CBaseWnd::OnBtnClick() {
    FrameButtonClicked(sender(), m_bMaxium);
}

void CBaseWnd::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    FramePress(event);
}

void CBaseWnd::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    FrameRelease(event);
}

void CBaseWnd::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    FrameMove(event);
}

void CBaseWnd::paintEvent(QPaintEvent*) {
    // No outline is drawn in any look.
    PaintFrame(false);
}
