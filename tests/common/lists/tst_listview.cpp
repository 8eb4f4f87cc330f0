// The virtualised list: rows built for what fits (never for every node),
// the scroll bar's range and visibility, wheel scrolling, the id-based
// selection under real clicks with Shift and Ctrl, keyboard moves with
// wrapping, display modes and the name search.
#include "listfixture.h"
#include "playlistview.h"

#include <QSignalSpy>

using namespace ListFixture;

namespace {
// Height in pixels of one row in every fixture, also passed as the width argument to the
// constructor and SwithMode; a room of 4 rows means 4 * 30 px of list.
const int kRow = 30;

// A shown list whose list widget has room for `rows` rows of 30 px.
struct View {
    // Builds the view in dark-list mode unless told otherwise, switching mode before any sizing so
    // the first Resize lays out rows for the chosen mode; Resize comes last, once the widget has
    // its size and is shown.
    explicit View(int rows, int mode = CListView::MODE_DARK_LIST, int rowHeight = kRow)
        : view(nullptr, kRow, rowHeight) {
        if (mode != CListView::MODE_DARK_LIST)
            view.SwithMode(mode, kRow, kRow);
        // Height is rows * 30 plus 2 px, e.g. 4 rows gives 122 px, which the icon-grid case in
        // modes counts as 120 px of rows.
        view.resize(200, rows * kRow + 2);
        view.show();
        view.Resize();
    }
    CPlayListView view;
};

// Splits a comma list of ids and drops empty pieces, so an empty string gives an empty list that
// stands for no selection.
QStringList Ids(const QString& text) {
    return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
}
}   // namespace

// QtTest runs each private slot as a case; a slot ending in _data supplies the table rows that the
// slot of the same name reads with QFETCH.
class TestListView : public QObject {
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
    void scrollRebindsRows();
    void wheel_data();
    void wheel();
    void press_data();
    void press();
    void keys_data();
    void keys();
    void locate();
    void modes_data();
    void modes();
    void findKey();
};

// The bar's maximum is nodes minus the rows that fit: 10 nodes in room for 4 gives 6, and 1000 in
// 10 gives 990. When everything fits the bar hides, and a row height of zero or below builds no
// rows at all.
void TestListView::rows_data() {
    QTest::addColumn<int>("nodes");
    QTest::addColumn<int>("room");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<bool>("barShown");
    QTest::newRow("empty") << 0 << 4 << kRow << 0 << 0 << false;
    QTest::newRow("fits") << 3 << 4 << kRow << 3 << 0 << false;
    QTest::newRow("exactly") << 4 << 4 << kRow << 4 << 0 << false;
    QTest::newRow("ten in four") << 10 << 4 << kRow << 4 << 6 << true;
    QTest::newRow("thousand") << 1000 << 10 << kRow << 10 << 990 << true;
    QTest::newRow("zero row height") << 10 << 4 << 0 << 0 << 0 << false;
    QTest::newRow("negative row height") << 10 << 4 << -5 << 0 << 0 << false;
}

void TestListView::rows() {
    QFETCH(int, nodes);
    QFETCH(int, room);
    QFETCH(int, rowHeight);
    QFETCH(int, rows);
    QFETCH(int, maximum);
    QFETCH(bool, barShown);
    Nodes data(nodes);
    View v(room, CListView::MODE_DARK_LIST, rowHeight);
    v.view.SetData(data.list, true);

    QCOMPARE(v.view.VisibleItems().size(), rows);
    // The list widget holds only the rows built for the visible area, never one per node.
    QCOMPARE(v.view.ListWidget()->count(), rows);   // no row beyond those on screen
    QCOMPARE(v.view.ScrollBar()->isHidden(), !barShown);
    QCOMPARE(v.view.ScrollBar()->value(), 0);
    if (barShown) {
        QCOMPARE(v.view.ScrollBar()->maximum(), maximum);
        // One page of scrolling equals the number of visible rows.
        QCOMPARE(v.view.ScrollBar()->pageStep(), rows);
    }
    QStringList first;
    for (int i = 0; i < rows; ++i)
        first << data.list.at(i)->GetId();
    QCOMPARE(RowIds(v.view), first);
    // In this table only the empty list counts as all selected.
    QCOMPARE(v.view.IsAllSelected(), nodes == 0);
}

