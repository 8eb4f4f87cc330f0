// The music window's playback session against the stand-in service, with
// the window driven as the host-record reader drives it (StartThread) and
// the song list as it chooses (the data center's current id): an open in
// flight is "opening" (no second open, not stopped) and is given up when
// another song is chosen; a song whose server stalls counts as failed and
// the next one follows; the last error is acted on only for the current
// song or no song in particular; a song whose address is no http(s)
// address fails to load and is never opened; the tip strip and the
// layout. No sound
// server is needed: without one the engine plays against a clock of its
// own.
#include "datacenter.h"
#include "dirnode.h"
#include "enginetestserver.h"
#include "filenode.h"
#include "hostileaddresses.h"
#include "lineprocess.h"
#include "media.h"
#include "mediastate.h"
#include "musicengine.h"
#include "myslider.h"
#include "bottombar.h"
#include "player.h"
#include "playerexit.h"
#include "playmode.h"
#include "songfolder.h"
#include "standinservice.h"
#include "stderrcapture.h"
#include "tunedecktestsongs.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QtTest>

namespace {
const QString kCookie = QStringLiteral("UID=1001_A1");

}   // namespace

class TestTunedeckSession : public QObject {
    Q_OBJECT

    QTemporaryDir m_media;
    StandinService m_service;
    std::unique_ptr<LineProcess> m_host;
    std::unique_ptr<Player> m_window;
    int m_folder = 0;

    // A new folder of `ids` playing `current`, as a list record starts it.
    void Start(const QStringList& ids, const QString& current) {
        const QString folder = QStringLiteral("s%1").arg(++m_folder);
        SetSongFolder(folder, ids);
        m_window->StartThread(current, folder);
    }

private slots:
    void initTestCase() {
        PlayerExit::SetEndProcess(false);
        QVERIFY(TunedeckTestSongs::MakeTone(m_media.filePath("c.ogg"), "ogg", 880, 20));
        QJsonObject music{{"pkc", QJsonObject{{"url", "{base}/media/c.ogg"}}},
                          {"pkd", QJsonObject{{"url", "{base}/media/c.ogg"}}},
                          {"pkhang", QJsonObject{{"url", "{base}/media/hang.ogg"}}},
                          {"pkwait", QJsonObject{{"url", "{base}/media/c.ogg"}}}};
        QVERIFY2(m_service.Start({{"users", QJsonArray{QJsonObject{{"user_id", "1001"}, {"cookie", kCookie}}}},
                                  {"music", music}},
                                 m_media.path()),
                 qPrintable(m_service.Error()));
        // A long I/O limit: the hanging open lasts until it is given up.
        QVERIFY(m_service.UseForClient({"timeout_ms=60000"}));
        MusicEngineInit();
        CLoginInfor login;
        login.m_userId = QStringLiteral("1001");
        login.m_cookie.insert(QStringLiteral("cookie"), kCookie);
        DataCenter::getInstance()->SetLoginInfor(login);
        // The stand-in host holds the host's lock, so the window's alive
        // check keeps it open.
        m_host = StartLockedStandin(QProcessEnvironment::systemEnvironment(), 600000);
        QVERIFY(m_host);
        m_window = std::make_unique<Player>();
        m_window->show();
    }

    void cleanupTestCase() {
        m_window.reset();
        m_host.reset();
    }

    void init() { DataCenter::getInstance()->SetPlayMode(PLAY_MODE_LIST_LOOP); }

