// The music window with its bars and song pane, the stand-in host as the
// real peer: the list of five songs in the pane, the window's keys moving
// and playing the selection, the transport bar's content-check tip whose
// "申诉" link sends the appeal page to the host (operate 12, parent
// "music") with every field a query item of its own, an error named after
// another song left unshown, the logo's name and every label's text held
// whole by their labels, and, under an X server, a screenshot of the whole
// window kept for review (build/review/music-window.png).
#include "appid.h"
#include "datacenter.h"
#include "labelthumb.h"
#include "lineprocess.h"
#include "player.h"
#include "playerexit.h"
#include "playerror.h"
#include "playitem.h"
#include "playlistview.h"
#include "serviceconfig.h"
#include "songfolder.h"
#include "supervisionrecord.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QListWidget>
#include <QLabel>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

namespace {
bool OnX() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}
}   // namespace

class TestMusicWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<LineProcess> m_host;
    std::unique_ptr<Player> m_window;

    CPlayListView* View() const { return m_window->Content()->SongView(); }
    QString Current() const { return DataCenter::getInstance()->GetCurrentId(); }
    int Records() { return m_host->LinesOf(QStringLiteral("MAININFOR")).size(); }

private slots:
    void initTestCase() {
        Q_INIT_RESOURCE(kestu_images_music);
        PlayerExit::SetEndProcess(false);
        DataCenter::getInstance()->SetOptions(DataCenter::Options::Music());
        QApplication::setFont(QFont(QStringLiteral("PingFang SC"), 10));
        m_host = StartLockedStandin(QProcessEnvironment::systemEnvironment(), 120000);
        QVERIFY(m_host);
        m_window = std::make_unique<Player>();
        m_host->Write(QStringLiteral("connect tunedeck"));
        QVERIFY(!m_host->WaitLine(QStringLiteral("CONNECTED")).isEmpty());
        m_window->resize(800, 600);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

        SetSongFolder(5, QStringLiteral("示例歌手 - 雾中小镇（Live 版）.flac"));
        DataCenter::getInstance()->SetCurrentId(QStringLiteral("2"));
        QMetaObject::invokeMethod(m_window.get(), "newData", Q_ARG(QString, QStringLiteral("2")));
        QCoreApplication::processEvents();
    }

    void cleanupTestCase() {
        m_window.reset();
        m_host.reset();
    }

    void paneShowsTheList() {
        QCOMPARE(m_window->Content()->geometry(), QRect(10, 47, 780, 435));
        QCOMPARE(View()->VisibleItems().size(), 5);
        QStringList captions;
        for (CListItem* row : View()->VisibleItems())
            captions << static_cast<CPlayItem*>(row)->IndexCell()->Title();
        QCOMPARE(captions, (QStringList{"01", "", "03", "04", "05"}));
        // The play check lays the pane out again: a song chosen elsewhere
        // takes the playing mark.
        DataCenter::getInstance()->SetCurrentId(QStringLiteral("4"));
        QTRY_COMPARE(static_cast<CPlayItem*>(View()->VisibleItems().at(3))->IndexCell()->Title(), QString());
        QCOMPARE(static_cast<CPlayItem*>(View()->VisibleItems().at(1))->IndexCell()->Title(), QStringLiteral("02"));
        DataCenter::getInstance()->SetCurrentId(QStringLiteral("2"));
    }

    // The window's own keys (and the list's, through the main window).
    void keysThroughTheWindow() {
        View()->SelecItem(QStringLiteral("5"));
        QTest::keyClick(m_window.get(), Qt::Key_Down);
        QCOMPARE(View()->SelectedIds(), QStringList{"1"});
        QTest::keyClick(View()->ListWidget(), Qt::Key_Down);
        QCOMPARE(View()->SelectedIds(), QStringList{"2"});
        QTest::keyClick(m_window.get(), Qt::Key_Up);
        QTest::keyClick(View()->ListWidget(), Qt::Key_Up);
        QCOMPARE(View()->SelectedIds(), QStringList{"5"});
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QCOMPARE(Current(), QStringLiteral("2"));
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QCOMPARE(Current(), QStringLiteral("5"));
        DataCenter::getInstance()->SetCurrentId(QStringLiteral("2"));
    }

    // An error named after another song stays off the tip strip.
    void errorOfAnotherSong() {
        m_window->HidePlayTip();
        DataCenter::getInstance()->SetLastError(PLAY_ERROR_LOAD, QStringLiteral("别的歌"), QStringLiteral("4"));
        QTest::qWait(2000);
        QVERIFY(m_window->TipLabel()->isHidden());
        DataCenter::getInstance()->SetLastError(PLAY_ERROR_NONE, QString());
    }

    // Content check with code 2003 on the current song: the tip carries the
    // link; activating it sends the appeal page to the host.
    void appealLinkToTheHost() {
        SupervisionRecord record;
        record.message = QStringLiteral("<b>含违规内容</b>");
        record.code = 2003;
        record.fileId = QStringLiteral("2&ac=evil");
        record.sha1 = QStringLiteral("H2#x");
        record.appealIds = QStringLiteral("a/b@evil.example");
        record.label = QStringLiteral("标签 1");
        DataCenter::getInstance()->SetLastError(PLAY_ERROR_FORBIDDEN, record.Build(), QStringLiteral("2"));
        QLabel* tip = m_window->TipLabel();
        QTRY_VERIFY_WITH_TIMEOUT(tip->isVisible() && tip->text().contains(QStringLiteral("申诉")), 5000);
        QCOMPARE(tip->styleSheet(), QStringLiteral("color:#ff0000;"));
        QVERIFY(tip->text().startsWith(QStringLiteral("&lt;b&gt;含违规内容&lt;/b&gt;<a href=")));

        const int start = tip->text().indexOf(QStringLiteral("href=\"")) + 6;
        QString href = tip->text().mid(start, tip->text().indexOf(QLatin1Char('"'), start) - start);
        href.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        const int before = Records();
        emit tip->linkActivated(href);
        const auto sent = LineProcess::Fields(m_host->WaitLine(QStringLiteral("MAININFOR"), 15000, before + 1));
        QCOMPARE(sent.value("operate"), QStringLiteral("12"));
        QCOMPARE(sent.value("parent"), QStringLiteral("music"));
        QCOMPARE(sent.value("appId"), QLatin1String(AppId::kTunedeck));
        const QUrl page(sent.value("ids"));
        QCOMPARE(page.host(), QUrl(ServiceConfig::Current().webBase).host());
        QCOMPARE(page.fragment(), QString());
        const QUrlQuery query(page);
        QCOMPARE(query.queryItemValue("ac"), QStringLiteral("appeal"));
        QCOMPARE(query.queryItemValue("file_id", QUrl::FullyDecoded), record.fileId);
        QCOMPARE(query.queryItemValue("sha1", QUrl::FullyDecoded), record.sha1);
        QCOMPARE(query.queryItemValue("appeal_unique_ids", QUrl::FullyDecoded), record.appealIds);
        QCOMPARE(query.queryItemValue("label", QUrl::FullyDecoded), record.label);
        QCOMPARE(query.allQueryItemValues("ac").size(), 1);
    }

    // The logo's name, bold in 12 points, ends inside its label: the
    // label's last column, as drawn, stays clear of it. Every other label
    // shown with a text of its own holds the whole text in its font.
    void labelsHoldTheirTexts() {
        auto* logo = m_window->findChild<QLabel*>(QStringLiteral("labelLogo"));
        QVERIFY(logo);
        QCOMPARE(logo->text(), QStringLiteral("wavlo"));
        const QImage drawn = m_window->grab(logo->geometry()).toImage().scaled(logo->size());
        int last = -1;
        for (int x = 0; x < drawn.width(); ++x) {
            for (int y = 0; y < drawn.height(); ++y) {
                if (drawn.pixelColor(x, y).lightness() < 200)
                    last = x;
            }
        }
        QVERIFY(last > 0);   // the name is drawn
        QVERIFY2(last < logo->width() - 1,
                 qPrintable(QStringLiteral("drawn to column %1 of %2").arg(last).arg(logo->width())));
        QStringList cut;
        for (QLabel* label : m_window->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(m_window.get()) || label->text().isEmpty() || label->textFormat() == Qt::RichText)
                continue;
            const int needed = QFontMetrics(label->font()).horizontalAdvance(label->text());
            if (needed > label->contentsRect().width())
                cut << QStringLiteral("%1 \"%2\" needs %3 of %4").arg(label->objectName(), label->text()).arg(needed).arg(label->contentsRect().width());
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    // The whole window as the user sees it, Chinese text included.
    void screenshot() {
        if (!OnX())
            QSKIP("needs an X server (DISPLAY; test.sh starts Xvfb)");
        if (!QFontDatabase().families(QFontDatabase::SimplifiedChinese).size())
            QSKIP("no font with Chinese characters installed");
        m_window->BottomBar()->RefreshStatus();
        View()->SelecItem(QStringLiteral("3"));
        QTest::qWait(300);
        const QImage shot = m_window->grab().toImage();
        QVERIFY(!shot.isNull());
        QCOMPARE(shot.size() / shot.devicePixelRatio(), m_window->size());
        // Not blank: the light background, grey text and the blue accent.
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 3)
            for (int x = 0; x < shot.width(); x += 3)
                colours.insert(shot.pixel(x, y));
        QVERIFY(colours.size() > 20);
        const QString review = BuildPath(QStringLiteral("review"));
        QVERIFY(QDir().mkpath(review));
        QVERIFY(shot.save(review + QStringLiteral("/music-window.png")));
    }
};

// Under an X server the window is drawn by it (for the screenshot); else
// offscreen.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestMusicWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_musicwindow.moc"
