// The navigation bar and its album list as widgets: the three entries and
// their colours as the current entry changes, the expanded and collapsed
// layouts, and the album rows' tick boxes following the selection.
#include "../common/listfixture.h"
#include "albumitem.h"
#include "albumlistview.h"
#include "datacenter.h"
#include "songfolder.h"
#include "dirnode.h"
#include "labelbutton.h"
#include "labelthumb.h"
#include "leftbar.h"
#include "textlabel.h"
#include "../common/widgetevents.h"

#include <QLabel>
#include <QListWidget>
#include <QtTest>
#include <memory>

using namespace ListFixture;

namespace {
// The exact style sheet of the current entry's label, compared whole, so any change to the bar's
// entry font or colour must be made here too.
const QString kBlue = QStringLiteral("color:#2777f8;font:10pt \"Arial\";");
// The style sheet of an entry that is not current; the entry left first is checked only by this
// colour prefix, later ones whole.
const QString kGrey = QStringLiteral("color:#555555;font:10pt \"Arial\";");

}   // namespace

// Each test gets a fresh, shown bar from init and loses it in cleanup, so no widget state carries
// from one test to the next.
class TestLeftBar : public QObject {
    Q_OBJECT

    std::unique_ptr<CLeftBar> m_bar;

    // Looked up by object name; findChild gives null if the bar has no such label, and the
    // geometry checks would then dereference it.
    QLabel* Found() const { return m_bar->findChild<QLabel*>(QStringLiteral("labelFound")); }

private slots:
    void initTestCase() {
        Q_INIT_RESOURCE(kestu_images_music);
        // Set once for all tests, before init builds any bar.
        DataCenter::getInstance()->SetOptions(DataCenter::Options::Music());
    }

    void init() {
        // With no parent the bar is its own top-level window, owned only by m_bar.
        m_bar = std::make_unique<CLeftBar>(nullptr);
        m_bar->resize(246, 600);
        m_bar->show();
        // The geometry checks need the window laid out and exposed, so the test fails here if it
        // never shows.
        QVERIFY(QTest::qWaitForWindowExposed(m_bar.get()));
    }

    void cleanup() { m_bar.reset(); }

    void entries() {
        QListWidget* list = m_bar->EntryList();
        QCOMPARE(list->count(), CLeftBar::kEntries);
        const QStringList titles{"最近听过", "临时听单", "星标文件"};
        for (int i = 0; i < CLeftBar::kEntries; ++i) {
            QCOMPARE(m_bar->EntryName(i)->text(), titles.at(i));
            QCOMPARE(list->item(i)->sizeHint(), QSize(30, 30));
        }
        // One pixel of margin on each side of the 246-wide bar: 1 + 244 + 1 = 246.
        QCOMPARE(list->geometry(), QRect(1, 100, 244, 100));

        // The current entry turns blue, the one before it grey again.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        // Clicks go to the viewport because the list's items are painted there.
        QCOMPARE(m_bar->EntryName(1)->styleSheet(), kBlue);
        QVERIFY(m_bar->EntryName(0)->styleSheet().startsWith(QStringLiteral("color:#555555;")));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
        QCOMPARE(m_bar->EntryName(2)->styleSheet(), kBlue);
        QCOMPARE(m_bar->EntryName(1)->styleSheet(), kGrey);
        // An item that is none of the three entries touches nothing.
        QListWidgetItem stranger;
        // The slot is called directly: the previous entry, 2, still goes grey, but the unknown
        // item turns nothing blue, so every entry ends grey.
        m_bar->onCurrentItemChanged(&stranger, list->item(2));
        QCOMPARE(m_bar->EntryName(2)->styleSheet(), kGrey);
        QCOMPARE(m_bar->EntryName(1)->styleSheet(), kGrey);
    }

    void expandAndCollapse() {
        QVERIFY(m_bar->Expanded());
        QVERIFY(m_bar->AlbumList()->isVisible());
        QCOMPARE(m_bar->AlbumList()->geometry(), QRect(1, 250, 244, 200));
        // Expanded, the label sits below the album list, which ends at 250 + 200 = 450; collapsed,
        // it moves up to 272.
        QCOMPARE(Found()->geometry(), QRect(30, 465, 71, 26));
        CLabelButton* expand = m_bar->findChild<CLabelButton*>(QStringLiteral("expand"));
        QTest::mouseClick(expand, Qt::LeftButton, {}, QPoint(8, 8));
        QVERIFY(!m_bar->Expanded());
        QVERIFY(m_bar->AlbumList()->isHidden());
        QCOMPARE(Found()->geometry(), QRect(30, 272, 71, 26));
        QTest::mouseClick(expand, Qt::LeftButton, {}, QPoint(8, 8));
        QVERIFY(m_bar->AlbumList()->isVisible());
        QCOMPARE(Found()->geometry(), QRect(30, 465, 71, 26));
    }

    // Album rows: selecting a row ticks it; its tick box unticks it again
    // and deselects the row; a name click plays without selecting.
    void albumTicks() {
        // Four songs "1".."4", with "2" current.
        SetSongFolder(4);
        DataCenter::getInstance()->SetCurrentId(QStringLiteral("2"));
        CAlbumListView* album = m_bar->AlbumList();
        album->GetListData(QString());
        Settle();
        QCOMPARE(RowIds(*album), (QStringList{"1", "2", "3", "4"}));
        auto row = [album](int i) { return static_cast<CAlbumItem*>(album->VisibleItems().at(i)); };
        // The current song's row, row 1, shows no index number.
        QCOMPARE(row(0)->IndexCell()->Title(), QStringLiteral("01"));
        QCOMPARE(row(1)->IndexCell()->Title(), QString());
        for (int i = 0; i < 4; ++i)
            QCOMPARE(row(i)->CheckBox()->GetCheck(), 0);

        // Selects the row of song "3".
        ClickRow(*album, 2);
        QCOMPARE(row(2)->CheckBox()->GetCheck(), 1);
        QCOMPARE(row(0)->CheckBox()->GetCheck(), 0);
        QTest::mouseClick(row(2)->CheckBox(), Qt::LeftButton, {}, QPoint(7, 7));
        QCOMPARE(row(2)->CheckBox()->GetCheck(), 0);
        QVERIFY(!row(2)->IsSelected());
        QCOMPARE(album->SelectedIds(), QStringList());
        QTest::mouseClick(row(3)->CheckBox(), Qt::LeftButton, {}, QPoint(7, 7));
        QCOMPARE(row(3)->CheckBox()->GetCheck(), 1);
        QCOMPARE(album->SelectedIds(), QStringList{"4"});

        CTextLabel* name = row(0)->NameLabel();
        const QPoint onText(4, name->height() / 2);
        // Hover over the text first, then click at the same point, 4 pixels in and at half the
        // label's height.
        widgetevents::Move(name, onText, Qt::NoButton);
        QTest::mouseClick(name, Qt::LeftButton, {}, onText);
        // Polled, since the current id may change only after the click returns.
        QTRY_COMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("1"));
        // The played row drops its index, and the click on its name leaves the selection of "4"
        // alone.
        QCOMPARE(row(0)->IndexCell()->Title(), QString());
        QCOMPARE(album->SelectedIds(), QStringList{"4"});
    }
};

QTEST_MAIN(TestLeftBar)
#include "tst_leftbar.moc"