    void cleanup() {
        DataCenter* dc = DataCenter::getInstance();
        dc->SetCurrentId(QString());
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->Opening(), 20000);
        dc->SetLastError(PLAY_ERROR_NONE, QString());
        m_window->HidePlayTip();
    }

    // While the open of a stalled song runs, the play check neither opens
    // it a second time nor takes the session for stopped; choosing another
    // song gives the open up at once and plays that song.
    void openInFlight() {
        QVERIFY(m_service.Script({{"path", "/media/hang.ogg"}, {"never_answer", true}, {"times", 1}}));
        Start({"hang", "c"}, "hang");
        QTRY_VERIFY_WITH_TIMEOUT(m_window->Opening(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(m_service.Requests("/media/hang.ogg").size(), 1, 15000);
        QTest::qWait(2000);   // four play checks
        QVERIFY(m_window->Opening());
        QCOMPARE(m_window->PlayingId(), QStringLiteral("hang"));
        QCOMPARE(m_service.Requests("/media/hang.ogg").size(), 1);
        QVERIFY(m_window->TipLabel()->isHidden());

        DataCenter::getInstance()->SetCurrentId(QStringLiteral("c"));   // the list's choice
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->Opening() || m_window->PlayingId() == QStringLiteral("c"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->PlayingId(), QStringLiteral("c"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->Opening(), 15000);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("c.song"));
        // The given-up open left no error behind.
        QString message;
        QCOMPARE(DataCenter::getInstance()->GetLastError(message), int(PLAY_ERROR_NONE));
    }

    // A server that stops sending in the middle of a song: after the I/O
    // limit the song counts as failed to load (its tip) and the next one
    // plays; the broken song is not opened again.
    void stalledSongFails() {
        TestServer stalling;
        QFile song(m_media.filePath("c.ogg"));
        QVERIFY(stalling.StartStalling(song.fileName(), song.size() / 2));
        Media::GetInstance()->SetIoTimeout(1);
        SetSongFolder(QStringLiteral("stall"), {"broken", "c"});
        DataCenter::getInstance()->SetParam(QStringLiteral("broken"), stalling.Base() + QStringLiteral("/c.ogg"));
        m_window->StartThread(QStringLiteral("broken"), QStringLiteral("stall"));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->PlayingId(), QStringLiteral("broken"), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("c"), 30000);
        QVERIFY(m_window->TipLabel()->text().contains(QStringLiteral("播放失败")));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->PlayingId(), QStringLiteral("c"), 15000);
        Media::GetInstance()->SetIoTimeout(60);
    }

    void refusedSongAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("refusedUpFront");
        for (const HostileAddresses::Row& row : HostileAddresses::Rows(m_media.filePath("c.ogg"), m_service.Base()))
            QTest::newRow(qPrintable(row.name)) << row.address << row.refusedUpFront;
    }
    // The service answers a song's play request with an address that is no
    // http(s) address (each of them would play the local song): the song
    // fails to load with its tip, and the next one plays.
    void refusedSongAddresses() {
        QFETCH(QString, address);
        QFETCH(bool, refusedUpFront);
        QVERIFY(m_service.Script(HostileAddresses::RedirectScript(m_media.filePath("c.ogg"))));
        QVERIFY(!m_service.Admin(QStringLiteral("state"), "POST",
                                 QJsonObject{{"music", QJsonObject{{"pkbad", QJsonObject{{"url", address}}}}}})
                     .isEmpty());
        StderrCapture log;
        Start({"bad", "c"}, "bad");
        QTRY_COMPARE_WITH_TIMEOUT(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("c"), 60000);
        QVERIFY(m_window->TipLabel()->text().contains(QStringLiteral("播放失败")));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->PlayingId(), QStringLiteral("c"), 15000);
        const QString text = log.Text();
        QVERIFY2(text.contains(QStringLiteral("open of bad failed")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("[Media]address refused")) == refusedUpFront, qPrintable(text));
        QVERIFY(m_service.Reset());
    }

    void hostRefusesLaterRanges_data() {
        QTest::addColumn<int>("status");   // the host's answer to a range past byte 0
        QTest::newRow("416") << 416;
        QTest::newRow("503") << 503;
    }
    // A song whose host sends it from byte 0 but answers every byte range
    // from a later byte with an error, ranges announced all the same: the
    // slider is dragged to 100 s of its 120 s, some 15 MB in, farther than
    // FFmpeg's reader reads on instead of asking (what its connection's
    // buffer may hold, up to 6 MB). The seek is refused and the song plays
    // on from where it was, no failure shown meanwhile; the host is not
    // asked again at full speed (a handful of requests, never more than
    // three within a second).
    void hostRefusesLaterRanges() {
        QFETCH(int, status);
        QVERIFY(m_service.Reset());
        const QString file = m_media.filePath("long.flac");
        if (!QFileInfo::exists(file))
            QVERIFY(TunedeckTestSongs::MakeTone(file, "flac", 440, 120));
        const QJsonObject song{{"url", "{base}/media/long.flac"}};
        QVERIFY(!m_service.Admin(QStringLiteral("state"), "POST", QJsonObject{{"music", QJsonObject{{"pklong", song}}}})
                     .isEmpty());
        Start({"long", "c"}, "long");
        Media* media = Media::GetInstance();
        QTRY_VERIFY_WITH_TIMEOUT(m_window->PlayingId() == QStringLiteral("long") && !m_window->Opening() &&
                                     media->GetState() == MEDIA_STATE_PLAYING,
                                 30000);
        QVERIFY(m_service.Script({{"path", "/media/long.flac"}, {"later_ranges", status}}));
        auto* slider = m_window->BottomBar()->findChild<MySlider*>(QStringLiteral("slider"));
        QVERIFY(slider);
        QTRY_VERIFY_WITH_TIMEOUT(slider->maximum() >= 119, 10000);
        QVERIFY(m_service.ClearRequests());
        slider->setSliderDown(true);
        slider->setValue(100);
        slider->setSliderDown(false);
        const auto second = [media] {
            int current = 0, total = 0;
            media->GetProgress(current, total);
            return current;
        };
        // Refused, and played on from before the place asked for.
        QTRY_VERIFY_WITH_TIMEOUT(!m_service.Requests("/media/long.flac").isEmpty(), 15000);
        const int from = second();
        QTRY_VERIFY_WITH_TIMEOUT(second() >= from + 3, 30000);
        QVERIFY2(second() < 30, qPrintable(QString::number(second())));
        QCOMPARE(media->GetState(), MEDIA_STATE_PLAYING);
        QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("long"));
        QVERIFY2(m_window->TipLabel()->isHidden(), qPrintable(m_window->TipLabel()->text()));
        QList<double> times;
        for (const QJsonValue& r : m_service.Requests("/media/long.flac"))
            times << r.toObject()["time"].toDouble();
        for (int i = 3; i < times.size(); ++i)
            QVERIFY2(times[i] - times[i - 3] >= 1.0, qPrintable(QStringLiteral("%1 requests, 4 of them within %2 s")
                                                                  .arg(times.size())
                                                                  .arg(times[i] - times[i - 3])));
        QVERIFY(m_service.Reset());
    }

    // The last error while the current song waits for its URL: acted on
    // for that song or for no song in particular, never for another song;
    // a blocked song with an appeal waits.
    void errorWhileWaiting_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("fileId");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QString>("tip");
        QTest::newRow("another song's refusal") << int(PLAY_ERROR_TRANSCODING) << "c" << false << "";
        QTest::newRow("this song's refusal") << int(PLAY_ERROR_TRANSCODING) << "wait" << true << "&lt;拒绝&gt;";
        QTest::newRow("no song in particular") << int(PLAY_ERROR_PLAY_INFO) << "" << true << "&lt;拒绝&gt;";
        QTest::newRow("blocked, appeal possible") << int(PLAY_ERROR_FORBIDDEN) << "wait" << false << "&lt;拒绝&gt;";
    }
    void errorWhileWaiting() {
        QFETCH(int, code);
        QFETCH(QString, fileId);
        QFETCH(bool, moved);
        QFETCH(QString, tip);
        // The URL request for the song hangs: the song waits. Only its own
        // request hangs (a late one of the last row's loop is answered).
        QVERIFY(m_service.Script({{"path", "/pc/music/musicplay"},
                                  {"query", QJsonObject{{"music_id", "wait"}}},
                                  {"never_answer", true},
                                  {"times", 1}}));
        Start({"wait", "d"}, "wait");
        QTRY_COMPARE_WITH_TIMEOUT(m_service.Requests("/pc/music/musicplay").size() > 0, true, 15000);
        DataCenter::getInstance()->SetLastError(code, QStringLiteral("<拒绝>"), fileId);
        if (moved) {
            QTRY_COMPARE_WITH_TIMEOUT(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("d"), 5000);
            QVERIFY(m_window->TipLabel()->text().contains(tip));
            QString message;
            QCOMPARE(DataCenter::getInstance()->GetLastError(message), int(PLAY_ERROR_NONE));
        } else {
            QTest::qWait(1500);   // three play checks
            QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("wait"));
            if (tip.isEmpty())
                QVERIFY(m_window->TipLabel()->isHidden());
            else
                QTRY_VERIFY(m_window->TipLabel()->isVisible() && m_window->TipLabel()->text().contains(tip));
        }
        QVERIFY(m_service.ClearRequests());
    }

    // The tip strip: red for an error, grey otherwise, an empty tip leaves
    // the shown one, the text is rich text (escaped by its makers), and it
    // hides by itself.
    void tipStrip() {
        QLabel* label = m_window->TipLabel();
        m_window->ShowPlayTip(QStringLiteral("a &amp; b"), true);
        QVERIFY(label->isVisible());
        QCOMPARE(label->styleSheet(), QStringLiteral("color:#ff0000;"));
        QCOMPARE(label->textFormat(), Qt::RichText);
        m_window->ShowPlayTip(QString(), false);
        QCOMPARE(label->text(), QStringLiteral("a &amp; b"));
        QCOMPARE(label->styleSheet(), QStringLiteral("color:#ff0000;"));
        m_window->ShowSpeedTip(1.5f);
        QCOMPARE(label->text(), QStringLiteral("正在使用1.5倍速播放"));
        QCOMPARE(label->styleSheet(), QStringLiteral("color:#555555;"));
        QTRY_VERIFY_WITH_TIMEOUT(label->isHidden(), 10000);
        m_window->ShowPlayTip(QStringLiteral("x"), false);
        m_window->HidePlayTip();
        QVERIFY(label->isHidden());
    }

    // The four parts at the minimum size; keys other than Up, Down, Return
    // and Enter do nothing.
    void layoutAndKeys() {
        m_window->resize(600, 400);
        QTRY_COMPARE(m_window->TopBar()->geometry(), QRect(150, 1, 448, 45));
        QCOMPARE(m_window->Content()->geometry(), QRect(10, 47, 580, 235));
        QCOMPARE(m_window->TipLabel()->geometry(), QRect(10, 284, 580, 30));
        QCOMPARE(m_window->BottomBar()->geometry(), QRect(1, 313, 598, 86));
        for (int key : {Qt::Key_Escape, Qt::Key_Space, Qt::Key_A, Qt::Key_F11}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(m_window.get(), &press);
            QVERIFY(press.isAccepted());
        }
        QVERIFY(m_window->isVisible());
        QVERIFY(!(m_window->windowState() & Qt::WindowFullScreen));
        QCOMPARE(m_window->size(), QSize(600, 400));
    }
};

QTEST_MAIN(TestTunedeckSession)
#include "tst_tunedeck_session.moc"
