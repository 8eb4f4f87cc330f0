#include "topbar.h"

#include "player.h"

#include <QFontMetrics>
#include <QLabel>

CTopBar::CTopBar(QWidget* parent) : QWidget(parent) {
    if (parent)
        setGeometry(0, 0, parent->width(), 56);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setStyleSheet(QStringLiteral("color:#ffffff;"));
    m_title->setTextFormat(Qt::PlainText);
    m_bInitUI = true;
}

void CTopBar::SetTitle(QString title) {
    m_titleText = title;
    Adjust();
}

void CTopBar::ClearStatus() {
    m_title->clear();
}

void CTopBar::MaxAndRestoreWnd() {
    QWidget* wnd = window();
    if (wnd->windowState() == Qt::WindowMaximized)
        wnd->showNormal();
    else
        wnd->showMaximized();
    if (auto* player = qobject_cast<Player*>(wnd))
        player->ArrangeControls();
}

void CTopBar::OnHomeBtnClick() {
    if (auto* player = qobject_cast<Player*>(window()))
        player->ActivateMainApp();
}

void CTopBar::ArrangeControls() {
    if (!m_bInitUI)
        return;
    m_title->setGeometry(120, 18, qMax(0, width() - 400), 20);
    Adjust();
}

void CTopBar::Adjust() {
    const QFontMetrics metrics(m_title->font());
    m_title->setText(metrics.elidedText(m_titleText, Qt::ElideRight, m_title->width()));
}

void CTopBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ArrangeControls();
}
