// CBottomBar: the speed, definition and subtitle menus. Each is built when
// its button is clicked, runs modally above the button and is deleted when
// it closes.
#include "bottombar.h"

#include "audiocontrol.h"
#include "datacenter.h"
#include "labelbutton.h"
#include "log.h"
#include "menuwidget.h"
#include "player.h"
#include "subtitle.h"
#include "subtitlemenulist.h"
#include "subtitlesetwnd.h"

#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QWidgetAction>

namespace {
// Height of each menu row; the menus' sizes and positions are worked out from it.
constexpr int kRow = 24;
// Row i shows (i + 1) × 0.5, so row 0 is 0.5 and row 7 is 4.0; onSpeedMenuTrig works out the same
// value again.
constexpr int kSpeedRows = 8;
// Action data of the subtitle menu's fixed rows.
constexpr int kSettingsRow = -1;
// Negative data marks the fixed rows that onSubtitleMenuTrig checks for.
constexpr int kUploadLocalRow = -3;
constexpr int kUploadCloudRow = -4;
// Between the subtitle menu's bottom and the button's top, with the
// menu's padding.
constexpr int kMenuGap = 44;

// The translucent background lets the style sheets' rgba colour and rounded corners show, with no
// frame or shadow around them.
QMenu* NewMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setWindowFlags(menu->windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    menu->setAttribute(Qt::WA_TranslucentBackground);
    return menu;
}

// A centred row (a separator when `separator` is set, its line drawn when
// `visible`) of w x h inside a widget action carrying `data`.
void AddRow(QMenu* menu, const QString& text, const QVariant& data, int w, int h, bool separator = false,
            bool visible = true) {
    auto* row = new CMenuWidget(menu, 0);
    if (separator)
        row->SetSeperator(true, visible);
    else
        row->SetItem(text, QString(), QString());
    row->setFixedSize(w, h);
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(row);
    action->setData(data);
    // Separators are disabled so they never fire triggered.
    if (separator)
        action->setEnabled(false);
    menu->addAction(action);
}
}   // namespace

// Each Show* method returns early while any menu is open, so at most one runs at a time.
QMenu* CBottomBar::OpenMenu() const {
    if (m_pSpeedMenu)
        return m_pSpeedMenu;
    if (m_pHdMenu)
        return m_pHdMenu;
    return m_pSubtitleMenu;
}

void CBottomBar::ExecMenu(QPointer<QMenu>& slot, QMenu* menu, const QPoint& at) {
    const QPointer<CBottomBar> self(this);
    // The slot is set before exec, so OpenMenu and HidePopup see the menu while it runs.
    slot = menu;
    menu->exec(at);
    if (!self)   // the window went while the menu was open
        return;
    // If something else already deleted the menu, the QPointer is null and this delete does
    // nothing.
    delete slot.data();
    slot = nullptr;
}

// Closing a menu ends its exec, and ExecMenu then deletes it. The volume popup is deleted right
// away, which nulls m_pAudioWidget.
void CBottomBar::HidePopup() {
    for (QMenu* menu : {m_pSpeedMenu.data(), m_pHdMenu.data(), m_pSubtitleMenu.data()}) {
        if (menu)
            menu->close();
    }
    if (m_pAudioWidget) {
        m_pAudioWidget->close();
        delete m_pAudioWidget.data();
    }
}

QMenu* CBottomBar::CreateSpeedMenu() {
    QMenu* menu = NewMenu(this);
    menu->setObjectName(QStringLiteral("speedMenu"));
    menu->setStyleSheet(QStringLiteral(
        "#speedMenu{background-color:rgba(0, 0, 0, 175); margin:0px; padding:3px; border-radius:5px;}"));
    menu->setFixedSize(80, 202);
    for (int i = 0; i < kSpeedRows; ++i)
        AddRow(menu, QString::asprintf("%.1f", (i + 1) * 0.5), i, 70, kRow);
    connect(menu, &QMenu::triggered, this, &CBottomBar::onSpeedMenuTrig);
    return menu;
}

