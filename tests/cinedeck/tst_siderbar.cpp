// The side play-list panel over the data center's current folder: its look
// collapsed and expanded, the arrow's place, keyboard moves and the play of
// the selected entry, a press on a row, the playing file selected at every
// layout, and nothing done while the list is hidden.
#include "common/listfixture.h"
#include "common/widgetevents.h"
#include "datacenter.h"
#include "dirnode.h"
#include "labelbutton.h"
#include "playlistview.h"
#include "siderbar.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>

using namespace ListFixture;

namespace {
// Makes a folder of `n` files "f0".."f<n-1>" the data center's current one.
void SetFolder(int n) {
    CDirNode dir;
    dir.SetId(QStringLiteral("dir"));
    for (int i = 0; i < n; ++i) {
        CFileNode file;
        file.SetId(QStringLiteral("f%1").arg(i));
        file.SetName(QStringLiteral("f%1.mkv").arg(i));
        dir.AppendChild(&file);
    }
    dir.SetTotal(n);
    DataCenter::getInstance()->SetDir(dir);
}

QImage Image(const QString& path) {
    return QPixmap(path).toImage();
}

QImage Shown(const CLabelButton* button) {
    return button->pixmap(Qt::ReturnByValue).toImage();
}

// A panel on a shown parent, as the window places it: 239 wide (a list of
// 229 x 302, room for 10 rows), loaded from the current folder.
struct Panel {
    explicit Panel(bool expand, int height = 302) {
        top.resize(400, 600);
        bar = new CSiderBar(&top);
        bar->onNewData(QString());
        bar->SetExpand(expand);
        bar->setGeometry(0, 0, 239, height);
        top.show();
        exposed = QTest::qWaitForWindowExposed(&top);
        bar->Resize();
        Settle();
    }
    CPlayListView* list() const { return bar->PlayList(); }
    QWidget top;
    CSiderBar* bar = nullptr;
    bool exposed = false;
};

QString Current() {
    return DataCenter::getInstance()->GetCurrentId();
}
}   // namespace

class TestSiderBar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void construction();
    void looks_data();
    void looks();
    void arrowPlace_data();
    void arrowPlace();
    void arrowAsksForToggle();
    void keys_data();
    void keys();
    void pressOnRowPlays();
    void layoutSelectsCurrent();
    void reselectScrolls_data();
    void reselectScrolls();
    void hiddenListDoesNothing_data();
    void hiddenListDoesNothing();
    void playWithoutSelection();
};

void TestSiderBar::initTestCase() {
    Q_INIT_RESOURCE(kestu_images);
    // The two looks must be told apart by their images.
    QVERIFY(!Image(QStringLiteral(":/img/left.png")).isNull());
    QVERIFY(Image(QStringLiteral(":/img/left.png")) != Image(QStringLiteral(":/img/right.png")));
}

void TestSiderBar::init() {
    DataCenter::getInstance()->SetCurrentId(QString());
    SetFolder(5);
}

void TestSiderBar::construction() {
    CSiderBar bar(nullptr);
    QCOMPARE(bar.objectName(), QStringLiteral("CSiderBar"));
    QCOMPARE(bar.size(), QSize(235, 523));
    QCOMPARE(bar.styleSheet(), QStringLiteral("background-color: #000000;\ncolor:#ffffff;"));
    QCOMPARE(bar.windowTitle(), QStringLiteral("Form"));
    QVERIFY(!bar.IsExpand());
    QVERIFY(bar.PlayList()->VisibleItems().isEmpty());   // empty until the first onNewData
    QCOMPARE(bar.ExpandButton()->size(), QSize(10, 10));
}

void TestSiderBar::looks_data() {
    QTest::addColumn<bool>("expand");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("collapsed") << false << ":/img/left.png" << "展开播放列表";
    QTest::newRow("expanded") << true << ":/img/right.png" << "收起播放列表";
}

