// The song pane with five (and forty) songs, driven by real mouse and key
// events through a main window that hands its keys to the pane as the
// music window does: numbers and the playing mark, a click on a name, a
// click beside it, a double-click, Up/Down wrapping, Enter, the keys the
// list drops, a new list scrolled to the current song, the list widget's
// drag signals and its layout in the pane.
#include "../common/listfixture.h"
#include "../common/widgetevents.h"
#include "contentwnd.h"
#include "customlistwidget.h"
#include "datacenter.h"
#include "songfolder.h"
#include "dirnode.h"
#include "labelthumb.h"
#include "mainwindow.h"
#include "playitem.h"
#include "playlistview.h"
#include "textlabel.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using namespace ListFixture;

namespace {
// The music window's part in the list's keys: Up, Down and Enter go to the
// pane.
class Window : public QWidget, public IMainWindow {
public:
    CContentWnd* pane = nullptr;
    void HandleUp() override { pane->HandleUp(); }
    void HandleDown() override { pane->HandleDown(); }
    void PlayItem() override { pane->PlayItem(); }
};


void DoubleClick(QWidget* widget, const QPoint& pos) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
}
}   // namespace

class TestSongPane : public QObject {
    Q_OBJECT

    std::unique_ptr<Window> m_wnd;
    CContentWnd* m_pane = nullptr;

    CPlayListView* View() const { return m_pane->SongView(); }
    CPlayItem* Row(int i) const { return static_cast<CPlayItem*>(View()->VisibleItems().at(i)); }
    QPoint RowCentre(int i) const {
        return View()->ListWidget()->visualItemRect(Row(i)->GetWidgetItem()).center();
    }
    QString Current() const { return DataCenter::getInstance()->GetCurrentId(); }
    void Key(Qt::Key key) { QTest::keyClick(View()->ListWidget(), key); }

private slots:
    void initTestCase() {
        Q_INIT_RESOURCE(kestu_images_music);
        DataCenter::getInstance()->SetOptions(DataCenter::Options::Music());
    }