void TestListView::scrollRebindsRows() {
    Nodes data(10);
    View v(4);
    v.view.SetData(data.list, true);
    // The row objects are kept to show that scrolling rebinds them to other nodes instead of
    // building new ones.
    const QList<CListItem*> before = v.view.VisibleItems();

    // Value 6 is the maximum for 10 nodes in 4 rows, so the rows show the last four nodes.
    v.view.ScrollBar()->setValue(6);
    QCOMPARE(RowIds(v.view), Ids("n6,n7,n8,n9"));
    QCOMPARE(v.view.VisibleItems(), before);   // the same rows, rebound
    // QScrollBar clamps setValue to its range, so 100 lands on 6 and the rows stay the same.
    v.view.ScrollBar()->setValue(100);         // clamped to the range
    QCOMPARE(RowIds(v.view), Ids("n6,n7,n8,n9"));

    // Growing until everything fits: six more rows, the bar goes, back to the top.
    v.view.resize(200, 10 * kRow + 2);
    // At 10 rows all 10 nodes fit: six more rows are built, the bar hides and its value returns to
    // 0.
    v.view.Resize();
    QCOMPARE(v.view.VisibleItems().size(), 10);
    QVERIFY(v.view.ScrollBar()->isHidden());
    QCOMPARE(v.view.ScrollBar()->value(), 0);
    QCOMPARE(RowIds(v.view).first(), QStringLiteral("n0"));

    // Shrinking the data under a scrolled list clamps the first row.
    Nodes fewer(6);
    v.view.resize(200, 4 * kRow + 2);
    v.view.Resize();
    v.view.ScrollBar()->setValue(6);
    // Back at 4 rows and scrolled to 6, the data shrinks to 6 nodes: the maximum becomes 6 - 4 = 2
    // and the first row is clamped from n6 to n2.
    v.view.SetData(fewer.list, false);
    QCOMPARE(v.view.ScrollBar()->maximum(), 2);
    QCOMPARE(RowIds(v.view), Ids("n2,n3,n4,n5"));
}

// One notch of 120 moves one row, negative deltas downwards: -120 from 0 gives 1, +240 from 5
// gives 3, -360 from 5 would reach 8 but stops at the maximum 6. The touchpad row expects a delta
// of 48 to move 3 rows, and with 3 nodes the hidden bar stays at 0.
void TestListView::wheel_data() {
    QTest::addColumn<int>("nodes");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("delta");
    QTest::addColumn<bool>("touchpad");
    QTest::addColumn<int>("value");
    QTest::newRow("notch down") << 10 << 0 << -120 << false << 1;
    QTest::newRow("two notches up") << 10 << 5 << 240 << false << 3;
    QTest::newRow("up at the top") << 10 << 0 << 120 << false << 0;
    QTest::newRow("down past the end") << 10 << 5 << -360 << false << 6;
    QTest::newRow("touchpad") << 10 << 0 << -48 << true << 3;
    QTest::newRow("hidden bar") << 3 << 0 << -120 << false << 0;
}

void TestListView::wheel() {
    QFETCH(int, nodes);
    QFETCH(int, start);
    QFETCH(int, delta);
    QFETCH(bool, touchpad);
    QFETCH(int, value);
    Nodes data(nodes);
    View v(4);
    v.view.SetData(data.list, true);
    v.view.ScrollBar()->setValue(start);

    // Wheel reports the event accepted even at the top or with the bar hidden.
    QVERIFY(Wheel(v.view, delta, touchpad));   // always accepted
    QCOMPARE(v.view.ScrollBar()->value(), value);
    // Scrolling rebinds the rows instead of moving them, so the list widget's own bar stays at 0.
    QCOMPARE(v.view.ListWidget()->verticalScrollBar()->value(), 0);   // content never moves
    // Only a list with a shown bar scrolls, so the first row is checked against the value only
    // then.
    if (nodes > 4)
        QCOMPARE(RowIds(v.view).first(), QStringLiteral("n%1").arg(value));
}