void CBottomBar::ShowSpeedMenu() {
    if (OpenMenu())
        return;
    const QPoint at = m_pSpeedBtn->mapToGlobal(QPoint(0, 0));
    // The menu's top-left corner is 20 px left of the speed button and 237 px above it.
    ExecMenu(m_pSpeedMenu, CreateSpeedMenu(), QPoint(at.x() - 20, at.y() - 237));
}

void CBottomBar::onSpeedMenuTrig(QAction* action) {
    const int row = action->data().toInt();
    if (row >= 0 && row < kSpeedRows)
        SetSpeed(static_cast<float>(row + 1) * 0.5f);
}

QMenu* CBottomBar::CreateDefinitionMenu() {
    // Null without definitions; ShowDefinitionMenu checks this too.
    if (m_displayTypes.isEmpty())
        return nullptr;
    QMenu* menu = NewMenu(this);
    menu->setStyleSheet(
        QStringLiteral("background-color:rgba(0, 0, 0, 175); margin:0px; padding:0px; border-radius:5px"));
    for (auto it = m_displayTypes.cbegin(); it != m_displayTypes.cend(); ++it)
        AddRow(menu, it.value(), it.key(), 50, kRow);
    // The height is exactly one row per definition; 3 definitions give 72 px.
    menu->setFixedSize(50, kRow * m_displayTypes.size());
    connect(menu, &QMenu::triggered, this, &CBottomBar::onMenuTrig);
    return menu;
}

void CBottomBar::ShowDefinitionMenu() {
    if (OpenMenu() || m_displayTypes.isEmpty())
        return;
    const QPoint at = m_pHdBtn->mapToGlobal(QPoint(0, 0));
    // The menu's top sits 24 × n + 32 px above the button's top; for n = 3 that is 104 px.
    ExecMenu(m_pHdMenu, CreateDefinitionMenu(), QPoint(at.x(), at.y() - kRow * m_displayTypes.size() - 32));
}

void CBottomBar::onMenuTrig(QAction* action) {
    emit changeDisplay(action->data().toInt());
}

// Example: a button top at y = 700 on a screen whose top is 0 gives (700 − 44) / 24 = 27, minus 3
// = 24 rows, bounded by count. A button at y = 100 gives −1, which is raised to 1.
int CBottomBar::SubtitleRowsShown(int count) const {
    if (count <= 0)
        return 0;
    // The menu's top, 24 x (rows + 3) + 44 above the button, stays on the
    // screen; one row at least.
    const int fit = (m_pZimuBtn->mapToGlobal(QPoint(0, 0)).y() - kMenuGap - Screen().top()) / kRow - 3;
    return qBound(1, fit, count);
}

