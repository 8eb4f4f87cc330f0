// The watch-history pop-up against the stand-in service: the rows' texts
// and pictures, the list geometry, the watched-to-end filter, deleting an
// entry (history only, with the file, or not at all) through the real
// confirmation box, picking an entry, closing on deactivation, and the
// ownership of the node lists it is handed.
#include "clientfixture.h"
#include "historyitem.h"
#include "historylistview.h"
#include "historylistwidget.h"
#include "checkbutton.h"
#include "labelbutton.h"
#include "labelthumb.h"
#include "listfixture.h"
#include "mymessagebox.h"
#include "requester.h"
#include "workerthread.h"

#include <QPointer>
#include <QTimer>

using namespace ClientFixture;
using namespace ListFixture;

namespace {
const int kEntries = 10;

// Maps index 0..kEntries-1 to ids "11".."20"; for example, i = 2 gives "13" and i = 9 gives "20".
QString Id(int i) {
    return QString::number(11 + i);
}

// Entries 11..20; 13 and 16 are watched to the end.
QJsonObject State() {
    // Each id i gets a file and a history entry sharing the pick code "pk"+id and sha1 "S"+id. vdi
    // cycles through 1..5 by i % 5. Entries 13 and 16 sit at 600 of 600 seconds with watch_end 1;
    // the rest sit at 60*i seconds, for example 14 (i = 3) at 180.
    QJsonArray files, history;
    for (int i = 0; i < kEntries; ++i) {
        const QString id = Id(i);
        files.append(QJsonObject{{"id", id}, {"pick", "pk" + id}, {"sha1", "S" + id}, {"name", "v" + id + ".mp4"},
                                 {"parent", "5"}});
        const bool ended = id == QLatin1String("13") || id == QLatin1String("16");
        history.append(QJsonObject{{"file_id", id}, {"file_name", "v" + id + ".mp4"}, {"pick_code", "pk" + id},
                                   {"sha1", "S" + id}, {"vdi", 1 + i % 5}, {"time", ended ? 600 : 60 * i},
                                   {"play_long", 600}, {"watch_end", ended ? 1 : 0}});
    }
    return {{"users", Users()}, {"files", files}, {"history", history}};
}

// The history as the title bar gets it: loaded on a worker thread.
QList<CNode*> LoadOnThread() {
    QList<CNode*> list;
    // The lambda fills `list` by reference, so wait() must return before the thread is deleted and
    // the list is read. The caller then holds the nodes and must hand them to a panel or delete
    // them.
    QThread* loader = new WorkerThread([&list] { Requester::getInstance()->LoadHisotryList(list); });
    loader->start();
    loader->wait();
    delete loader;
    return list;
}

// Builds one history node without the service. Its pick code is always "pk"+id, which is why row()
// expects "pk7" for id "7".
CFileNode* Entry(const QString& id, const QString& name, int vdi, int watched, int duration, bool end) {
    auto* file = new CFileNode;
    file->SetId(id);
    file->SetPickCode(QStringLiteral("pk") + id);
    file->SetName(name);
    file->SetVideoType(vdi);
    file->SetPlayLong(watched);
    file->SetDuration(duration);
    file->SetWatchEnd(end);
    return file;
}

// A left click on `widget`; `system` sends it through the widget's window,
// as the window system does (pop-up rules apply).
void Press(QWidget* widget, bool system) {
    const QPoint center = widget->rect().center();
    // A direct click goes straight to the widget. The system path below clicks the top-level
    // QWindow at the widget's centre mapped into that window, so pop-up and modal routing decide
    // who gets it.
    if (!system) {
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, center);
        return;
    }
    QWidget* top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(top, center));
}

qint64 CachedKey(const QString& key) {
    QPixmap* pixmap = nullptr;
    // The result is 0 when no pixmap is cached under `key`. Otherwise it is the cache key of the
    // stored pixmap, which a row icon matches only if it shows that same pixmap.
    DataCenter::getInstance()->GetPixmap(key, pixmap, false);
    return pixmap ? pixmap->cacheKey() : 0;
}

