/*
 * Builds the player's title bar and lays its widgets out from its right edge whenever its width
 * changes. SetupForm creates the form labels, InitUI the buttons and connections, and only after
 * both are done does layout run. Clicks on the four image or colour buttons go to one slot, which
 * picks the action by sender. The title text is kept apart from its label and elided again on
 * every layout.
 */
#include "topbar.h"

#include "labelbutton.h"
#include "player.h"
#include "styledbackground.h"
#include "textlabel.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMetaType>

namespace {
const QString kMaxImages[] = {QStringLiteral(":img/wihte_zuidahua_normal.png"),
                              QStringLiteral(":img/wihte_zuidahua_hover.png"),
                              QStringLiteral(":img/wihte_zuidahua_press.png")};
const QString kRestoreImages[] = {QStringLiteral(":img/wihte_chuangkouhua_normal.png"),
                                  QStringLiteral(":img/wihte_chuangkouhua_hover.png"),
                                  QStringLiteral(":img/wihte_chuangkouhua_press.png")};

// The room the title gets besides the buttons.
constexpr int kTitleMargin = 500;

QLabel* FormLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

CLabelButton* ImageButton(QWidget* parent, const QString& kind) {
    auto* button = new CLabelButton(parent);
    // For example, kind "guanbi" gives ":img/wihte_guanbi_normal.png", then the _hover and _press
    // files.
    const QString base = QStringLiteral(":img/wihte_") + kind;
    button->SetPixmap(base + QLatin1String("_normal.png"), base + QLatin1String("_hover.png"),
                      base + QLatin1String("_press.png"));
    return button;
}
}   // namespace

CTopBar::CTopBar(QWidget* parent) : QWidget(parent), ui(new Form) {
    SetupForm();
    // The bar takes its parent's width, or its own 950 px when it has no parent. Its height of
    // kHeight (56) replaces the 57 set by SetupForm.
    setGeometry(0, 0, parent ? parent->width() : width(), kHeight);
    InitUI();
    // Until this flag is set ArrangeControls returns at once, so a resize during construction
    // touches no widget pointer still unset.
    m_bInitUI = true;
    // A signal carrying the list from a loader thread is queued, which needs its type registered.
    // The second call registers another name for the same type.
    qRegisterMetaType<QList<CNode*>>("QList<CNode*>");
    qRegisterMetaType<QList<CNode*>>("QList<node>");
}

void CTopBar::SetupForm() {
    resize(950, 57);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("background-color: #000000;"));
    ui->title = FormLabel(this, "title");
    ui->title->setStyleSheet(QStringLiteral("color:#ffffff;"));
    ui->title->setTextFormat(Qt::PlainText);
    ui->home = FormLabel(this, "home");
    ui->home->setPixmap(QPixmap(QStringLiteral(":/img/home.png")));
    ui->home->setScaledContents(true);
    ui->recent = FormLabel(this, "recent");
    ui->recent->setPixmap(QPixmap(QStringLiteral(":/img/recently@3x.png")));
    ui->recent->setScaledContents(true);
}

void CTopBar::InitUI() {
    m_title = ui->title;

    m_pMainMenuBtn = new CLabelButton(this);
    m_pMainMenuBtn->SetColor(QColor(0, 0, 0), QColor(0x27, 0x77, 0xf8), QColor(0x27, 0x77, 0xf8), Qt::white,
                             Qt::white);
    m_pMainMenuBtn->SetText(QStringLiteral("主菜单"));

    m_pCloseBtn = ImageButton(this, QStringLiteral("guanbi"));
    m_pMaxBtn = ImageButton(this, QStringLiteral("zuidahua"));
    m_pMinBtn = ImageButton(this, QStringLiteral("zuixiaohua"));

    m_pToMainWndBtn = new CTextLabel(this);
    m_pToMainWndBtn->setText(QStringLiteral("打开主界面"));
    m_pRecentBtn = new CTextLabel(this);
    m_pRecentBtn->setText(QStringLiteral("最近观看"));

    ArrangeControls();   // nothing yet: the first resize lays the bar out

    for (CLabelButton* button : {m_pMainMenuBtn, m_pCloseBtn, m_pMaxBtn, m_pMinBtn})
        connect(button, SIGNAL(clicked()), this, SLOT(OnBtnClick()));
    connect(m_pToMainWndBtn, SIGNAL(clicked()), this, SLOT(OnHomeBtnClick()));
    connect(m_pRecentBtn, SIGNAL(clicked()), this, SLOT(OnRecentBtnClick()));
    // Emitted on a loader thread, this signal reaches LoadHistoryFinish through the bar's own
    // event loop.
    connect(this, SIGNAL(onLoadHistoryFinish(QList<CNode*>)), this, SLOT(LoadHistoryFinish(QList<CNode*>)));
}

