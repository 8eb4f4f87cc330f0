// The title bar's main menu: built afresh for every opening from the rows
// below, run modally under its button, deleted when it returns. A chosen
// row only emits menuCommand with the row's command id.
#include "topbar.h"

#include "datacenter.h"
#include "labelbutton.h"
#include "menuwidget.h"

#include <QMenu>
#include <QPointer>
#include <QWidgetAction>

namespace {
struct MenuRow {
    const char* title;   // "SEP" for a separator
    const char* shortcut;
    int command;         // -1 for a separator
};

// The shortcut texts are labels only: the window's key handler owns the keys.
const MenuRow kMainMenu[] = {
    {"打开kestu文件", "O", 0},   {"打开本地文件", "L", 1},    {"退出", "Q", 2},
    {"SEP", "", -1},            {"上一集", "Ctrl+↑", 3},     {"下一集", "Ctrl+↓", 4},
    {"SEP", "", -1},            {"快进10秒", "→", 5},        {"快退10秒", "←", 6},
    {"快进3分", "Ctrl+→", 7},   {"快退3分", "Ctrl+←", 8},    {"SEP", "SEP", -1},
    {"正常速度", "N", 9},       {"速度+", "A", 10},          {"速度-", "S", 11},
    {"SEP", "SEP", -1},         {"音量+", "Alt+↑", 12},      {"音量-", "Alt+↓", 13},
    {"静音", "M", 14},          {"SEP", "", -1},             {"播放/暂停", "空格", 15},
    {"SEP", "", -1},            {"选集", "F6", 16},          {"最近观看", "H", 17},
    {"全屏", "F11", 18},        {"退出全屏", "ESC", 19},
};

constexpr int kRowHeight = 24;
constexpr int kPrevCommand = 3;
constexpr int kNextCommand = 4;
}   // namespace

QMenu* CTopBar::CreateMainMenu() {
    auto* menu = new QMenu(this);
    menu->setStyleSheet(QStringLiteral("background-color:#464646; margin:0px; padding:0px;"));
    const bool episodes = DataCenter::getInstance()->GetItemCount() >= 2;
    int height = 0;
    for (const MenuRow& row : kMainMenu) {
        auto* item = new CMenuWidget(menu, 1);
        const QString title = QString::fromUtf8(row.title);
        if (title == QLatin1String("SEP")) {
            item->SetSeperator(true, true);
            item->setFixedSize(kMenuWidth, 1);
            item->SetItem(QString(), QString(), QString());
            height += 1;
        } else {
            item->setFixedSize(kMenuWidth, kRowHeight);
            item->SetItem(title, QString(), QString::fromUtf8(row.shortcut));
            height += kRowHeight;
        }
        auto* action = new QWidgetAction(menu);
        action->setDefaultWidget(item);
        action->setData(row.command);
        menu->addAction(action);
        // After the wrapping: every change of an action re-enables its
        // widget as the action is (and the actions stay enabled).
        if (row.command == kPrevCommand || row.command == kNextCommand)
            item->setEnabled(episodes);
    }
    menu->setFixedSize(kMenuWidth, height);
    connect(menu, SIGNAL(triggered(QAction*)), this, SLOT(onMenuTrig(QAction*)));
    return menu;
}

void CTopBar::BuildMaiMenu() {
    if (m_pAppMenu)
        return;   // already open (a nested click while it runs)
    m_pAppMenu = CreateMainMenu();
    QPoint at = m_pMainMenuBtn->mapToGlobal(QPoint(0, m_pMainMenuBtn->height() - 1));
    at.ry() += 2;
    // A command run from the menu may take the window, and the bar with
    // its menu, away before the run returns.
    const QPointer<CTopBar> alive(this);
    const QPointer<QMenu> menu(m_pAppMenu);
    menu->exec(at);
    if (!alive)
        return;
    delete menu.data();
    m_pAppMenu = nullptr;
}

void CTopBar::HidePopup() {
    if (m_pAppMenu)
        m_pAppMenu->close();
}

void CTopBar::onMenuTrig(QAction* action) {
    emit menuCommand(action->data().toInt());
}
