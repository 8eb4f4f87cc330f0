// The play list over the data center's current folder: its copy of the
// folder, selecting the playing file (scrolling only a list that scrolls),
// names elided with the full name as tooltip, and refills from the top
// (further pages of the folder taken into the copy).
#include "datacenter.h"
#include "dirnode.h"
#include "labelthumb.h"
#include "listfixture.h"
#include "mainwindow.h"
#include "playitem.h"
#include "playlistview.h"
#include "textlabel.h"
#include "widgetevents.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTextDocument>

using namespace ListFixture;

namespace {
// Makes a folder of `n` files "f0".."f<n-1>" the data center's current one.
void SetFolder(int n, const QString& prefix = QStringLiteral("f"), const QString& longName = QString()) {
    CDirNode dir;
    dir.SetId(QStringLiteral("dir"));
    for (int i = 0; i < n; ++i) {
        CFileNode file;
        file.SetId(prefix + QString::number(i));
        file.SetName(i == 0 && !longName.isEmpty() ? longName : prefix + QString::number(i) + QStringLiteral(".mkv"));
        dir.AppendChild(&file);
    }
    dir.SetTotal(n);
    DataCenter::getInstance()->SetDir(dir);
}

// A shown play list whose list widget is 200 x 300 (rows of 30).
struct PlayList {
    PlayList() : view(nullptr, 30, 30) {
        view.resize(212, 302);
        view.show();
        view.Resize();
    }
    CPlayListView view;
};

QLabel* NameOf(const CPlayListView& view, int row) {
    return static_cast<CPlayItem*>(view.VisibleItems().at(row))->NameLabel();
}

QString CaptionOf(const CPlayListView& view, int row) {
    return static_cast<CPlayItem*>(view.VisibleItems().at(row))->IndexCell()->Title();
}

// A double-click as the window system delivers it: press, release, double
// click, release.
void DoubleClick(QWidget* widget, const QPoint& pos) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
}

// A program's list widget that hands the keys to the main window.
class KeyList : public QListWidget {
protected:
    void keyPressEvent(QKeyEvent* event) override {
        IMainWindow* wnd = getMainWindow();
        if (!wnd)
            return;
        if (event->key() == Qt::Key_Up)
            wnd->HandleUp();
        else if (event->key() == Qt::Key_Down)
            wnd->HandleDown();
        else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            wnd->PlayItem();
    }
};

struct KeyWindow : IMainWindow {
    void HandleUp() override { keys << QStringLiteral("up"); }
    void HandleDown() override { keys << QStringLiteral("down"); }
    void PlayItem() override { keys << QStringLiteral("play"); }
    QStringList keys;
};

// A shown music list whose list widget is 400 x 300 (rows of 30).
struct MusicList {
    MusicList() : view(nullptr, 30, 30, CPlayListView::Options::Music(new KeyList)) {
        view.resize(412, 302);
        view.show();
        view.Resize();
    }
    CPlayListView view;
};
}   // namespace

class TestPlayList : public QObject {
    Q_OBJECT

private slots:
    void selectPlaying_data();
    void selectPlaying();
    void names();
    void refill();
    void musicRows();
    void musicChoosing();
    void musicKeys();
};

void TestPlayList::selectPlaying_data() {
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("firstValue");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("secondValue");
    QTest::newRow("scrolls to an entry off screen") << 100 << 10 << "f50" << 50 << "f52" << 50;
    QTest::newRow("unknown id goes to the top") << 100 << 10 << "f50" << 50 << "nope" << 0;
    QTest::newRow("short list never scrolls") << 5 << 5 << "f4" << 0 << "f2" << 0;
}

void TestPlayList::selectPlaying() {
    QFETCH(int, files);
    QFETCH(int, rows);
    QFETCH(QString, first);
    QFETCH(int, firstValue);
    QFETCH(QString, second);
    QFETCH(int, secondValue);
    SetFolder(files);
    PlayList p;
    p.view.GetListData(QString());
    QCOMPARE(p.view.VisibleItems().size(), rows);
    QCOMPARE(p.view.ScrollBar()->isHidden(), files <= rows);
    if (files > rows)
        QCOMPARE(p.view.ScrollBar()->maximum(), files - rows);

    p.view.SelecItem(first);
    QCOMPARE(p.view.ScrollBar()->value(), firstValue);
    QCOMPARE(MarkedIds(p.view), QStringList{first});
    if (files > rows)
        QCOMPARE(RowIds(p.view).first(), first);

    p.view.SelecItem(second);
    QCOMPARE(p.view.ScrollBar()->value(), secondValue);
    if (second == QLatin1String("nope"))
        QVERIFY(p.view.SelectedIds().startsWith(QStringLiteral("nope")));
    else
        QCOMPARE(MarkedIds(p.view), QStringList{second});
}

