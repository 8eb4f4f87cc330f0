// The player's title bar on a plain parent: the layout table and the
// elided title, the window buttons, the main menu's rows and its modal run
// (a chosen row, a dismissal, HidePopup), and the recently-watched panel
// against the stand-in service, including the ownership of the history
// lists that the loader threads hand over (dropped lists, results after the
// bar is gone; leaks are caught by the sanitizer build).
#include "common/clientfixture.h"
#include "datacenter.h"
#include "dirnode.h"
#include "filenode.h"
#include "historylistwidget.h"
#include "labelbutton.h"
#include "menuwidget.h"
#include "textlabel.h"
#include "topbar.h"
#include "common/widgetevents.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QWidgetAction>
#include <QtTest>
#include <functional>
#include <memory>
#include <mutex>

using namespace ClientFixture;

namespace {
// A title bar on a shown top-level parent `width` px wide.
struct Fixture {
    // Owns the top-level parent; resetting it destroys the bar with it, which twoQuickClicks uses
    // to drop the bar and its panel mid-test.
    std::unique_ptr<QWidget> host;
    // Owned by `host` as a Qt child, so this pointer is valid only while `host` lives.
    CTopBar* bar = nullptr;

    // The height is fixed at 300 and only the width varies. The bar is created before `show()`, so
    // the first show already lays it out.
    explicit Fixture(int width) : host(new QWidget) {
        host->setGeometry(0, 0, width, 300);
        bar = new CTopBar(host.get());
        host->show();
    }
    // Geometry and painting checks need a window that has been exposed; returns false if exposure
    // never comes.
    bool Exposed() { return QTest::qWaitForWindowExposed(host.get()); }
};

// The folder of the play list with `count` files.
void SetFolder(int count) {
    // Builds folder d1 with `count` files named f0.mp4 … f(count-1).mp4. The menu enables its two
    // episode rows only when this folder has two or more files.
    CDirNode dir;
    dir.SetId(QStringLiteral("d1"));
    dir.SetTotal(count);
    for (int i = 0; i < count; ++i) {
        CFileNode file;
        file.SetId(QStringLiteral("f%1").arg(i));
        file.SetName(QStringLiteral("f%1.mp4").arg(i));
        dir.AppendChild(&file);
    }
    // The folder goes into the shared DataCenter singleton, so it outlives the test; init() sets
    // it back to one file before each test.
    DataCenter::getInstance()->SetDir(dir);
}

// Loads the expected image through the same ratio-based lookup the buttons use, so expected and
// shown pixmaps come from the same file on any screen.
QImage Image(const QString& name) {
    return QPixmap(CLabelButton::GetPixmapBasedRatio(name)).toImage();
}

// The label's current pixmap as an image for exact comparison; a label without a pixmap yields a
// null image.
QImage Shown(const QLabel* label) {
    return label->pixmap(Qt::ReturnByValue).toImage();
}

// One history record with every field derived from `id`; for id "11" this gives file name
// "11.mp4", pick code "pk11" and sha1 "S11".
QJsonObject Entry(const QString& id) {
    return {{"file_id", id},     {"file_name", id + ".mp4"}, {"pick_code", "pk" + id}, {"sha1", "S" + id},
            {"vdi", 2},          {"time", 60},               {"play_long", 600},       {"watch_end", 0}};
}

// A one-shot scripted answer (`times` 1) to the history list action, delayed by `delayMs`; its
// `total` is the number of entries, e.g. 2 for {"a1","a2"}.
QJsonObject HistoryReply(const QStringList& ids, int delayMs) {
    QJsonArray data;
    for (const QString& id : ids)
        data.append(Entry(id));
    return {{"path", "/pc/history"},
            {"query", QJsonObject{{"action", "list"}}},
            {"body", QJsonObject{{"state", true}, {"total", data.size()}, {"data", data}}},
            {"delay_ms", delayMs},
            {"times", 1}};
}

// Node ids in list order, for comparing a panel's contents with an expected id list.
QStringList Ids(const QList<CNode*>& nodes) {
    QStringList ids;
    for (const CNode* node : nodes)
        ids << node->GetId();
    return ids;
}

// Waits, without running the GUI thread's events, until no history loader
// runs any more.
bool LoadersDone(int ms = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (CTopBar::RunningHistoryLoads() > 0) {
        if (clock.elapsed() > ms)
            return false;
        QThread::msleep(5);
    }
    return true;
}

// Every node the bar's loaders hand over, watched from the loader thread
// at the moment of the hand-over.
struct HandOverWatch {
    // The hand-over slot runs on the loader threads while Alive and Total run on the test thread,
    // so every access to `nodes` takes this lock.
    std::mutex mutex;
    // QPointer becomes null when its node is deleted, which lets Alive tell dropped lists from
    // kept ones.
    QList<QPointer<CNode>> nodes;