CHistoryItem* Row(CHistoryListWidget& panel, int i) {
    // `i` counts rows on screen from the top, not entries, so it depends on the scroll position.
    return static_cast<CHistoryItem*>(panel.ListView()->VisibleItems().at(i));
}

int Requests(StandinService& service, const char* action) {
    int n = 0;
    // Each comparison adds 1 or 0, so this counts the /pc/history requests whose action is exactly
    // `action`.
    for (const QJsonValue& entry : service.Requests(QStringLiteral("/pc/history")))
        n += Arg(entry.toObject(), "action") == QLatin1String(action);
    return n;
}
}   // namespace

class TestHistoryList : public QObject {
    Q_OBJECT

    StandinService m_service;

    // A shown pop-up holding the service's history.
    void Open(CHistoryListWidget& panel) {
        // The panel takes the freshly loaded nodes. It is shown and waited on until active,
        // because the deactivation and pop-up cases need it to be the active window.
        panel.setData(LoadOnThread());
        panel.show();
        panel.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
    }

private slots:
    void initTestCase();
    void init();
    void formatTimeSpace_data();
    void formatTimeSpace();
    void row_data();
    void row();
    void geometry();
    void filter();
    void remove_data();
    void remove();
    void pick();
    void deactivationCloses();
    void ownership();
};

void TestHistoryList::initTestCase() {
    // Resources are registered before LoadPixmap so the cached pixmaps that CachedKey looks up
    // exist.
    Q_INIT_RESOURCE(kestu_images);
    DataCenter::getInstance()->LoadPixmap();
    QVERIFY2(m_service.Start(State()), qPrintable(m_service.Error()));
    QVERIFY(m_service.UseForClient({QStringLiteral("timeout_ms=3000")}));
}

void TestHistoryList::init() {
    // A fresh service state per slot, so an entry deleted in one remove() row is back for the
    // next.
    QVERIFY(m_service.Reset());
    Login();
}

void TestHistoryList::formatTimeSpace_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    // Zero parts are dropped except that 0 gives "0秒". 3601 is 1 h 0 min 1 s, so the minutes
    // vanish: "1小时1秒". 7260 is 2*3600 + 60, which gives "2小时1分".
    QTest::newRow("0") << 0 << "0秒";
    QTest::newRow("59") << 59 << "59秒";
    QTest::newRow("60") << 60 << "1分";
    QTest::newRow("3600") << 3600 << "1小时";
    QTest::newRow("3601") << 3601 << "1小时1秒";
    QTest::newRow("3661") << 3661 << "1小时1分1秒";
    QTest::newRow("7260") << 7260 << "2小时1分";
}

void TestHistoryList::formatTimeSpace() {
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(FormatTimeSpace(seconds), text);
}

void TestHistoryList::row_data() {
    QTest::addColumn<int>("vdi");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("watched");
    QTest::addColumn<int>("duration");
    QTest::addColumn<bool>("end");
    QTest::addColumn<QString>("progress");
    QTest::addColumn<QString>("image");
    // The percentage is watched/duration: 754/1508 = 50.00% and 30/120 = 25.00%. The time in
    // brackets is the watched seconds, so 754 s reads "12分34秒". A duration of 0 or a watched value
    // of -1 shows 0.00% and "0秒". The picture comes from the vdi. For vdi 0 and 7 it falls back to
    // the file's extension, and to "mp4" when there is none.
    QTest::newRow("half way") << 3 << "a.mp4" << 754 << 1508 << false << "观看至50.00%(12分34秒)" << "chaoqing";
    QTest::newRow("watched to the end") << 100 << "b.mp4" << 1508 << 1508 << true << "已看完" << "yuanhua";
    QTest::newRow("no class: extension") << 0 << "a.mkv" << 0 << 0 << false << "观看至0.00%(0秒)" << "mkv";
    QTest::newRow("no class, no extension") << 7 << "clip" << 30 << 120 << false << "观看至25.00%(30秒)" << "mp4";
    QTest::newRow("never watched") << 4 << "c.mp4" << -1 << 100 << false << "观看至0.00%(0秒)" << "1080P";
}