// Actions: "c3" click row 3, "C3" Ctrl-click, "s3" Shift-click, "v3" scroll
// value 3. `ids` are the remembered ids after the next refresh, `marked` the
// rows then shown selected.
void TestListView::press_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QString>("ids");
    QTest::addColumn<QString>("marked");
    const int dark = CListView::MODE_DARK_LIST;
    const int light = CListView::MODE_LIGHT_LIST;
    QTest::newRow("click") << dark << "c1" << "n1" << "n1";
    QTest::newRow("click another") << dark << "c1 c3" << "n3" << "n3";
    // The dark list is single-selection: Ctrl-clicking the selected row clears it, and the refresh
    // does not bring it back.
    QTest::newRow("ctrl deselects for good") << dark << "c1 C1" << "" << "";
    QTest::newRow("ctrl adds") << light << "c1 C3" << "n1,n3" << "n1,n3";
    QTest::newRow("ctrl removes") << light << "c1 C3 C1" << "n3" << "n3";
    // After c1 and a scroll to 3 the rows show n3..n6, so s2 Shift-clicks n5; the range n1..n5 is
    // remembered by id, while only n3..n5 are on screen to be marked.
    QTest::newRow("shift over hidden nodes") << light << "c1 v3 s2" << "n1,n2,n3,n4,n5" << "n3,n4,n5";
    // At v4 the rows show n4..n7, so c3 picks n7; back at the top s1 picks n1, the id range n1..n7
    // is remembered, and rows n0..n3 mark only n1..n3.
    QTest::newRow("shift upwards") << light << "v4 c3 v0 s1" << "n1,n2,n3,n4,n5,n6,n7" << "n1,n2,n3";
    // No remembered anchor: the id range adds nothing; the list widget's own
    // range from its current row is merged.
    QTest::newRow("shift without anchor") << light << "s2" << "n2,n0,n1" << "n0,n1,n2";
    // A plain click after a Shift range replaces the whole range with the one clicked id.
    QTest::newRow("click clears a range") << light << "c0 s2 c3" << "n3" << "n3";
    // Ids remembered before scrolling are marked again once their rows come back on screen.
    QTest::newRow("selection survives scrolling") << light << "c0 C2 v5 v0" << "n0,n2" << "n0,n2";
}

void TestListView::press() {
    QFETCH(int, mode);
    QFETCH(QString, actions);
    QFETCH(QString, ids);
    QFETCH(QString, marked);
    Nodes data(10);
    View v(4, mode);
    v.view.SetData(data.list, true);
    QSignalSpy picked(&v.view, &CListView::itemSelected);

    QString lastPressed;
    for (const QString& action : actions.split(QLatin1Char(' '))) {
        const int arg = action.mid(1).toInt();
        switch (action.at(0).toLatin1()) {
        // A scroll clicks nothing, so continue skips the recording of the last pressed id.
        case 'v': v.view.ScrollBar()->setValue(arg); continue;
        case 'c': ClickRow(v.view, arg); break;
        case 'C': ClickRow(v.view, arg, Qt::ControlModifier); break;
        case 's': ClickRow(v.view, arg, Qt::ShiftModifier); break;
        default: QFAIL("bad action");
        }
        // The id is read after the click at the clicked row index, so it depends on the current
        // scroll value.
        lastPressed = RowIds(v.view).at(arg);
    }
    QVERIFY(!picked.isEmpty());
    // The last itemSelected signal carries the id of the last clicked row as its first argument.
    QCOMPARE(picked.last().at(0).toString(), lastPressed);

    v.view.Resize();   // a refresh: merges and re-marks
    QStringList got;
    v.view.GetSelectItems(got);
    QCOMPARE(got, Ids(ids));
    QCOMPARE(MarkedIds(v.view), Ids(marked));
}

// Keys: "D"/"U" Down/Up, "sD"/"sU" with Shift, pressed on the list widget.
void TestListView::keys_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("ids");
    QTest::addColumn<int>("value");
    const int dark = CListView::MODE_DARK_LIST;
    const int light = CListView::MODE_LIGHT_LIST;
    // With nothing selected, Down starts at n0 and Up at the last node n9, which scrolls to the
    // maximum 10 - 4 = 6.
    QTest::newRow("down from nothing") << dark << "" << "D" << "n0" << 0;
    QTest::newRow("up from nothing") << dark << "" << "U" << "n9" << 6;
    QTest::newRow("down on screen") << dark << "n1" << "D" << "n2" << 0;
    // n3 is the last of rows n0..n3, so Down to n4 scrolls until n4 is the first row, value 4.
    QTest::newRow("down off screen") << dark << "n3" << "D" << "n4" << 4;
    QTest::newRow("down wraps") << dark << "n9" << "D" << "n0" << 0;
    QTest::newRow("up wraps") << dark << "n0" << "U" << "n9" << 6;
    // Each Shift+Up adds a row to the id list, the starting id first; the range ends on n3 as the
    // first row, value 3.
    QTest::newRow("shift grows") << light << "n5" << "sU sU" << "n5,n4,n3" << 3;
    // Shift+Down after growing upwards drops the last added id instead of adding one; n4 is on
    // screen, so the value stays 3.
    QTest::newRow("shift shrinks") << light << "n5" << "sU sU sD" << "n5,n4" << 3;
    // A plain Down after a Shift range leaves only the next row, n4, selected.
    QTest::newRow("plain key ends a range") << light << "n5" << "sU sU D" << "n4" << 3;
}