void TestPlayList::names() {
    const QString longName = QStringLiteral("很长的文件名").repeated(12) + QStringLiteral(".mkv");
    SetFolder(3, QStringLiteral("f"), longName);
    PlayList p;
    p.view.GetListData(QString());
    QLabel* label = NameOf(p.view, 0);
    QCOMPARE(label->width(), 190);
    QCOMPARE(label->toolTip(), longName);
    QVERIFY(label->text().contains(QChar(0x2026)));   // elided in the middle
    QVERIFY(label->text().startsWith(QStringLiteral("很长")));
    QVERIFY(label->text().endsWith(QStringLiteral(".mkv")));
    QCOMPARE(NameOf(p.view, 1)->text(), QStringLiteral("f1.mkv"));

    // A name that looks like markup is shown as it is.
    const QString markup = QStringLiteral("<b>bold</b>.mkv");
    SetFolder(2, QStringLiteral("g"), markup);
    p.view.GetListData(QString());
    label = NameOf(p.view, 0);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), markup);
    QTextDocument tip;
    tip.setHtml(label->toolTip());
    QCOMPARE(tip.toPlainText(), markup);
}

void TestPlayList::refill() {
    SetFolder(100);
    PlayList p;
    p.view.GetListData(QString());
    QSignalSpy picked(&p.view, &CListView::itemSelected);
    p.view.ScrollBar()->setValue(40);
    ClickRow(p.view, 2);
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked.at(0).at(0).toString(), QStringLiteral("f42"));

    // A further page from the host: the list grows by its entries and keeps
    // the earlier ones; an entry removed from the folder leaves the list.
    CDirNode page;
    for (int i = 100; i < 110; ++i) {
        CFileNode file;
        file.SetId(QStringLiteral("f%1").arg(i));
        file.SetName(QStringLiteral("f%1.mkv").arg(i));
        page.AppendChild(&file);
    }
    QCOMPARE(DataCenter::getInstance()->TakeHostPage(QStringLiteral("dir"), false, page), 10);
    p.view.GetListData(QString());
    QCOMPARE(p.view.ScrollBar()->maximum(), 100);
    QVERIFY(p.view.GetItemData(QStringLiteral("f0")));
    QVERIFY(p.view.GetItemData(QStringLiteral("f109")));
    p.view.ScrollBar()->setValue(100);
    QCOMPARE(RowIds(p.view).last(), QStringLiteral("f109"));
    QVERIFY(DataCenter::getInstance()->RemoveDirChildById(QStringLiteral("f5")));
    p.view.GetListData(QString());
    QCOMPARE(p.view.ScrollBar()->maximum(), 99);
    QCOMPARE(p.view.GetItemData(QStringLiteral("f5")), nullptr);

    // A new folder: back to the top, the old copy gone, the rows on the new one.
    SetFolder(30, QStringLiteral("h"));
    p.view.GetListData(QString());
    QCOMPARE(p.view.ScrollBar()->value(), 0);
    QCOMPARE(RowIds(p.view).first(), QStringLiteral("h0"));
    QCOMPARE(p.view.ScrollBar()->maximum(), 20);
    QVERIFY(!p.view.SelectedIds().contains(QStringLiteral("f42")));
    QVERIFY(p.view.GetItemData(QStringLiteral("h29")));
    QCOMPARE(p.view.GetItemData(QStringLiteral("f42")), nullptr);

    // An empty folder: no rows, no bar.
    SetFolder(0);
    p.view.GetListData(QString());
    QVERIFY(p.view.VisibleItems().isEmpty());
    QVERIFY(p.view.ScrollBar()->isHidden());
}