    void Attach(CTopBar* bar) {
        // With no context object the lambda runs directly in the emitting loader thread, so nodes
        // are recorded before the list reaches the bar, even if the bar never receives it.
        QObject::connect(bar, &CTopBar::onLoadHistoryFinish, [this](const QList<CNode*>& list) {
            std::lock_guard<std::mutex> lock(mutex);
            for (CNode* node : list)
                nodes.append(QPointer<CNode>(node));
        });
    }
    // Counts recorded nodes that have not been deleted yet; Total also counts the deleted ones.
    int Alive() {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const QPointer<CNode>& node : qAsConst(nodes))
            n += !node.isNull();
        return n;
    }
    int Total() {
        std::lock_guard<std::mutex> lock(mutex);
        return nodes.size();
    }
};

// A user's click on a text button: the pointer comes over the text first.
void ClickText(CTextLabel* label) {
    // Aims at the centre of the text area. The move comes first so the label sees the pointer
    // arrive before the press, as it would with a real user.
    const QPoint at = label->TextArea().center();
    widgetevents::Move(label, at, Qt::NoButton);
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, at);
}

// One expected menu row. A title of "SEP" marks a separator with command -1; its shortcut text is
// not checked.
struct Row {
    QString title, shortcut;
    int command;
};

// 26 rows in menu order, matched to actions by index: the episode rows are indexes 4 and 5
// (commands 3 and 4) and 静音 is index 18 (command 14). There are 20 text rows and 6 separators.
const QList<Row> kRows = {
    {"打开kestu文件", "O", 0}, {"打开本地文件", "L", 1}, {"退出", "Q", 2},       {"SEP", "", -1},
    {"上一集", "Ctrl+↑", 3},   {"下一集", "Ctrl+↓", 4},  {"SEP", "", -1},         {"快进10秒", "→", 5},
    {"快退10秒", "←", 6},      {"快进3分", "Ctrl+→", 7}, {"快退3分", "Ctrl+←", 8}, {"SEP", "SEP", -1},
    {"正常速度", "N", 9},      {"速度+", "A", 10},       {"速度-", "S", 11},      {"SEP", "SEP", -1},
    {"音量+", "Alt+↑", 12},    {"音量-", "Alt+↓", 13},   {"静音", "M", 14},       {"SEP", "", -1},
    {"播放/暂停", "空格", 15}, {"SEP", "", -1},          {"选集", "F6", 16},      {"最近观看", "H", 17},
    {"全屏", "F11", 18},       {"退出全屏", "ESC", 19},
};

// Null when the action is not a widget action or its widget is not a menu row.
CMenuWidget* RowWidget(QAction* action) {
    auto* widgetAction = qobject_cast<QWidgetAction*>(action);
    return widgetAction ? qobject_cast<CMenuWidget*>(widgetAction->defaultWidget()) : nullptr;
}
}   // namespace

class TestTopBar : public QObject {
    Q_OBJECT

    StandinService m_service;

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void layout_data();
    void layout();
    void controls();
    void title_data();
    void title();
    void windowButtons_data();
    void windowButtons();
    void menuRows_data();
    void menuRows();
    void menuRun_data();
    void menuRun();
    void history_data();
    void history();
    void toggleForgetsPanel();
    void twoQuickClicks();
    void resultAfterBarGone_data();
    void resultAfterBarGone();
};