// Each state's arrow and tooltip; the list shows right of the arrow strip
// only while expanded. The look follows SetExpand both ways.
void TestSiderBar::looks() {
    QFETCH(bool, expand);
    QFETCH(QString, image);
    QFETCH(QString, tooltip);
    Panel p(false);
    QVERIFY(p.exposed);
    if (expand) {
        p.bar->SetExpand(true);
        p.bar->Resize();
    }
    QCOMPARE(p.bar->IsExpand(), expand);
    QCOMPARE(Shown(p.bar->ExpandButton()), Image(image));
    QCOMPARE(p.list()->isVisible(), expand);
    if (expand) {
        QCOMPARE(p.list()->geometry(), QRect(10, 0, 229, 302));
        QCOMPARE(p.list()->VisibleItems().size(), 5);
    }
    widgetevents::Enter(p.bar->ExpandButton());
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), tooltip);
    widgetevents::Leave(p.bar->ExpandButton());
    QTRY_VERIFY(!QToolTip::isVisible());

    p.bar->SetExpand(!expand);
    p.bar->Resize();
    QCOMPARE(p.list()->isVisible(), !expand);
    QCOMPARE(Shown(p.bar->ExpandButton()),
             Image(expand ? QStringLiteral(":/img/left.png") : QStringLiteral(":/img/right.png")));
}

void TestSiderBar::arrowPlace_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("top");
    QTest::newRow("500") << 500 << 245;
    QTest::newRow("501") << 501 << 245;
    QTest::newRow("11") << 11 << 0;
    QTest::newRow("10") << 10 << 0;
    QTest::newRow("9") << 9 << 0;   // (9 - 10) / 2 truncates towards zero
}

// The arrow sits on the left edge, vertically centred, in both states.
void TestSiderBar::arrowPlace() {
    QFETCH(int, height);
    QFETCH(int, top);
    QCOMPARE(CSiderBar::ButtonTop(height), top);
    for (bool expand : {false, true}) {
        Panel p(expand, height);
        QVERIFY(p.exposed);
        QCOMPARE(p.bar->ExpandButton()->geometry(), QRect(0, top, 10, 10));
    }
}