void CTopBar::SetTitle(QString title) {
    m_titleText = std::move(title);
    Adjust();
}

void CTopBar::ClearStatus() {
    m_title->clear();
}

void CTopBar::ArrangeControls() {
    if (!m_bInitUI)
        return;
    const int W = width();
    // Every position but the title and menu button counts from the right edge. At W = 950 the
    // title is 450 px wide from x 100, and the close button sits at x 910.
    m_title->setGeometry(100, 19, W - kTitleMargin, 22);
    m_pMainMenuBtn->setGeometry(10, 19, 60, 22);
    ui->recent->setGeometry(W - 354, 22, 14, 14);
    m_pRecentBtn->setGeometry(W - 330, 14, 70, 32);
    ui->home->setGeometry(W - 260, 22, 14, 14);
    m_pToMainWndBtn->setGeometry(W - 233, 14, 103, 32);
    m_pMinBtn->setGeometry(W - 100, 19, 22, 22);
    m_pMaxBtn->setGeometry(W - 70, 19, 22, 22);
    m_pCloseBtn->setGeometry(W - 40, 19, 22, 22);
    Adjust();
}

void CTopBar::Adjust() {
    // Middle elision keeps the start and end of the title visible.
    m_title->setText(fontMetrics().elidedText(m_titleText, Qt::ElideMiddle, width() - kTitleMargin));
}

void CTopBar::OnBtnClick() {
    // sender() tells which button fired. Called with no sender, no branch matches and nothing
    // happens.
    QObject* button = sender();
    if (button == m_pMainMenuBtn) {
        BuildMaiMenu();
    } else if (button == m_pCloseBtn) {
        // Closing goes through the player only when the top-level window is a Player; otherwise
        // the click does nothing.
        if (auto* player = qobject_cast<Player*>(window()))
            player->CloseWnd();
    } else if (button == m_pMaxBtn) {
        MaxAndRestoreWnd();
    } else if (button == m_pMinBtn) {
        window()->showMinimized();
    }
}

void CTopBar::SetMaxImages(bool restore) {
    // A true argument shows the restore images for a maximised window; false shows the maximise
    // images.
    const QString* images = restore ? kRestoreImages : kMaxImages;
    m_pMaxBtn->SetPixmap(images[0], images[1], images[2]);
}

void CTopBar::MaxAndRestoreWnd() {
    QWidget* wnd = window();
    const Qt::WindowStates state = wnd->windowState();
    // Leaving full screen this way ends in the normal state, not in a maximised one.
    if (state == Qt::WindowMaximized || state == Qt::WindowFullScreen) {
        wnd->setWindowState(Qt::WindowNoState);
        wnd->showNormal();
        // After showNormal the player lays out its own controls again for the restored size.
        if (auto* player = qobject_cast<Player*>(wnd))
            player->ArrangeControls();
        SetMaxImages(false);
    } else {
        wnd->setWindowState(Qt::WindowMaximized);
        SetMaxImages(true);
    }
}

void CTopBar::OnHomeBtnClick() {
    if (auto* player = qobject_cast<Player*>(window()))
        player->ActivateMainApp();
}

void CTopBar::paintEvent(QPaintEvent*) {
    PaintStyledBackground(this);
}

void CTopBar::resizeEvent(QResizeEvent* event) {
    // The base handler runs first; then the layout and title elision follow the new width.
    QWidget::resizeEvent(event);
    ArrangeControls();
}