    void init() {
        SetSongFolder(5);
        DataCenter::getInstance()->SetCurrentId(QStringLiteral("2"));
        m_wnd = std::make_unique<Window>();
        m_wnd->resize(800, 600);
        m_pane = new CContentWnd(m_wnd.get());
        m_wnd->pane = m_pane;
        m_pane->setGeometry(10, 47, 780, 435);
        g_mainWnd = m_wnd.get();
        m_wnd->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_wnd.get()));
        m_pane->onNewData(QStringLiteral("2"));
        Settle();
    }

    void cleanup() {
        g_mainWnd = nullptr;
        m_wnd.reset();
    }

    void paneForm() {
        QCOMPARE(m_pane->objectName(), QStringLiteral("CContentWnd"));
        QCOMPARE(View()->geometry(), QRect(1, 20, 778, 395));
        QVERIFY(qobject_cast<CustomListWidget*>(View()->ListWidget()));
        QVERIFY(View()->ListWidget()->styleSheet().contains(
            QStringLiteral("QListWidget::Item:selected{background-color:#e8f0fc;}")));
        QCOMPARE(View()->ListWidget()->selectionMode(), QAbstractItemView::SingleSelection);
        // The tool strip stays hidden.
        QWidget* strip = m_pane->findChild<QWidget*>(QStringLiteral("control"));
        QVERIFY(strip && strip->isHidden());
        m_pane->resize(600, 300);
        QCOMPARE(View()->geometry(), QRect(1, 20, 598, 260));
    }

    // The playing song shows the playing image, the others their place.
    void numbersAndPlayingMark() {
        QCOMPARE(RowIds(*View()), (QStringList{"1", "2", "3", "4", "5"}));
        const QStringList captions{"01", "", "03", "04", "05"};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(Row(i)->IndexCell()->Title(), captions.at(i));
            QCOMPARE(Row(i)->IndexCell()->pixmap(Qt::ReturnByValue).isNull(), i != 1);
            QCOMPARE(Row(i)->NameLabel()->width(), View()->ListWidget()->width() - 200);
            QCOMPARE(Row(i)->NameLabel()->toolTip(), QString());
        }
        QCOMPARE(Row(1)->IndexCell()->pixmap(Qt::ReturnByValue).toImage(),
                 QPixmap(QStringLiteral(":/img/playing.png")).toImage());
        // A song the data center's folder no longer holds shows 00.
        SetSongFolder(3);
        DataCenter::getInstance()->SetCurrentId(QStringLiteral("1"));
        View()->RefreshData(false);
        QCOMPARE(Row(4)->IndexCell()->Title(), QStringLiteral("00"));
        QCOMPARE(Row(0)->IndexCell()->Title(), QString());
        QCOMPARE(Row(1)->IndexCell()->Title(), QStringLiteral("02"));
    }

    void longNameElidedInTheMiddle() {
        const QString name = QStringLiteral("<i>很长很长的歌名</i>").repeated(12) + QStringLiteral(".flac");
        SetSongFolder(5, name);
        m_pane->onNewData(QStringLiteral("2"));
        QLabel* label = Row(0)->NameLabel();
        QVERIFY(label->text().contains(QChar(0x2026)));
        QVERIFY(label->text().startsWith(QStringLiteral("<i>")));
        QVERIFY(label->text().endsWith(QStringLiteral(".flac")));
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    // Name click: plays and selects; beside the name: selects only;
    // double-click anywhere on the row: plays.
    void choosingSongs() {
        QLabel* name = Row(3)->NameLabel();
        const QPoint onText(4, name->height() / 2);
        widgetevents::Move(name, onText, Qt::NoButton);
        QTest::mouseClick(name, Qt::LeftButton, {}, onText);
        QTRY_COMPARE(Current(), QStringLiteral("4"));
        QCOMPARE(MarkedIds(*View()), QStringList{"4"});
        QCOMPARE(Row(3)->IndexCell()->Title(), QString());
        QCOMPARE(Row(1)->IndexCell()->Title(), QStringLiteral("02"));

        name = Row(0)->NameLabel();
        const QPoint beside(name->width() - 3, name->height() / 2);
        widgetevents::Move(name, beside, Qt::NoButton);
        QTest::mouseClick(name, Qt::LeftButton, {}, beside);
        QCoreApplication::processEvents();
        QCOMPARE(Current(), QStringLiteral("4"));
        QCOMPARE(MarkedIds(*View()), QStringList{"1"});

        DoubleClick(View()->ListWidget()->viewport(), RowCentre(4));
        QCOMPARE(Current(), QStringLiteral("5"));
        QCOMPARE(Row(4)->IndexCell()->Title(), QString());
    }

    // Keys through the main window: Up from the first wraps to the last,
    // Down from the last to the first; Enter plays the selected song.
    void keys() {
        Key(Qt::Key_Return);   // nothing selected: nothing plays
        QCOMPARE(Current(), QStringLiteral("2"));
        ClickRow(*View(), 0);
        Key(Qt::Key_Up);
        QCOMPARE(View()->SelectedIds(), QStringList{"5"});
        Key(Qt::Key_Down);
        QCOMPARE(View()->SelectedIds(), QStringList{"1"});
        Key(Qt::Key_Down);
        Key(Qt::Key_Down);
        QCOMPARE(View()->SelectedIds(), QStringList{"3"});
        QCOMPARE(Current(), QStringLiteral("2"));
        Key(Qt::Key_Enter);
        QCOMPARE(Current(), QStringLiteral("3"));
        Key(Qt::Key_Up);
        Key(Qt::Key_Return);
        QCOMPARE(Current(), QStringLiteral("2"));
    }

    void otherKeysDoNothing_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Home") << int(Qt::Key_Home);
        QTest::newRow("End") << int(Qt::Key_End);
        QTest::newRow("PageDown") << int(Qt::Key_PageDown);
        QTest::newRow("PageUp") << int(Qt::Key_PageUp);
        QTest::newRow("letter") << int(Qt::Key_G);
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void otherKeysDoNothing() {
        QFETCH(int, key);
        ClickRow(*View(), 2);
        Key(Qt::Key(key));
        QCOMPARE(View()->SelectedIds(), QStringList{"3"});
        QCOMPARE(MarkedIds(*View()), QStringList{"3"});
        QCOMPARE(View()->ListWidget()->currentRow(), 2);
        QCOMPARE(Current(), QStringLiteral("2"));
    }

    // A new list for the current folder starts from the top with nothing
    // selected, scrolled so that the current song is the first row when
    // it would be off screen.
    void newListShowsTheCurrentSong() {
        SetSongFolder(40);
        DataCenter::getInstance()->SetCurrentId(QStringLiteral("30"));
        ClickRow(*View(), 1);
        m_pane->onNewData(QStringLiteral("30"));
        Settle();
        QCOMPARE(View()->SelectedIds(), QStringList());
        QCOMPARE(View()->ScrollBar()->value(), 29);
        QCOMPARE(RowIds(*View()).value(0), QStringLiteral("30"));
        QCOMPARE(Row(0)->IndexCell()->Title(), QString());
        // On screen already: the list stays at the top.
        DataCenter::getInstance()->SetCurrentId(QStringLiteral("3"));
        m_pane->onNewData(QStringLiteral("3"));
        QCOMPARE(View()->ScrollBar()->value(), 0);
    }

    // The list widget's drag signals: a press on empty space asks to clear
    // the selection; a drag reports the song under the pointer and never
    // extends the selection; the release ends it.
    void dragSignals() {
        auto* list = qobject_cast<CustomListWidget*>(View()->ListWidget());
        QSignalSpy clean(list, &CustomListWidget::cleanSelection);
        QSignalSpy enter(list, &CustomListWidget::dragEnter);
        QSignalSpy leave(list, &CustomListWidget::dragLeave);
        QSignalSpy move(list, &CustomListWidget::dragMove);
        QSignalSpy end(list, &CustomListWidget::endScroll);
        QWidget* viewport = list->viewport();

        const QPoint empty(50, viewport->height() - 5);
        QTest::mousePress(viewport, Qt::LeftButton, {}, empty);
        QCOMPARE(clean.size(), 1);
        QCOMPARE(enter.size(), 1);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, empty);
        QCOMPARE(leave.size(), 1);
        QVERIFY(!list->Dragging());

        QTest::mousePress(viewport, Qt::LeftButton, {}, RowCentre(0));
        QCOMPARE(clean.size(), 1);
        QVERIFY(list->Dragging());
        widgetevents::Move(viewport, RowCentre(3));
        QCOMPARE(move.size(), 1);
        QCOMPARE(move.at(0).at(0).toString(), QStringLiteral("4"));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, RowCentre(3));
        QCoreApplication::processEvents();
        QCOMPARE(View()->SelectedIds(), QStringList{"1"});
        QVERIFY(end.size() >= 1);

        // Without a button held a move reports no song.
        widgetevents::Move(viewport, RowCentre(2), Qt::NoButton);
        QCOMPARE(move.size(), 1);
    }
};

QTEST_MAIN(TestSongPane)
#include "tst_songpane.moc"