// The numbered light list: places in the folder, the playing mark, the
// current entry scrolled to the top when it is off screen.
void TestPlayList::musicRows() {
    SetFolder(100);
    DataCenter::getInstance()->SetCurrentId(QStringLiteral("f3"));
    MusicList m;
    QCOMPARE(m.view.Mode(), int(CListView::MODE_LIGHT_SINGLE));
    QCOMPARE(m.view.ListWidget()->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(m.view.ListWidget()->styleSheet().contains(QLatin1String("background-color:#f8f9fd")));
    QVERIFY(dynamic_cast<KeyList*>(m.view.ListWidget()));

    m.view.GetListData(QStringLiteral("f3"));   // on screen: no scroll
    QCOMPARE(m.view.ScrollBar()->value(), 0);
    QCOMPARE(CaptionOf(m.view, 0), QStringLiteral("01"));
    QCOMPARE(CaptionOf(m.view, 3), QString());   // the playing mark instead
    QCOMPARE(CaptionOf(m.view, 9), QStringLiteral("10"));

    // Names: the list width less 200, elided in the middle, plain, no tooltip.
    QLabel* name = NameOf(m.view, 1);
    QVERIFY(qobject_cast<CTextLabel*>(name));
    QCOMPARE(name->width(), 400 - 200);
    QCOMPARE(name->text(), QStringLiteral("f1.mkv"));
    QCOMPARE(name->textFormat(), Qt::PlainText);
    QVERIFY(name->toolTip().isEmpty());

    m.view.GetListData(QStringLiteral("f50"));   // off screen: it becomes the first row
    QCOMPARE(m.view.ScrollBar()->value(), 50);
    QCOMPARE(RowIds(m.view).first(), QStringLiteral("f50"));
    QCOMPARE(CaptionOf(m.view, 1), QStringLiteral("52"));

    // A long name shows its start and end; markup stays text.
    const QString longName = QStringLiteral("<b>很长的歌曲名</b>").repeated(10) + QStringLiteral(".mp3");
    SetFolder(3, QStringLiteral("s"), longName);
    m.view.GetListData(QStringLiteral("s9"));   // unknown id: the top
    QCOMPARE(m.view.ScrollBar()->value(), 0);
    name = NameOf(m.view, 0);
    QVERIFY(name->text().contains(QChar(0x2026)));
    QVERIFY(name->text().startsWith(QStringLiteral("<b>")));
    QVERIFY(name->text().endsWith(QStringLiteral(".mp3")));
    QVERIFY(QFontMetrics(name->font()).horizontalAdvance(name->text()) <= 200 - 5);
    QCOMPARE(CaptionOf(m.view, 2), QStringLiteral("03"));
}

// A click on a name's text plays and selects its song; a click beside the
// text only selects the row; a double-click on a row plays it.
void TestPlayList::musicChoosing() {
    SetFolder(20);
    DataCenter* dc = DataCenter::getInstance();
    dc->SetCurrentId(QStringLiteral("f0"));
    MusicList m;
    m.view.GetListData(QStringLiteral("f0"));
    Settle();

    QLabel* name = NameOf(m.view, 2);
    const QPoint onText(5, name->height() / 2);
    widgetevents::Move(name, onText, Qt::NoButton);
    QCOMPARE(name->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(name, Qt::LeftButton, {}, onText);
    QTRY_COMPARE(dc->GetCurrentId(), QStringLiteral("f2"));
    QCOMPARE(MarkedIds(m.view), QStringList{QStringLiteral("f2")});
    QCOMPARE(CaptionOf(m.view, 2), QString());
    QCOMPARE(CaptionOf(m.view, 0), QStringLiteral("01"));

    name = NameOf(m.view, 4);
    const QPoint beside(name->width() - 5, name->height() / 2);
    widgetevents::Move(name, beside, Qt::NoButton);
    QCOMPARE(name->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(name, Qt::LeftButton, {}, beside);
    QCoreApplication::processEvents();
    QCOMPARE(dc->GetCurrentId(), QStringLiteral("f2"));
    QCOMPARE(MarkedIds(m.view), QStringList{QStringLiteral("f4")});

    QListWidgetItem* item = m.view.VisibleItems().at(6)->GetWidgetItem();
    const QPoint row = m.view.ListWidget()->visualItemRect(item).center();
    DoubleClick(m.view.ListWidget()->viewport(), row);
    QCOMPARE(dc->GetCurrentId(), QStringLiteral("f6"));
    QCOMPARE(CaptionOf(m.view, 6), QString());

    // The video list's clicks only report the row.
    PlayList p;
    p.view.GetListData(QString());
    ClickRow(p.view, 1);
    DoubleClick(p.view.ListWidget()->viewport(),
                p.view.ListWidget()->visualItemRect(p.view.VisibleItems().at(1)->GetWidgetItem()).center());
    QCOMPARE(dc->GetCurrentId(), QStringLiteral("f6"));
}

// The program's list widget takes Up, Down and Enter itself.
void TestPlayList::musicKeys() {
    KeyWindow wnd;
    g_mainWnd = &wnd;
    SetFolder(20);
    MusicList m;
    m.view.GetListData(QString());
    m.view.SelecItem(QStringLiteral("f5"));
    QTest::keyClick(m.view.ListWidget(), Qt::Key_Down);
    QTest::keyClick(m.view.ListWidget(), Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(m.view.ListWidget(), Qt::Key_Return);
    QTest::keyClick(m.view.ListWidget(), Qt::Key_PageDown);
    QCOMPARE(wnd.keys, (QStringList{QStringLiteral("down"), QStringLiteral("up"), QStringLiteral("play")}));
    QCOMPARE(m.view.SelectedIds(), QStringList{QStringLiteral("f5")});
    QCOMPARE(m.view.ScrollBar()->value(), 0);
    g_mainWnd = nullptr;

    // The window's Down moves the selection, wrapping at the end.
    m.view.GoNextRow(false);
    QCOMPARE(m.view.SelectedIds(), QStringList{QStringLiteral("f6")});
    m.view.SelecItem(QStringLiteral("f19"));
    m.view.GoNextRow(false);
    QCOMPARE(m.view.SelectedIds(), QStringList{QStringLiteral("f0")});
}

QTEST_MAIN(TestPlayList)
#include "tst_playlist.moc"