QRect CBottomBar::Screen() const {
    const QScreen* screen = m_pZimuBtn->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // If there is no screen at all, the area is assumed to be 1024 × 768.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QMenu* CBottomBar::CreateSubtitleMenu(int& rowWidth) {
    QList<Subtitle> subtitles;
    DataCenter::getInstance()->GetSubtitle(subtitles);
    const int n = subtitles.size();
    QMenu* menu = NewMenu(this);
    menu->setObjectName(QStringLiteral("subtitleMenu"));
    menu->setStyleSheet(QStringLiteral(
        "#subtitleMenu{background-color:rgba(0, 0, 0, 175); margin:0px; padding:3px; border-radius:5px;}"));
    const QFontMetrics metrics(menu->font());
    // The menu is at most as wide as the screen; a title is measured no
    // further than a row that wide could show.
    const int widest = qMax(kRow, Screen().width() - 10);
    // On a 1920-px screen, widest is 1910, so titles are cut to 956 characters.
    const int titleChars = widest / 2 + 1;
    rowWidth = 0;
    // Each row gets the widest text width (+ 30) seen so far.
    const auto widen = [&](const QString& text) {
        // Text width plus 30, never more than the screen allows; an empty text raises the width to
        // at least 30.
        rowWidth = qMin(widest, qMax(rowWidth, metrics.horizontalAdvance(text) + 30));
        return rowWidth;
    };
    const int shown = SubtitleRowsShown(n);
    if (n > 0) {
        QStringList texts;
        texts.reserve(n);
        for (const Subtitle& s : qAsConst(subtitles)) {
            texts << (s.autoLoad ? QStringLiteral("● ") : QStringLiteral("   ")) + s.title.left(titleChars);
            widen(texts.last());
        }
        // Room for the scroll bar is added only when not all subtitles fit.
        if (shown < n)
            rowWidth = qMin(widest, rowWidth + CSubtitleMenuList::kScrollBarWidth);
        auto* list = new CSubtitleMenuList(menu, texts, rowWidth, shown);
        connect(list, &CSubtitleMenuList::chosen, this, &CBottomBar::onSubtitleChosen);
        auto* action = new QWidgetAction(menu);
        action->setDefaultWidget(list);
        menu->addAction(action);
    }
    // The separator under the list draws its line only if there are subtitles above it.
    AddRow(menu, QString(), QVariant(), widen(QString()), 1, true, n > 0);
    const QString local = QStringLiteral("上传本地字幕");
    AddRow(menu, local, kUploadLocalRow, widen(local), kRow);
    const QString cloud = QStringLiteral("上传云盘字幕");
    AddRow(menu, cloud, kUploadCloudRow, widen(cloud), kRow);
    AddRow(menu, QString(), QVariant(), widen(QString()), 1, true, true);
    const QString settings = QStringLiteral("显示设置");
    AddRow(menu, settings, kSettingsRow, widen(settings), kRow);
    // Three 24-px fixed rows plus the list's shown rows; for example 5 rows shown gives 24 × 8 +
    // 12 = 204 px.
    menu->setFixedSize(rowWidth + 10, kRow * (shown + 3) + 12);
    connect(menu, &QMenu::triggered, this, &CBottomBar::onSubtitleMenuTrig);
    return menu;
}

void CBottomBar::ShowSubtitleMenu() {
    if (OpenMenu())
        return;
    int rowWidth = 0;
    QMenu* menu = CreateSubtitleMenu(rowWidth);
    // The row count is worked out again from the height: (204 − 12) / 24 = 8, which is shown + 3.
    const int rows = (menu->height() - 12) / kRow;
    const QPoint at = m_pZimuBtn->mapToGlobal(QPoint(0, 0));
    ExecMenu(m_pSubtitleMenu, menu,
             QPoint(at.x() - (rowWidth - m_pZimuBtn->width()) / 2, at.y() - kRow * rows - kMenuGap));
}

void CBottomBar::onSubtitleChosen(int row) {
    // Closing first ends the menu's exec before the subtitle is chosen.
    if (m_pSubtitleMenu)
        m_pSubtitleMenu->close();
    DataCenter::getInstance()->SelectSubtitle(row);
}

void CBottomBar::onSubtitleMenuTrig(QAction* action) {
    bool ok = false;
    // The separators carry an empty QVariant, and the list's action has no data; both fail the
    // conversion and are ignored.
    const int row = action->data().toInt(&ok);
    if (!ok)
        return;
    if (row == kUploadLocalRow) {
        UploadLocalSubtitle();
    } else if (row == kUploadCloudRow) {
        if (Player* wnd = Window())
            wnd->NotifyNetDiskUpload();
    } else if (row == kSettingsRow) {
        // The settings dialog runs modally and has no parent.
        SubtitleSetWnd dlg(nullptr);
        dlg.exec();
    }
}

void CBottomBar::UploadLocalSubtitle() {
    QFileDialog dialog(this);
    dialog.setStyleSheet(QStringLiteral("background-color:#ffffff;"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setViewMode(QFileDialog::Detail);
    // Cancelling the dialog, or choosing no file, only logs.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        LogManager::GetInstance()->Msg(3, "no subtitle file chosen");
        return;
    }
    if (Player* wnd = Window())
        wnd->NotifyUpload(dialog.selectedFiles().first());
}
