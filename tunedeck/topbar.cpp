/*
 * Builds the title bar's close, maximise and minimise buttons, keeps them at its right edge on
 * each resize, and sends their clicks to the window it sits in. OnBtnClick tells the buttons apart
 * by sender. Maximise and restore go through MaxAndRestoreWnd, which the double-click set up by
 * MakeWindowStyle also uses, and which swaps the maximise button's images to match.
 */
#include "topbar.h"

#include "labelbutton.h"
#include "musicwindow.h"
#include "styledbackground.h"
#include "windowstyle.h"

#include <QResizeEvent>

namespace {
// Rows 3 to 22 along the whole top edge, 10 pixels in from either side.
constexpr TitleStrip kTopBand{10, 3, 10, 22};

// For "guanbi" this gives ":img/wnd/guanbi_normal.png", "_hover.png" and "_press.png".
void SetButtonImages(CLabelButton* button, const QString& name) {
    const QString base = QStringLiteral(":img/wnd/") + name;
    button->SetPixmap(base + QLatin1String("_normal.png"), base + QLatin1String("_hover.png"),
                      base + QLatin1String("_press.png"));
}
}   // namespace

CTopBar::CTopBar(QWidget* parent) : QWidget(parent) {
    setWindowFlag(Qt::FramelessWindowHint);
    setObjectName(QStringLiteral("CTopBar"));
    setStyleSheet(QStringLiteral("#CTopBar\n{\nbackground-color: #f8f9fd;\nborder-bottom:1px solid #f0f0f0\n}"));
    if (parent)
        setGeometry(0, 0, parent->width(), 56);
    // m_bInitUI is still false here, so the ArrangeControls call inside InitUI returns at once and
    // the buttons are placed by resizeEvent.
    InitUI();
    m_bInitUI = true;
}

CTopBar::~CTopBar() = default;

void CTopBar::InitUI() {
    m_pCloseBtn = new CLabelButton(this);
    m_pCloseBtn->setObjectName(QStringLiteral("closeBtn"));
    SetButtonImages(m_pCloseBtn, QStringLiteral("guanbi"));
    m_pMaxBtn = new CLabelButton(this);
    m_pMaxBtn->setObjectName(QStringLiteral("maxBtn"));
    SetButtonImages(m_pMaxBtn, QStringLiteral("zuidahua"));
    m_pMinBtn = new CLabelButton(this);
    m_pMinBtn->setObjectName(QStringLiteral("minBtn"));
    SetButtonImages(m_pMinBtn, QStringLiteral("zuixiaohua"));
    ArrangeControls();
    for (CLabelButton* button : {m_pCloseBtn, m_pMaxBtn, m_pMinBtn})
        connect(button, SIGNAL(clicked()), this, SLOT(OnBtnClick()));
}

void CTopBar::ArrangeControls() {
    if (!m_bInitUI)
        return;
    // At width 800, close sits at x 760, maximise at 730 and minimise at 700, each 22 by 22 at y
    // 14.
    const int w = width();
    m_pCloseBtn->setGeometry(w - 40, 14, 22, 22);
    m_pMaxBtn->setGeometry(w - 70, 14, 22, 22);
    m_pMinBtn->setGeometry(w - 100, 14, 22, 22);
}

void CTopBar::OnBtnClick() {
    QWidget* wnd = window();
    if (wnd == this)
        return;   // not placed in a window
    QObject* button = sender();
    if (button == m_pCloseBtn)
        wnd->close();
    else if (button == m_pMinBtn)
        wnd->showMinimized();
    else if (button == m_pMaxBtn)
        MaxAndRestoreWnd();
}

void CTopBar::MaxAndRestoreWnd() {
    QWidget* wnd = window();
    if (wnd == this)
        return;
    // A full-screen window counts as maximised, so it is restored rather than maximised.
    if (!(wnd->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        wnd->showMaximized();
        ShowMaximiseButton(true);
        return;
    }
    // Clearing the state first lets showNormal bring back a full-screen window as well as a
    // maximised one.
    wnd->setWindowState(Qt::WindowNoState);
    wnd->showNormal();
    if (auto* music = dynamic_cast<IMusicWindow*>(wnd))
        music->ArrangeControls();
    ShowMaximiseButton(false);
}

void CTopBar::ShowMaximiseButton(bool maximised) {
    SetButtonImages(m_pMaxBtn, maximised ? QStringLiteral("chuangkouhua") : QStringLiteral("zuidahua"));
}

WindowStyle* CTopBar::MakeWindowStyle(QWidget* window) {
    auto* style = new WindowStyle(window);
    style->setTitleStrips({kTopBand, WindowStyle::kDefaultStrip});
    // A double-click runs the same toggle as the button, so the button's images stay in step.
    style->setDoubleClickAction([this] { MaxAndRestoreWnd(); });
    style->activateOn(window);
    return style;
}

void CTopBar::paintEvent(QPaintEvent* /*event*/) {
    PaintStyledBackground(this);
}

void CTopBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ArrangeControls();
}
