/*
 * Gives every dialog a self-drawn frame. The constructor makes a frameless top-level QDialog and
 * wires the frame buttons. Each mouse event goes first to QDialog and then to CFrameBase for
 * dragging, and painting and button clicks are handed to CFrameBase as well.
 */
#include "basedialog.h"

#include "labelbutton.h"

#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QScreen>

CBaseDialog::CBaseDialog(QWidget* parent, FrameLook look)
    : QDialog(nullptr), CFrameBase(this, FrameImageNaming::FilePath, false, look), m_parent(parent) {
    setWindowIcon(QIcon(QStringLiteral(":/img/icns/win/app.ico")));
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    ConnectFrameButtons();
}

void CBaseDialog::SetWndButtonsHidden(bool bMinButtonHidden, bool bZoomButtonHidden, bool bCloseButtonHidden) {
    m_pMinBtn->setHidden(bMinButtonHidden);
    m_pMaxBtn->setHidden(bZoomButtonHidden);
    m_pCloseBtn->setHidden(bCloseButtonHidden);
    Resize();
}

void CBaseDialog::center() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        CenterOn(screen->geometry().size());
}

void CBaseDialog::OnBtnClick() {
    // Maximising is always allowed here, unlike in CBaseWnd, which passes its m_bMaxium.
    FrameButtonClicked(sender(), true);
}

void CBaseDialog::onRejected() {
    reject();
}

void CBaseDialog::mousePressEvent(QMouseEvent* event) {
    QDialog::mousePressEvent(event);
    FramePress(event);
}

void CBaseDialog::mouseReleaseEvent(QMouseEvent* event) {
    QDialog::mouseReleaseEvent(event);
    FrameRelease(event);
}

void CBaseDialog::mouseMoveEvent(QMouseEvent* event) {
    QDialog::mouseMoveEvent(event);
    FrameMove(event);
}

void CBaseDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        enterPressed();
        break;
    default:
        break;
    }
    // Every key is accepted and QDialog::keyPressEvent is never called, so Esc closes through
    // close() rather than through QDialog's own Esc handling.
    event->accept();
}

void CBaseDialog::paintEvent(QPaintEvent*) {
    // Only the Standard look asks for the outline.
    PaintFrame(Look() == FrameLook::Standard);
}