void TestTopBar::initTestCase() {
    // The image resources must be registered before any pixmap is loaded from them, here or by the
    // bar.
    Q_INIT_RESOURCE(kestu_images);
    DataCenter::getInstance()->LoadPixmap();
    // The service's default history holds 11, 12 and 13; the "entries" row of history_data expects
    // exactly these.
    QJsonArray history;
    for (const char* id : {"11", "12", "13"})
        history.append(Entry(QLatin1String(id)));
    QVERIFY2(m_service.Start({{"users", Users()}, {"history", history}}), qPrintable(m_service.Error()));
    // Gives client requests a 5 s time-out against the service.
    QVERIFY(m_service.UseForClient({QStringLiteral("timeout_ms=5000")}));
}

void TestTopBar::init() {
    // Clears the scripted answers and recorded requests, so each test's request counts start at
    // zero.
    QVERIFY(m_service.Reset());
    Login();
    SetFolder(1);
}

void TestTopBar::cleanup() {
    // No loader thread may outlive its test and run into the next one; the wait fails after 60 s.
    QVERIFY(LoadersDone());
}

// At width 1000 the whole table is checked. At 1200 the title is 200 px wider (500 to 700) and
// close moves 200 px right (960 to 1160), so the title takes up any extra width.
void TestTopBar::layout_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("rect");
    const struct {
        const char* control;
        QRect rect;
    } table[] = {
        {"title", {100, 19, 500, 22}},  {"menu", {10, 19, 60, 22}},      {"recent icon", {646, 22, 14, 14}},
        {"recent", {670, 14, 70, 32}},  {"home icon", {740, 22, 14, 14}}, {"home", {767, 14, 103, 32}},
        {"min", {900, 19, 22, 22}},     {"max", {930, 19, 22, 22}},       {"close", {960, 19, 22, 22}},
    };
    for (const auto& row : table)
        QTest::addRow("1000: %s", row.control) << 1000 << row.control << row.rect;
    QTest::newRow("1200: title") << 1200 << "title" << QRect(100, 19, 700, 22);
    QTest::newRow("1200: close") << 1200 << "close" << QRect(1160, 19, 22, 22);
}

void TestTopBar::layout() {
    QFETCH(int, width);
    QFETCH(QString, control);
    QFETCH(QRect, rect);
    // Always built 1000 wide; other widths come from the resize below, which lays the bar out
    // again.
    Fixture f(1000);
    QVERIFY(f.Exposed());
    // The bar spans the parent's width at a fixed height of 56.
    QCOMPARE(f.bar->geometry(), QRect(0, 0, 1000, 56));
    if (width != 1000)
        f.bar->resize(width, 56);   // every resize lays the bar out again
    const QMap<QString, QWidget*> controls{
        {"title", f.bar->TitleLabel()},     {"menu", f.bar->MainMenuButton()}, {"recent icon", f.bar->RecentIcon()},
        {"recent", f.bar->RecentButton()},  {"home icon", f.bar->HomeIcon()},  {"home", f.bar->HomeButton()},
        {"min", f.bar->MinButton()},        {"max", f.bar->MaxButton()},       {"close", f.bar->CloseButton()}};
    // Rows name only keys of this map; an unknown key would give a null widget.
    QCOMPARE(controls.value(control)->geometry(), rect);
}

void TestTopBar::controls() {
    Fixture f(1000);
    CTopBar* bar = f.bar;
    QCOMPARE(bar->TitleLabel()->objectName(), QStringLiteral("title"));
    QCOMPARE(bar->HomeIcon()->objectName(), QStringLiteral("home"));
    QCOMPARE(bar->RecentIcon()->objectName(), QStringLiteral("recent"));
    // Icons are compared pixel for pixel with the resource images, not by name.
    QCOMPARE(Shown(bar->HomeIcon()), QPixmap(QStringLiteral(":/img/home.png")).toImage());
    QCOMPARE(Shown(bar->RecentIcon()), QPixmap(QStringLiteral(":/img/recently@3x.png")).toImage());
    QVERIFY(bar->HomeIcon()->hasScaledContents());
    QCOMPARE(bar->MainMenuButton()->text(), QStringLiteral("主菜单"));
    QCOMPARE(bar->HomeButton()->text(), QStringLiteral("打开主界面"));
    QCOMPARE(bar->RecentButton()->text(), QStringLiteral("最近观看"));
    // Each window button is paired with the name part of its expected image,
    // ":img/wihte_<name>_normal.png".
    const QList<QPair<CLabelButton*, QString>> images{{bar->CloseButton(), "guanbi"},
                                                      {bar->MaxButton(), "zuidahua"},
                                                      {bar->MinButton(), "zuixiaohua"}};
    for (const auto& image : images) {
        const QImage expected = Image(":img/wihte_" + image.second + "_normal.png");
        // Two null images compare equal, so without this check a missing resource would pass
        // silently.
        QVERIFY2(!expected.isNull(), qPrintable(image.second));
        QCOMPARE(Shown(image.first), expected);
    }
    // The bar paints its black background itself.
    QVERIFY(f.Exposed());
    // Point (85, 5) lies between the menu button (x 10–70) and the title (from x 100), above every
    // control (y < 14), so only the bar's own background shows there.
    const QImage painted = widgetevents::Painted(bar);
    QCOMPARE(QColor(painted.pixel(85, 5)), QColor(Qt::black));
}