void TestHistoryList::row() {
    QFETCH(int, vdi);
    QFETCH(QString, name);
    QFETCH(int, watched);
    QFETCH(int, duration);
    QFETCH(bool, end);
    QFETCH(QString, progress);
    QFETCH(QString, image);
    CHistoryListWidget panel(nullptr);
    // A row that showed another entry before must show this one alone.
    panel.setData({Entry(QStringLiteral("1"), QStringLiteral("first.avi"), 5, 1, 10, false)});
    // The second list replaces the first, so the row now shows entry 7 with nothing left over from
    // "first.avi".
    panel.setData({Entry(QStringLiteral("7"), name, vdi, watched, duration, end)});
    CHistoryItem* row = Row(panel, 0);
    QCOMPARE(row->GetId(), QStringLiteral("7"));
    QCOMPARE(row->NameLabel()->text(), name);
    QCOMPARE(row->NameLabel()->toolTip(), name);
    QCOMPARE(row->DescLabel()->text(), progress);
    QCOMPARE(row->DeleteButton()->fid, QStringLiteral("7"));
    QCOMPARE(row->DeleteButton()->pickcode, QStringLiteral("pk7"));
    // Comparing cache keys proves that the icon shows the cached picture itself, not a lookalike.
    QCOMPARE(row->Icon()->pixmap(Qt::ReturnByValue).cacheKey(), CachedKey(image));
    QCOMPARE(row->Icon()->size(), QSize(42, 42));
    QCOMPARE(row->DeleteButton()->size(), QSize(14, 14));
    QVERIFY(!row->DeleteButton()->pixmap(Qt::ReturnByValue).isNull());
}

void TestHistoryList::geometry() {
    CHistoryListWidget panel(nullptr);
    Open(panel);
    CHistoryListView* view = panel.ListView();
    // The list sits 40 px below the panel's top. Four of the ten rows fit, so the scroll maximum
    // is 10 - 4 = 6, one step per row.
    QCOMPARE(view->geometry(), QRect(0, 40, 280, 288));
    QCOMPARE(view->ListWidget()->geometry(), QRect(0, 0, 280, 288));
    QCOMPARE(view->VisibleItems().size(), 4);
    QVERIFY(!view->ScrollBar()->isHidden());
    QCOMPARE(view->ScrollBar()->geometry(), QRect(276, 1, 4, 286));   // over the list's right edge
    QCOMPARE(view->ScrollBar()->maximum(), kEntries - 4);
    QCOMPARE(RowIds(*view), (QStringList{"11", "12", "13", "14"}));
    // The name gets the row's width between picture and delete button.
    QVERIFY(Row(panel, 0)->NameLabel()->width() > 150);
    QCOMPARE(Row(panel, 0)->NameLabel()->text(), QStringLiteral("v11.mp4"));
    // -240 is two wheel notches of 120 each. The top row moves from 11 to 13, one row per notch.
    QVERIFY(Wheel(*view, -240));
    QCOMPARE(RowIds(*view).first(), QStringLiteral("13"));
}

void TestHistoryList::filter() {
    CHistoryListWidget panel(nullptr);
    Open(panel);
    CHistoryListView* view = panel.ListView();
    // Scrolling away first proves that turning the filter on returns to the top.
    view->ScrollBar()->setValue(3);
    QTest::mouseClick(panel.FilterButton(), Qt::LeftButton);
    QVERIFY(panel.FilterButton()->isChecked());
    QCOMPARE(view->ScrollBar()->value(), 0);   // back to the top
    // Filtering hides the watched-to-end entries 13 and 16. That leaves 8 rows and a maximum of 8
    // - 4 = 4, and the hidden entries have no item in the view.
    QCOMPARE(RowIds(*view), (QStringList{"11", "12", "14", "15"}));
    QCOMPARE(view->ScrollBar()->maximum(), kEntries - 2 - 4);
    QVERIFY(!view->GetItemData(QStringLiteral("16")));

    QTest::mouseClick(panel.FilterButton(), Qt::LeftButton);
    QCOMPARE(RowIds(*view), (QStringList{"11", "12", "13", "14"}));
    // Turning the filter off restores all ten, so filtering only hides rows and never drops
    // entries from the panel's data.
    QCOMPARE(panel.Data().size(), kEntries);
}