void TestListView::keys() {
    QFETCH(int, mode);
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QString, ids);
    QFETCH(int, value);
    Nodes data(10);
    View v(4, mode);
    v.view.SetData(data.list, true);
    // An empty start id selects nothing, which the "from nothing" rows rely on.
    v.view.SelecItem(start);
    v.view.ListWidget()->setFocus();

    for (const QString& key : keys.split(QLatin1Char(' '))) {
        const Qt::KeyboardModifiers mods = key.startsWith(QLatin1Char('s')) ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::keyClick(v.view.ListWidget(), key.endsWith(QLatin1Char('D')) ? Qt::Key_Down : Qt::Key_Up, mods);
    }
    // Ids come back in selection order, not node order, e.g. "n5,n4,n3" after two Shift+Up from
    // n5.
    QCOMPARE(v.view.SelectedIds(), Ids(ids));
    QCOMPARE(v.view.ScrollBar()->value(), value);
    // The target row is on screen and shown selected.
    QVERIFY(v.view.GetItem(Ids(ids).last()));
    QVERIFY(v.view.GetItem(Ids(ids).last())->IsSelected());
}

void TestListView::locate() {
    Nodes data(10);
    View v(4);
    v.view.SetData(data.list, true);
    v.view.ScrollBar()->setValue(3);
    // The qualified name calls CListView's own LocationOpenId rather than any override in
    // CPlayListView; at value 3 the rows show n3..n6, so n4 is already visible.
    v.view.CListView::LocationOpenId(QStringLiteral("n4"));   // on screen: no move
    QCOMPARE(v.view.ScrollBar()->value(), 3);
    v.view.CListView::LocationOpenId(QStringLiteral("n8"));
    QCOMPARE(v.view.ScrollBar()->value(), 6);   // index 8, clamped
    v.view.CListView::LocationOpenId(QStringLiteral("nope"));
    QCOMPARE(v.view.ScrollBar()->value(), 0);   // unknown: the top
    v.view.CListView::LocationOpenId(QString());
    // An empty id also goes to the top.
    QCOMPARE(v.view.ScrollBar()->value(), 0);
    // GetItemData finds the node pointer handed to SetData by id, and null for an unknown id.
    QCOMPARE(v.view.GetItemData(QStringLiteral("n7")), data.list.at(7));
    QCOMPARE(v.view.GetItemData(QStringLiteral("nope")), nullptr);
}

// Modes are given as plain ints 0 to 3; styleStart is only a prefix of the style sheet, checked
// with startsWith.
void TestListView::modes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("viewMode");
    QTest::addColumn<int>("selection");
    QTest::addColumn<QString>("styleStart");
    QTest::newRow("dark list") << 0 << int(QListView::ListMode) << int(QAbstractItemView::SingleSelection)
                               << "QListWidget::Item{border-radius:2px;";
    QTest::newRow("icon grid") << 1 << int(QListView::IconMode) << int(QAbstractItemView::ExtendedSelection)
                               << "QListWidget::Item{border-radius:4px;";
    QTest::newRow("light list") << 2 << int(QListView::ListMode) << int(QAbstractItemView::ExtendedSelection)
                                << "QListWidget::Item{border-bottom:1px";
    QTest::newRow("light single") << 3 << int(QListView::ListMode) << int(QAbstractItemView::SingleSelection)
                                  << "QListWidget::Item{border-bottom:1px solid #f0f0f0;}";
}