void TestTopBar::title_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("elided");
    QTest::newRow("fits") << QStringLiteral("电影.mp4") << false;
    // 200 repeats of one character between two fixed ends, far wider than the 500 px title slot.
    QTest::newRow("long") << QStringLiteral("开头") + QString(200, QChar(0x5f71)) + QStringLiteral("结尾.mkv") << true;
}

void TestTopBar::title() {
    QFETCH(QString, title);
    QFETCH(bool, elided);
    Fixture f(1000);
    QVERIFY(f.Exposed());
    f.bar->SetTitle(title);
    const QString shown = f.bar->TitleLabel()->text();
    QCOMPARE(f.bar->Title(), title);
    // Whether elided or not, the shown text must fit the 500 px title width.
    QVERIFY(f.bar->fontMetrics().horizontalAdvance(shown) <= 500);
    if (!elided) {
        QCOMPARE(shown, title);
    } else {
        // Both ends stay, the middle gives way.
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(shown.startsWith(QStringLiteral("开头")));
        QVERIFY(shown.endsWith(QStringLiteral("结尾.mkv")));
    }
    // ClearStatus empties the label only; the next layout shows it again.
    f.bar->ClearStatus();
    QVERIFY(f.bar->TitleLabel()->text().isEmpty());
    QCOMPARE(f.bar->Title(), title);
    // A one-pixel change of height is enough to trigger the layout that restores the text.
    f.bar->resize(1000, 57);
    QCOMPARE(f.bar->TitleLabel()->text(), shown);
}

// `start`: the window's state before a click on a window button.
void TestTopBar::windowButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("images");
    // `images` names the image the max button must show after the click.
    QTest::newRow("max: normal to maximised") << "max" << int(Qt::WindowNoState) << int(Qt::WindowMaximized)
                                              << "chuangkouhua";
    QTest::newRow("max: maximised to normal") << "max" << int(Qt::WindowMaximized) << int(Qt::WindowNoState)
                                              << "zuidahua";
    QTest::newRow("max: full screen to normal") << "max" << int(Qt::WindowFullScreen) << int(Qt::WindowNoState)
                                                << "zuidahua";
    QTest::newRow("min") << "min" << int(Qt::WindowNoState) << int(Qt::WindowMinimized) << "zuidahua";
}

void TestTopBar::windowButtons() {
    QFETCH(QString, button);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, images);
    Fixture f(760);
    QVERIFY(f.Exposed());
    // Sets the starting state directly on the host before clicking.
    f.host->setWindowState(Qt::WindowStates(start));
    QSignalSpy commands(f.bar, &CTopBar::menuCommand);
    CLabelButton* target = button == QLatin1String("max") ? f.bar->MaxButton() : f.bar->MinButton();
    QTest::mouseClick(target, Qt::LeftButton);
    // The window system may apply the new state later, so the check retries.
    QTRY_COMPARE(int(f.host->windowState()), end);
    QCOMPARE(Shown(f.bar->MaxButton()), Image(":img/wihte_" + images + "_normal.png"));
    QCOMPARE(commands.count(), 0);   // window buttons act on the window directly
}

void TestTopBar::menuRows_data() {
    QTest::addColumn<int>("files");
    QTest::newRow("one file: no episodes") << 1;
    QTest::newRow("two files") << 2;
}

