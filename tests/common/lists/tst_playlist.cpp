// The play list over the data center's current folder: its copy of the
// folder, selecting the playing file (scrolling only a list that scrolls),
// names elided with the full name as tooltip, and refills from the top.
#include "datacenter.h"
#include "dirnode.h"
#include "listfixture.h"
#include "playitem.h"
#include "playlistview.h"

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
}   // namespace

class TestPlayList : public QObject {
    Q_OBJECT

private slots:
    void selectPlaying_data();
    void selectPlaying();
    void names();
    void refill();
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

QTEST_MAIN(TestPlayList)
#include "tst_playlist.moc"