void TestListView::modes() {
    QFETCH(int, mode);
    QFETCH(int, viewMode);
    QFETCH(int, selection);
    QFETCH(QString, styleStart);
    Nodes data(40);
    View v(4, mode);
    v.view.SetData(data.list, true);
    QListWidget* list = v.view.ListWidget();
    QCOMPARE(int(list->viewMode()), viewMode);
    QCOMPARE(int(list->selectionMode()), selection);
    QVERIFY(list->styleSheet().startsWith(styleStart));
    QCOMPARE(v.view.ScrollBar()->orientation(), Qt::Vertical);
    if (mode == CListView::MODE_ICON_GRID) {
        // 188 px wide, 120 high: 6 columns of 30, 4 rows; the value counts rows.
        QCOMPARE(v.view.VisibleItems().size(), 24);
        // 40 nodes in 6 columns need 7 grid rows, of which 4 fit, so the maximum is 3.
        QCOMPARE(v.view.ScrollBar()->maximum(), 7 - 4);
        v.view.ScrollBar()->setValue(1);
        // One step of the value moves a whole grid row, so value 1 starts at the seventh node, n6.
        QCOMPARE(RowIds(v.view).first(), QStringLiteral("n6"));
    }

    // An unknown mode keeps the look but rebuilds the rows from the top,
    // here at a new row height of 40 px: as many rows as fit 120 px, each
    // of the new size, and the list widget holds exactly those.
    v.view.ScrollBar()->setValue(2);
    // Mode 7 with rows 40 px high: 120 px fit 3 rows, or 3 grid rows of 6 in icon mode, as counted
    // below.
    v.view.SwithMode(7, kRow, 40);
    QCOMPARE(int(list->viewMode()), viewMode);
    QCOMPARE(int(list->selectionMode()), selection);
    QCOMPARE(v.view.Mode(), 7);
    // The switch resets the value set to 2 just before.
    QCOMPARE(v.view.ScrollBar()->value(), 0);
    const int rows = mode == CListView::MODE_ICON_GRID ? 6 * 3 : 3;
    QCOMPARE(v.view.VisibleItems().size(), rows);
    QCOMPARE(list->count(), rows);
    QStringList top;
    for (int i = 0; i < rows; ++i) {
        top << data.list.at(i)->GetId();
        QListWidgetItem* item = v.view.VisibleItems().at(i)->GetWidgetItem();
        // Each bound row sits at its own index in the list widget, so the rows are in node order
        // with no leftovers.
        QCOMPARE(list->row(item), i);
        QCOMPARE(item->sizeHint(), QSize(kRow, 40));
    }
    QCOMPARE(RowIds(v.view), top);
}

void TestListView::findKey() {
    Nodes data(3);
    // The names make "ab" match n0 and n2 regardless of case ("Abc", "cab") but not n1.
    data.list.at(0)->SetName(QStringLiteral("Abc"));
    data.list.at(1)->SetName(QStringLiteral("x"));
    data.list.at(2)->SetName(QStringLiteral("cab"));
    View v(4, CListView::MODE_LIGHT_LIST);
    v.view.SetData(data.list, true);
    QString infor;
    const char* const expected[][2] = {{"1/2", "n0"}, {"2/2", "n2"}, {"1/2", "n0"}};
    for (const auto& step : expected) {
        // Direction 1 steps forward through the two hits and wraps: 1/2 on n0, 2/2 on n2, then 1/2
        // on n0 again; infor receives the position text and the hit is marked.
        v.view.FindKey(QStringLiteral("ab"), 1, infor);
        QCOMPARE(infor, QString::fromLatin1(step[0]));
        QCOMPARE(MarkedIds(v.view), QStringList{QString::fromLatin1(step[1])});
    }
    // Backwards from a fresh key: the last hit first.
    v.view.FindKey(QStringLiteral("AB"), 2, infor);
    QCOMPARE(infor, QStringLiteral("2/2"));
    QCOMPARE(MarkedIds(v.view), QStringList{QStringLiteral("n2")});
    // The same key again in direction 2 steps back to the first hit.
    v.view.FindKey(QStringLiteral("AB"), 2, infor);
    QCOMPARE(infor, QStringLiteral("1/2"));
    // A key with no hits returns 0 and leaves the found total at 0.
    QCOMPARE(v.view.FindKey(QStringLiteral("zz"), 1, infor), 0);
    QCOMPARE(v.view.GetTotalFound(), 0);
}

QTEST_MAIN(TestListView)
#include "tst_listview.moc"