// "tick" confirms with the box ticked, "plain" without, "cancel" cancels.
// `popup`: the panel is a Qt::Popup window (as the title bar shows it) and
// the clicks come through the window system.
void TestHistoryList::remove_data() {
    QTest::addColumn<bool>("popup");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("historyDeletes");
    QTest::addColumn<int>("fileDeletes");
    QTest::newRow("ticked: entry and file") << false << "tick" << 1 << 1;
    QTest::newRow("unticked: entry only") << false << "plain" << 1 << 0;
    QTest::newRow("cancelled: nothing") << false << "cancel" << 0 << 0;
    QTest::newRow("pop-up, ticked") << true << "tick" << 1 << 1;
    QTest::newRow("pop-up, cancelled") << true << "cancel" << 0 << 0;
}

void TestHistoryList::remove() {
    QFETCH(bool, popup);
    QFETCH(QString, answer);
    QFETCH(int, historyDeletes);
    QFETCH(int, fileDeletes);
    QWidget owner;
    owner.show();
    CHistoryListWidget panel(&owner);
    // Qt::Popup matches how the title bar shows the panel. Otherwise the panel is an ordinary
    // frameless window owned by `owner`.
    panel.setWindowFlags(popup ? Qt::Popup | Qt::FramelessWindowHint : Qt::Window | Qt::FramelessWindowHint);
    Open(panel);
    CHistoryListView* view = panel.ListView();
    // At scroll value 1 the rows on screen are 12..15, so row 1 below is entry 13.
    view->ScrollBar()->setValue(1);   // rows 12..15; delete 13
    // Clearing here counts only the requests made by this deletion.
    QVERIFY(m_service.ClearRequests());

    bool sawBox = false;
    // The delete press below returns only after the box closes, since sawBox is checked right
    // after it. So this zero-delay callback, queued before the press, runs inside the box's own
    // loop and answers it there. A failing QVERIFY here leaves only the lambda, which sawBox then
    // reveals.
    QTimer::singleShot(0, &panel, [&] {
        auto* box = qobject_cast<MyMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        sawBox = true;
        QCOMPARE(box->windowTitle(), QStringLiteral("删除提示"));
        QCOMPARE(box->MessageLabel()->text(), QStringLiteral("确定删除选中记录？"));
        QCOMPARE(box->CheckBox()->text(), QStringLiteral("同时删除源文件"));
        QVERIFY(view->IsConfirming());
        if (!popup)
            QVERIFY(panel.isVisible());   // the window stays under its own box
        if (answer == QLatin1String("tick"))
            Press(box->CheckBox(), popup);
        Press(answer == QLatin1String("cancel") ? box->CancelButton() : box->ConfirmButton(), popup);
    });
    Press(Row(panel, 1)->DeleteButton(), popup);
    QVERIFY(sawBox);
    // Whether confirmed or cancelled, the panel is shown again. A pop-up panel is again the active
    // pop-up, and the confirming state is over.
    QVERIFY(panel.isVisible());   // back after the box
    if (popup)
        QCOMPARE(QApplication::activePopupWidget(), &panel);
    QVERIFY(!view->IsConfirming());

    // Ticked gives one history delete_one and one /pc/rb/delete for file 13. Plain gives only the
    // history delete. Cancel gives neither.
    QCOMPARE(Requests(m_service, "delete_one"), historyDeletes);
    if (historyDeletes)
        QCOMPARE(Arg(Last(m_service, QStringLiteral("/pc/history")), "pick_code"), QStringLiteral("pk13"));
    QCOMPARE(Count(m_service, QStringLiteral("/pc/rb/delete")), fileDeletes);
    if (fileDeletes)
        QCOMPARE(Form(Last(m_service, QStringLiteral("/pc/rb/delete")), "file_ids"), QStringLiteral("13"));

    // A removed entry leaves the list at once; the list stays where it was.
    const bool removed = historyDeletes > 0;
    // On removal the data shrinks from 10 to 9 and entry 13's item goes. The scroll value stays at
    // 1, so rows 12, 14, 15 and 16 show.
    QCOMPARE(panel.Data().size(), kEntries - (removed ? 1 : 0));
    QCOMPARE(view->GetItemData(QStringLiteral("13")) == nullptr, removed);
    QCOMPARE(view->ScrollBar()->value(), 1);
    QCOMPARE(RowIds(*view), removed ? (QStringList{"12", "14", "15", "16"}) : (QStringList{"12", "13", "14", "15"}));
    // The service agrees with the list.
    QList<CNode*> reloaded = LoadOnThread();
    QCOMPARE(reloaded.size(), panel.Data().size());
    qDeleteAll(reloaded);
}