// A click on the arrow only asks the window to toggle; the panel keeps
// its state. A press on the strip beside the arrow asks nothing.
void TestSiderBar::arrowAsksForToggle() {
    Panel p(false);
    QVERIFY(p.exposed);
    QSignalSpy spy(p.bar, SIGNAL(clickAlbum()));
    QTest::mouseClick(p.bar, Qt::LeftButton, Qt::NoModifier, QPoint(5, 20));
    QCOMPARE(spy.count(), 0);
    QTest::mouseClick(p.bar->ExpandButton(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(spy.count(), 1);
    QVERIFY(!p.bar->IsExpand());
}

void TestSiderBar::keys_data() {
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("moves");   // d = Down, u = Up
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("scroll");
    QTest::newRow("down") << 5 << "f1" << "d" << "f2" << 0;
    QTest::newRow("down twice") << 5 << "f1" << "dd" << "f3" << 0;
    QTest::newRow("up") << 5 << "f2" << "u" << "f1" << 0;
    QTest::newRow("down on the last wraps") << 5 << "f4" << "d" << "f0" << 0;
    QTest::newRow("up on the first wraps") << 5 << "f0" << "u" << "f4" << 0;
    QTest::newRow("nothing playing: down takes the first") << 5 << "" << "d" << "f0" << 0;
    QTest::newRow("nothing playing: up takes the last") << 5 << "" << "u" << "f4" << 0;
    QTest::newRow("off screen goes to the top") << 100 << "f9" << "d" << "f10" << 10;
    QTest::newRow("wrap in a long list") << 100 << "f99" << "d" << "f0" << 0;
}

// Each move changes only the selection; playing it makes it current.
void TestSiderBar::keys() {
    QFETCH(int, files);
    QFETCH(QString, current);
    QFETCH(QString, moves);
    QFETCH(QString, selected);
    QFETCH(int, scroll);
    SetFolder(files);
    DataCenter::getInstance()->SetCurrentId(current);
    Panel p(true);
    QVERIFY(p.exposed);
    QCOMPARE(p.list()->SelectedIds(), current.isEmpty() ? QStringList() : QStringList{current});
    for (QChar move : moves) {
        if (move == QLatin1Char('d'))
            p.bar->HandleDown();
        else
            p.bar->HandleUp();
    }
    QCOMPARE(p.list()->SelectedIds(), QStringList{selected});
    QCOMPARE(MarkedIds(*p.list()), QStringList{selected});
    QCOMPARE(p.list()->ScrollBar()->value(), scroll);
    QCOMPARE(Current(), current);
    p.bar->PlaySelectItem();
    QCOMPARE(Current(), selected);
}

// A press on a row makes that file current at once, without a key.
void TestSiderBar::pressOnRowPlays() {
    DataCenter::getInstance()->SetCurrentId(QStringLiteral("f0"));
    Panel p(true);
    QVERIFY(p.exposed);
    ClickRow(*p.list(), 3);
    QCOMPARE(Current(), QStringLiteral("f3"));
    QCOMPARE(MarkedIds(*p.list()), QStringList{QStringLiteral("f3")});
}

// Every layout of the expanded panel selects the playing file and brings
// it into view, also after the user moved the selection elsewhere.
void TestSiderBar::layoutSelectsCurrent() {
    SetFolder(100);
    DataCenter::getInstance()->SetCurrentId(QStringLiteral("f50"));
    Panel p(true);
    QVERIFY(p.exposed);
    QCOMPARE(p.list()->SelectedIds(), QStringList{QStringLiteral("f50")});
    QCOMPARE(p.list()->ScrollBar()->value(), 50);
    QCOMPARE(RowIds(*p.list()).first(), QStringLiteral("f50"));

    p.bar->HandleDown();
    QCOMPARE(p.list()->SelectedIds(), QStringList{QStringLiteral("f51")});
    DataCenter::getInstance()->SetCurrentId(QStringLiteral("f3"));
    p.bar->resize(239, 452);   // the window grew: resizeEvent lays the panel out
    Settle();
    QCOMPARE(p.list()->geometry(), QRect(10, 0, 229, 452));
    QCOMPARE(p.list()->VisibleItems().size(), 15);
    QCOMPARE(p.list()->SelectedIds(), QStringList{QStringLiteral("f3")});
    QCOMPARE(p.list()->ScrollBar()->value(), 3);
    QCOMPARE(MarkedIds(*p.list()), QStringList{QStringLiteral("f3")});
    QCOMPARE(p.bar->ExpandButton()->geometry(), QRect(0, 221, 10, 10));
    p.bar->HandleDown();   // moves on from the playing file, not the old mark
    QCOMPARE(p.list()->SelectedIds(), QStringList{QStringLiteral("f4")});
}

void TestSiderBar::reselectScrolls_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("scroll");
    QTest::newRow("just above the first row") << "f49" << 49;
    QTest::newRow("far below") << "f80" << 80;
}

// The window selects the next file to play (a file off screen): only that
// file is marked, although the row marked before is still on screen after
// the scroll, and the release of a key plays it.
void TestSiderBar::reselectScrolls() {
    QFETCH(QString, id);
    QFETCH(int, scroll);
    SetFolder(100);
    DataCenter::getInstance()->SetCurrentId(QStringLiteral("f50"));
    Panel p(true);
    QVERIFY(p.exposed);
    QCOMPARE(MarkedIds(*p.list()), QStringList{QStringLiteral("f50")});
    p.bar->SelecItem(id);
    QCOMPARE(p.list()->ScrollBar()->value(), scroll);
    QCOMPARE(p.list()->SelectedIds(), QStringList{id});
    QCOMPARE(MarkedIds(*p.list()), QStringList{id});
    p.bar->PlaySelectItem();
    QCOMPARE(Current(), id);
}

void TestSiderBar::hiddenListDoesNothing_data() {
    QTest::addColumn<bool>("expand");
    QTest::addColumn<bool>("shown");
    QTest::newRow("collapsed") << false << true;
    QTest::newRow("expanded in a hidden window") << true << false;
}

// While the list cannot be seen, the keys neither move the selection nor
// play it.
void TestSiderBar::hiddenListDoesNothing() {
    QFETCH(bool, expand);
    QFETCH(bool, shown);
    DataCenter::getInstance()->SetCurrentId(QStringLiteral("f1"));
    Panel p(expand);
    QVERIFY(p.exposed);
    p.bar->SelecItem(QStringLiteral("f3"));
    if (!shown)
        p.top.hide();
    QVERIFY(!p.list()->isVisible());
    p.bar->HandleUp();
    p.bar->HandleDown();
    p.bar->HandleDown();
    QCOMPARE(p.list()->SelectedIds(), QStringList{QStringLiteral("f3")});
    p.bar->PlaySelectItem();
    QCOMPARE(Current(), QStringLiteral("f1"));
}

// Playing with nothing selected keeps the current file.
void TestSiderBar::playWithoutSelection() {
    Panel p(true);   // nothing playing: nothing selected
    QVERIFY(p.exposed);
    QVERIFY(p.list()->SelectedIds().isEmpty());
    DataCenter::getInstance()->SetCurrentId(QStringLiteral("f2"));
    p.bar->PlaySelectItem();
    QCOMPARE(Current(), QStringLiteral("f2"));
}

QTEST_MAIN(TestSiderBar)
#include "tst_siderbar.moc"