void TestTopBar::menuRows() {
    QFETCH(int, files);
    SetFolder(files);
    Fixture f(1000);
    // The menu is parented to the bar, and the unique_ptr deletes it at the end of the test. It is
    // declared after `f`, so it is destroyed first, while the bar still exists.
    std::unique_ptr<QMenu> menu(f.bar->CreateMainMenu());
    QCOMPARE(menu->parent(), static_cast<QObject*>(f.bar));
    // 486 = 20 text rows × 24 px + 6 separators × 1 px.
    QCOMPARE(menu->size(), QSize(200, 486));
    // Equal minimum and maximum sizes mean the menu has a fixed size.
    QCOMPARE(menu->minimumSize(), menu->maximumSize());
    QCOMPARE(menu->styleSheet(), QStringLiteral("background-color:#464646; margin:0px; padding:0px;"));
    const QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.size(), kRows.size());
    for (int i = 0; i < kRows.size(); ++i) {
        const Row& row = kRows.at(i);
        QAction* action = actions.at(i);
        CMenuWidget* item = RowWidget(action);
        QVERIFY(item);
        QCOMPARE(action->data().toInt(), row.command);
        // Disabling happens on the row widgets only; the actions stay enabled and carry no key
        // shortcut.
        QVERIFY(action->isEnabled());   // only row widgets are ever disabled
        QVERIFY(action->shortcut().isEmpty());
        const bool sep = row.title == QLatin1String("SEP");
        QCOMPARE(item->IsSeperator(), sep);
        QCOMPARE(item->size(), sep ? QSize(200, 1) : QSize(200, 24));
        QCOMPARE(item->GetText(), sep ? QString() : row.title);
        // Episode rows (commands 3 and 4) are enabled only with two or more files in the folder.
        const bool episode = row.command == 3 || row.command == 4;
        QCOMPARE(item->isEnabled(), !episode || files >= 2);
        if (sep)
            continue;
        // The row paints exactly what SetItem with the expected texts paints.
        const QImage painted = widgetevents::Painted(item);
        item->SetItem(row.title, QString(), row.shortcut);
        QCOMPARE(widgetevents::Painted(item), painted);
        item->SetItem(row.title, QString(), row.shortcut + QStringLiteral("X"));
        QVERIFY(widgetevents::Painted(item) != painted);   // the shortcut shows
    }
}

void TestTopBar::menuRun_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QList<int>>("commands");
    QTest::newRow("choose 静音") << "mute" << QList<int>{14};
    QTest::newRow("escape") << "escape" << QList<int>{};
    QTest::newRow("HidePopup") << "hide" << QList<int>{};
}

void TestTopBar::menuRun() {
    QFETCH(QString, how);
    QFETCH(QList<int>, commands);
    SetFolder(1);
    Fixture f(760);
    QVERIFY(f.Exposed());
    CTopBar* bar = f.bar;
    bool episodesOff = false;
    QSignalSpy spy(bar, &CTopBar::menuCommand);
    // The expected top-left: the button's point (0, 21) in global coordinates, 2 px lower.
    const QPoint expected = bar->MainMenuButton()->mapToGlobal(QPoint(0, 21)) + QPoint(0, 2);

    QPointer<QMenu> seen;
    bool opened = false;
    QPoint shownAt;
    QSize shownSize;
    // The menu runs modally inside the click below, so this timer fires from the menu's own event
    // loop and acts on the open menu.
    auto* poll = new QTimer(bar);
    poll->setInterval(10);
    connect(poll, &QTimer::timeout, bar, [&] {
        // The menu may not exist or be shown yet; keep polling until it is visible.
        QMenu* menu = bar->AppMenu();
        if (!menu || !menu->isVisible())
            return;
        poll->stop();
        seen = menu;
        opened = true;
        shownAt = menu->pos();
        shownSize = menu->size();
        // Indexes 4 and 5 are the episode rows; with one file both must be disabled while the menu
        // runs.
        episodesOff = !RowWidget(menu->actions().at(4))->isEnabled() && !RowWidget(menu->actions().at(5))->isEnabled();
        if (how == QLatin1String("mute")) {
            // Index 18 is 静音 (command 14); its text is checked before clicking so a wrong index
            // fails clearly.
            QAction* mute = menu->actions().at(18);
            const QWidget* row = RowWidget(mute);
            QCOMPARE(static_cast<const CMenuWidget*>(row)->GetText(), QStringLiteral("静音"));
            // The click uses menu coordinates: the row's centre inside the menu.
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, row->geometry().center());
        } else if (how == QLatin1String("escape")) {
            QTest::keyClick(menu, Qt::Key_Escape);
        } else {
            // HidePopup must end the running menu without emitting any command.
            bar->HidePopup();
        }
    });
    poll->start();
    // Through the button, as the user opens it; returns once the menu ran.
    QTest::mouseClick(bar->MainMenuButton(), Qt::LeftButton);

    // The clicks above return only after the menu's run has ended.
    QVERIFY(opened);
    QCOMPARE(shownAt, expected);
    QCOMPARE(shownSize, QSize(200, 486));
    QVERIFY(episodesOff);   // one file: still off while the menu runs
    // The bar forgets the menu as soon as its run ends, but the menu object goes away only later,
    // so its deletion is waited for.
    QVERIFY(!bar->AppMenu());
    QTRY_VERIFY(seen.isNull());   // deleted after the run
    QList<int> emitted;
    for (const QList<QVariant>& args : qAsConst(spy))
        emitted << args.at(0).toInt();
    QCOMPARE(emitted, commands);
    // With no menu open, HidePopup must not fail or emit anything.
    bar->HidePopup();   // nothing open: nothing happens
}