void TestHistoryList::pick() {
    CHistoryListWidget panel(nullptr);
    Open(panel);
    // An empty dir keeps entry 14 out of the play list, so its name and pick code can only come
    // from the history node.
    DataCenter::getInstance()->SetDir(CDirNode());   // not in the play list
    // Value 2 shows 13..16, so row 1 is entry 14. Clicking it hides the panel and makes 14
    // current.
    panel.ListView()->ScrollBar()->setValue(2);
    ClickRow(*panel.ListView(), 1);   // entry 14
    QVERIFY(!panel.isVisible());
    QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("14"));
    QString name, pick;
    DataCenter::getInstance()->GetName(QStringLiteral("14"), name);
    DataCenter::getInstance()->GetPickCode(QStringLiteral("14"), pick);
    QCOMPARE(name, QStringLiteral("v14.mp4"));   // found through the history node
    QCOMPARE(pick, QStringLiteral("pk14"));

    // An id no entry has clears the history node.
    panel.show();
    // An unknown id still becomes current and still hides the panel. It also clears the history
    // node, so entry 14 no longer has a name.
    panel.OnItemSelected(QStringLiteral("nope"));
    QVERIFY(!panel.isVisible());
    QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("nope"));
    name.clear();
    DataCenter::getInstance()->GetName(QStringLiteral("14"), name);
    QVERIFY(name.isEmpty());
}

void TestHistoryList::deactivationCloses() {
    CHistoryListWidget panel(nullptr);
    Open(panel);
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // Hiding follows the focus change asynchronously, hence the polling check.
    QTRY_VERIFY(!panel.isVisible());
}

void TestHistoryList::ownership() {
    // QPointer turns null when its CNode is deleted, which is how the checks below see the panel
    // freeing nodes.
    QList<QPointer<CNode>> first;
    auto* panel = new CHistoryListWidget(nullptr);
    const QList<CNode*> list = LoadOnThread();
    for (CNode* node : list)
        first << node;
    panel->setData(list);
    // Handing the panel its own list again frees none of the nodes.
    panel->setData(list);   // the same list again keeps its nodes
    for (const QPointer<CNode>& node : first)
        QVERIFY(node);
    panel->ListView()->ScrollBar()->setValue(4);

    QList<QPointer<CNode>> second;
    const QList<CNode*> next = LoadOnThread();
    for (CNode* node : next)
        second << node;
    // A new list deletes every node of the old one and resets the scroll to the top.
    panel->setData(next);
    for (const QPointer<CNode>& node : first)
        QVERIFY(!node);   // replaced: deleted
    QCOMPARE(panel->ListView()->ScrollBar()->value(), 0);
    QCOMPARE(RowIds(*panel->ListView()).first(), QStringLiteral("11"));

    // clearData empties the view but keeps the ten nodes. Deleting the panel then frees them.
    panel->clearData();
    QVERIFY(panel->ListView()->VisibleItems().isEmpty());
    QCOMPARE(panel->Data().size(), kEntries);
    delete panel;
    for (const QPointer<CNode>& node : second)
        QVERIFY(!node);
}

// Builds main with a QApplication, which the widgets in these slots need.
QTEST_MAIN(TestHistoryList)
#include "tst_historylist.moc"