// `reply`: "entries" the service's three, "empty" none, "failure" HTTP 500.
void TestTopBar::history_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("entries") << "entries" << QStringList{"11", "12", "13"};
    QTest::newRow("no entries") << "empty" << QStringList{};
    QTest::newRow("request fails") << "failure" << QStringList{};
}

void TestTopBar::history() {
    QFETCH(QString, reply);
    QFETCH(QStringList, ids);
    // The scripted answer replaces the default history for this test; "entries" keeps the default
    // three.
    if (reply == QLatin1String("empty"))
        QVERIFY(m_service.Script(HistoryReply({}, 0)));
    else if (reply == QLatin1String("failure"))
        QVERIFY(m_service.Script({{"path", "/pc/history"}, {"status", 500}, {"body", "down"}}));
    Fixture f(760);
    QVERIFY(f.Exposed());
    ClickText(f.bar->RecentButton());
    // The loader has finished, but its result may still be queued to the GUI thread.
    QVERIFY(LoadersDone());
    QCOMPARE(Count(m_service, QStringLiteral("/pc/history")), 1);
    if (ids.isEmpty()) {
        // Lets any queued result arrive, so a missing panel means none was made, not one still on
        // its way.
        QTest::qWait(100);   // anything queued arrives
        QVERIFY(!f.bar->HistoryPanel());
        return;
    }
    // The panel appears only after the queued result is delivered.
    QTRY_VERIFY(f.bar->HistoryPanel() && f.bar->HistoryPanel()->isVisible());
    CHistoryListWidget* panel = f.bar->HistoryPanel();
    QCOMPARE(panel->parentWidget(), static_cast<QWidget*>(f.bar));
    QCOMPARE(Ids(panel->Data()), ids);
    const CTextLabel* button = f.bar->RecentButton();
    // Global placement: the panel's top edge is the button's last pixel row (button height − 1),
    // and its size is fixed at 280 × 328.
    QCOMPARE(panel->geometry(), QRect(button->mapToGlobal(QPoint(0, button->height() - 1)), QSize(280, 328)));
    QVERIFY(panel->windowFlags().testFlag(Qt::Popup));
    QVERIFY(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(panel->windowFlags().testFlag(Qt::NoDropShadowWindowHint));
    QVERIFY(panel->testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(panel->styleSheet().startsWith(QStringLiteral("background-color:rgba(0, 0, 0, 230);")));

    // A closed panel is reused, with the new list, at the next opening.
    panel->close();
    ClickText(f.bar->RecentButton());
    QVERIFY(LoadersDone());
    QTRY_VERIFY(panel->isVisible());
    QCOMPARE(f.bar->HistoryPanel(), panel);
    QCOMPARE(Ids(panel->Data()), ids);
}

void TestTopBar::toggleForgetsPanel() {
    Fixture f(760);
    QVERIFY(f.Exposed());
    // Calls the toggle directly, with no click in between.
    f.bar->OnRecentBtnClick();
    QTRY_VERIFY(f.bar->HistoryPanel() && f.bar->HistoryPanel()->isVisible());
    QPointer<CHistoryListWidget> first = f.bar->HistoryPanel();
    QVERIFY(LoadersDone());

    // Shown: the toggle closes and forgets it, without a request.
    f.bar->OnRecentBtnClick();
    // The toggle on a shown panel drops it at once, without a new request.
    QVERIFY(!f.bar->HistoryPanel());
    QVERIFY(LoadersDone());
    QCOMPARE(Count(m_service, QStringLiteral("/pc/history")), 1);
    // The panel and its nodes are deleted soon after, so the test waits for that.
    QTRY_VERIFY(first.isNull());   // it goes at once, with its nodes

    // With no panel kept, the next toggle must request the history again.
    f.bar->OnRecentBtnClick();
    QTRY_VERIFY(f.bar->HistoryPanel() && f.bar->HistoryPanel()->isVisible());
    QCOMPARE(Count(m_service, QStringLiteral("/pc/history")), 2);
}

void TestTopBar::twoQuickClicks() {
    // The first request answers first with a1, a2; the second later with b1.
    QVERIFY(m_service.Script(HistoryReply({"a1", "a2"}, 300)));
    QVERIFY(m_service.Script(HistoryReply({"b1"}, 1200)));
    Fixture f(760);
    QVERIFY(f.Exposed());
    HandOverWatch watch;
    watch.Attach(f.bar);
    ClickText(f.bar->RecentButton());
    ClickText(f.bar->RecentButton());
    QTRY_VERIFY(f.bar->HistoryPanel() && f.bar->HistoryPanel()->isVisible());
    CHistoryListWidget* panel = f.bar->HistoryPanel();
    QVERIFY(LoadersDone());
    // After the loaders end, the second list is still queued; the wait lets it arrive and be
    // dropped.
    QTest::qWait(100);   // the second list arrives and is dropped
    QCOMPARE(Count(m_service, QStringLiteral("/pc/history")), 2);
    QCOMPARE(f.bar->HistoryPanel(), panel);
    QVERIFY(panel->isVisible());
    QCOMPARE(Ids(panel->Data()), (QStringList{"a1", "a2"}));
    // Both lists were handed over; only the panel's nodes live on.
    QCOMPARE(watch.Total(), 3);
    QCOMPARE(watch.Alive(), 2);
    // Destroying the host destroys the bar, its panel and the panel's nodes.
    f.host.reset();
    QCOMPARE(watch.Alive(), 0);
}

// "in flight": the bar goes while the request runs; "queued": the list is
// already queued to the bar when it goes.
void TestTopBar::resultAfterBarGone_data() {
    QTest::addColumn<bool>("queued");
    QTest::newRow("in flight") << false;
    QTest::newRow("queued") << true;
}

void TestTopBar::resultAfterBarGone() {
    QFETCH(bool, queued);
    // With no delay the loader finishes almost at once; 500 ms keeps the request running while the
    // bar is destroyed.
    QVERIFY(m_service.Script(HistoryReply({"c1", "c2"}, queued ? 0 : 500)));
    HandOverWatch watch;
    {
        Fixture f(760);
        QVERIFY(f.Exposed());
        watch.Attach(f.bar);
        f.bar->OnRecentBtnClick();
        if (queued) {
            // LoadersDone processes no events, so the finished list stays in the queue, already
            // handed over (2 nodes) but not yet delivered.
            QVERIFY(LoadersDone());   // no event runs: the list waits in the queue
            QCOMPARE(watch.Total(), 2);
            QCOMPARE(watch.Alive(), 2);
        }
    }
    // Destroying the bar removes the watch's connection, so a loader still running when it goes is
    // never seen handing over: Total stays 0 for "in flight".
    QVERIFY(LoadersDone());
    QTest::qWait(50);
    QCOMPARE(watch.Total(), queued ? 2 : 0);
    // Whether queued or not, no node of the list may outlive the bar.
    QCOMPARE(watch.Alive(), 0);
    QCOMPARE(Count(m_service, QStringLiteral("/pc/history")), 1);
}

QTEST_MAIN(TestTopBar)
#include "tst_topbar.moc"
