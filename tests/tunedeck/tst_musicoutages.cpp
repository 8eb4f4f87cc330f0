// Songs played through a poor network: the music window in this process,
// driven as the host-record reader drives it, the stand-in service as the
// media host, reached through a proxy the test turns (NetworkProxy), the
// silence limit and the outage window shortened through the engine's
// settings. A song whose network fails in its middle, refused or silent,
// waits for it and plays on from its place, the list never moving on
// meanwhile; a song the play mode moves to while the network is out waits
// for the network too, instead of the list being run through. No sound
// server is needed: without one the engine plays against a clock of its
// own.
#include "common/clientfixture.h"
#include "datacenter.h"
#include "labelbutton.h"
#include "lineprocess.h"
#include "media.h"
#include "mediastate.h"
#include "musicengine.h"
#include "myslider.h"
#include "networkproxy.h"
#include "player.h"
#include "playerexit.h"
#include "playmode.h"
#include "songfolder.h"
#include "quietlimit.h"
#include "standinservice.h"
#include "tunedecktestsongs.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QUrl>
#include <QtTest>

namespace {
const QString kReconnectTip = QStringLiteral("网络连接中断，正在重新连接");
const QString kNetworkTip = QStringLiteral("网络异常");
constexpr int kWaitMs = 60000;
constexpr int kSongSeconds = 120;
constexpr int kLateSeconds = 60;
constexpr int kTuneSeconds = 8;


int Second() {
    int current = 0, total = 0;
    Media::GetInstance()->GetProgress(current, total);
    return current;
}
}   // namespace

class TestMusicOutages : public QObject {
    Q_OBJECT

    QTemporaryDir m_media;
    StandinService m_service;
    NetworkProxy m_network;
    std::unique_ptr<LineProcess> m_host;
    std::unique_ptr<Player> m_window;
    int m_folder = 0;

    void Start(const QStringList& ids, const QString& current) {
        const QString folder = QStringLiteral("s%1").arg(++m_folder);
        SetSongFolder(folder, ids);
        m_window->StartThread(current, folder);
    }
    bool Playing(const QString& id, int after) {
        return m_window->PlayingId() == id && !m_window->Opening() &&
               Media::GetInstance()->GetState() == MEDIA_STATE_PLAYING && Second() > after;
    }

private slots:
    void initTestCase() {
        PlayerExit::SetEndProcess(false);
        QVERIFY(TunedeckTestSongs::MakeTone(m_media.filePath("long.flac"), "flac", 440, kSongSeconds));
        QVERIFY(TunedeckTestSongs::MakeTone(m_media.filePath("short.ogg"), "ogg", 880, 4));
        QVERIFY(TunedeckTestSongs::MakeTone(m_media.filePath("late.mp3"), "mp3", 660, kLateSeconds));
        QVERIFY(TunedeckTestSongs::MakeTone(m_media.filePath("tune.mp3"), "mp3", 660, kTuneSeconds));
        QVERIFY2(m_service.Start({{"users", ClientFixture::Users()}}, m_media.path()), qPrintable(m_service.Error()));
        QVERIFY(m_network.Start(static_cast<quint16>(QUrl(m_service.Base()).port())));
        const QString media = m_network.Base() + QStringLiteral("/media/");
        const QJsonObject music{{"pklong", QJsonObject{{"url", media + "long.flac"}}},
                                {"pkshort", QJsonObject{{"url", media + "short.ogg"}}},
                                {"pklate", QJsonObject{{"url", media + "late.mp3"}}},
                                {"pktune", QJsonObject{{"url", media + "tune.mp3"}}}};
        QVERIFY(!m_service.Admin(QStringLiteral("state"), "POST", QJsonObject{{"music", music}}).isEmpty());
        QVERIFY(m_service.UseForClient());
        MusicEngineInit();
        ClientFixture::Login();
        m_host = StartLockedStandin(QProcessEnvironment::systemEnvironment(), 600000);
        QVERIFY(m_host);
        m_window = std::make_unique<Player>();
        m_window->show();
    }

    void init() {
        DataCenter::getInstance()->SetPlayMode(PLAY_MODE_LIST_LOOP);
        QuietLimit::Set(5000);
        Media::GetInstance()->SetOutageWindow(20000);
        // A little faster than the long song: a few seconds read ahead.
        m_network.SetRate(static_cast<int>(QFileInfo(m_media.filePath("long.flac")).size() * 13 / 10 / kSongSeconds));
    }

    void cleanup() {
        DataCenter* dc = DataCenter::getInstance();
        dc->SetCurrentId(QString());
        m_network.SetState(NetworkProxy::State::Up);
        m_network.SetRate(0);
        m_network.SetFirstByteDelay(0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->Opening(), 20000);
        Media* media = Media::GetInstance();
        media->Close();
        media->ForgetCuts();
        media->SetOutageWindow(0);
        QuietLimit::Set(0);
        dc->SetLastError(PLAY_ERROR_NONE, QString());
        m_window->HidePlayTip();
        m_service.Admin(QStringLiteral("script"), "DELETE");
    }

    void cleanupTestCase() {
        m_window.reset();
        m_host.reset();
    }

    void brokenOffSongPlaysOn_data() {
        QTest::addColumn<int>("state");
        QTest::newRow("refused") << int(NetworkProxy::State::Refused);
        QTest::newRow("silent") << int(NetworkProxy::State::Silent);
    }
    // The network fails for 15 s 10 s into a long song: the song stalls
    // and waits, the list stays on it, no failure shown; once the network
    // is back it plays on from where it stopped.
    void brokenOffSongPlaysOn() {
        QFETCH(int, state);
        Start({"long", "short"}, "long");
        QTRY_VERIFY_WITH_TIMEOUT(Playing(QStringLiteral("long"), 10), kWaitMs);
        m_network.SetState(NetworkProxy::State(state));
        QElapsedTimer outage;
        outage.start();
        int place = Second();
        bool tipShown = false;
        while (outage.elapsed() < 15000) {
            if (Media::GetInstance()->GetState() == MEDIA_STATE_PLAYING)
                place = qMax(place, Second());
            tipShown = tipShown || m_window->TipLabel()->text() == kReconnectTip;
            QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("long"));
            QTest::qWait(50);
        }
        QVERIFY(tipShown);
        m_network.SetState(NetworkProxy::State::Up);
        QVERIFY2(QTest::qWaitFor([&] { return Playing(QStringLiteral("long"), place + 3); }, 2 * kWaitMs),
                 qPrintable(QStringLiteral("at %1 s, stalled at %2 s, tip \"%3\"")
                                .arg(Second())
                                .arg(place)
                                .arg(m_window->TipLabel()->text())));
        QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("long"));
        const int start = Media::GetInstance()->OpenStart();
        QVERIFY2(qAbs(start - place) <= 2,
                 qPrintable(QStringLiteral("opened at %1 s, stalled at %2 s").arg(start).arg(place)));
    }

    // A short song ends while the network refuses every connection: the
    // play mode moves to the next song, which waits for the network (its
    // tip shown, the list not run through) and plays once it is back.
    void nextSongWaitsForTheNetwork() {
        m_network.SetRate(0);
        Start({"short", "long"}, "short");
        QTRY_VERIFY_WITH_TIMEOUT(Playing(QStringLiteral("short"), 0), kWaitMs);
        m_network.SetState(NetworkProxy::State::Refused);
        QTRY_COMPARE_WITH_TIMEOUT(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("long"), kWaitMs);
        QElapsedTimer outage;
        outage.start();
        bool tipShown = false;
        while (outage.elapsed() < 12000) {
            tipShown = tipShown || m_window->TipLabel()->text() == kReconnectTip;
            QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("long"));
            QTest::qWait(50);
        }
        QVERIFY(tipShown);
        m_network.SetState(NetworkProxy::State::Up);
        QVERIFY2(QTest::qWaitFor([&] { return Playing(QStringLiteral("long"), 1); }, 2 * kWaitMs),
                 qPrintable(QStringLiteral("playing %1 at %2 s, tip \"%3\"")
                                .arg(m_window->PlayingId())
                                .arg(Second())
                                .arg(m_window->TipLabel()->text())));
    }

    void waitShowsThePlaceAndAnswers_data() {
        QTest::addColumn<bool>("click");
        QTest::newRow("play button") << false;
        QTest::newRow("click at three quarters") << true;
    }
    // The network refuses 10 s into a long song: for the whole wait the bar
    // keeps the place reached and the song's length, the play button shows
    // the song as under way and the reconnect tip stays. With the network
    // back, the play button opens the song at once at its place, a click on
    // the bar at once at the place clicked.
    void waitShowsThePlaceAndAnswers() {
        QFETCH(bool, click);
        Media* media = Media::GetInstance();
        media->SetOutageWindow(kWaitMs);   // not given up while watched
        Start({"long", "short"}, "long");
        QTRY_VERIFY_WITH_TIMEOUT(Playing(QStringLiteral("long"), 10), kWaitMs);
        m_network.SetState(NetworkProxy::State::Refused);
        int place = Second();
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (media->GetState() == MEDIA_STATE_PLAYING)
                    place = qMax(place, Second());
                return media->GetState() == MEDIA_STATE_STOPPED && m_window->TipLabel()->isVisible() &&
                       m_window->TipLabel()->text() == kReconnectTip;
            },
            kWaitMs));
        CBottomBar* bar = m_window->BottomBar();
        auto* slider = bar->findChild<MySlider*>(QStringLiteral("slider"));
        auto* time = bar->findChild<QLabel*>(QStringLiteral("time"));
        auto* play = bar->findChild<CLabelButton*>(QStringLiteral("playBtn"));
        const QImage pause = QPixmap(QStringLiteral(":img/pause.png")).toImage();
        // Over its first reopenings, which the network refuses.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000) {
            QVERIFY2(m_window->TipLabel()->isVisible() && m_window->TipLabel()->text() == kReconnectTip,
                     qPrintable(QStringLiteral("at %1 ms: tip \"%2\"")
                                    .arg(waited.elapsed())
                                    .arg(m_window->TipLabel()->text())));
            QCOMPARE(slider->maximum(), kSongSeconds);
            QVERIFY2(qAbs(slider->value() - place) <= 2,
                     qPrintable(QStringLiteral("bar at %1 s, stalled at %2 s").arg(slider->value()).arg(place)));
            QCOMPARE(time->text(), Media::ProgressLabel(slider->value(), kSongSeconds));
            QCOMPARE(play->pixmap(Qt::ReturnByValue).toImage(), pause);
            QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("long"));
            QTest::qWait(100);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->Opening(), kWaitMs);
        m_network.SetState(NetworkProxy::State::Up);
        if (click)
            QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier,
                              QPoint(slider->width() * 3 / 4, slider->height() / 2));
        else
            QTest::mouseClick(play, Qt::LeftButton, Qt::NoModifier, play->rect().center());
        // Opened by the action itself, not at the wait's next reopening.
        QVERIFY(m_window->Opening());
        const int expected = slider->value();
        if (click)
            QVERIFY2(expected > place + 20 && expected < kSongSeconds, qPrintable(QString::number(expected)));
        else
            QVERIFY2(qAbs(expected - place) <= 2, qPrintable(QString::number(expected)));
        QVERIFY2(QTest::qWaitFor([&] { return Playing(QStringLiteral("long"), expected); }, kWaitMs),
                 qPrintable(QStringLiteral("at %1 s, tip \"%2\"").arg(Second()).arg(m_window->TipLabel()->text())));
        QCOMPARE(media->OpenStart(), expected);
    }

    // Single repeat: the network refuses as the song ends, so its return to
    // the start gets no answer. The song waits for the network as one that
    // broke off (its tip shown, the list on it) and plays again from its
    // start once the network is back.
    void singleRepeatAcrossRefusedEnd() {
        DataCenter::getInstance()->SetPlayMode(PLAY_MODE_SINGLE);
        m_network.SetRate(0);
        Start({"tune", "short"}, "tune");
        QTRY_VERIFY_WITH_TIMEOUT(Playing(QStringLiteral("tune"), 0), kWaitMs);
        m_network.SetState(NetworkProxy::State::Refused);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->TipLabel()->isVisible() && m_window->TipLabel()->text() == kReconnectTip,
                                 kWaitMs);
        QTest::qWait(3000);
        QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("tune"));
        m_network.SetState(NetworkProxy::State::Up);
        bool fromStart = false;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         fromStart = fromStart || (Playing(QStringLiteral("tune"), -1) && Second() <= 1);
                         return fromStart && Playing(QStringLiteral("tune"), 2) && Second() < kTuneSeconds - 1;
                     },
                     2 * kWaitMs),
                 qPrintable(QStringLiteral("at %1 s, state %2, tip \"%3\"")
                                .arg(Second())
                                .arg(Media::GetInstance()->GetState())
                                .arg(m_window->TipLabel()->text())));
        QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("tune"));
    }

    // The network stays out past the outage window: the song is given up
    // with the network tip and the list stops there, nothing more asked of
    // the network; the user's next choice of it plays it afresh.
    void outageGivesUpAndStopsTheList_data() {
        QTest::addColumn<bool>("placeSilent");
        QTest::newRow("refused") << false;
        // Each reopening is answered from the song's start, and the byte
        // range at its place never: the session, not its open, gives out.
        QTest::newRow("silent at its place") << true;
    }
    void outageGivesUpAndStopsTheList() {
        QFETCH(bool, placeSilent);
        Media::GetInstance()->SetOutageWindow(6000);
        Start({"long", "short"}, "long");
        QTRY_VERIFY_WITH_TIMEOUT(Playing(QStringLiteral("long"), 3), kWaitMs);
        if (placeSilent) {
            m_network.SetFirstByteDelay(600000, true);
            m_network.SetState(NetworkProxy::State::Reset);
            m_network.SetState(NetworkProxy::State::Up);
        } else {
            m_network.SetState(NetworkProxy::State::Refused);
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_window->TipLabel()->isVisible() && m_window->TipLabel()->text() == kNetworkTip,
                                 2 * kWaitMs);
        QCOMPARE(m_window->TipLabel()->styleSheet(), QStringLiteral("color:#ff0000;"));
        m_network.SetFirstByteDelay(0);
        m_network.SetState(NetworkProxy::State::Up);
        m_network.ClearCounts();
        QElapsedTimer stopped;
        stopped.start();
        while (stopped.elapsed() < 5000) {
            QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("long"));
            QVERIFY(!m_window->Opening());
            QVERIFY(m_window->TipLabel()->isVisible());
            QTest::qWait(100);
        }
        QCOMPARE(m_network.Connections(), 0);
        DataCenter::getInstance()->SetCurrentId(QStringLiteral("long"));
        QTRY_VERIFY_WITH_TIMEOUT(Playing(QStringLiteral("long"), 0), kWaitMs);
    }

    void songAddressWithoutAnswerShowsTheTip_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::newRow("connection dropped") << QJsonObject{{"drop", true}};
        QTest::newRow("a page, not an answer") << QJsonObject{{"body", "<html>busy</html>"}};
    }
    // The service gives no answer to the play request of the song chosen:
    // the network tip shows and the window names that song, the list stays
    // on it, and once the service answers again the song plays.
    void songAddressWithoutAnswerShowsTheTip() {
        QFETCH(QJsonObject, reply);
        reply.insert("path", "/pc/music/musicplay");
        QVERIFY(m_service.Script(reply));
        Start({"short", "long"}, "short");
        QTRY_VERIFY_WITH_TIMEOUT(m_window->TipLabel()->isVisible() && m_window->TipLabel()->text() == kNetworkTip,
                                 kWaitMs);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("short.song"));
        QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("short"));
        QVERIFY(m_service.Admin(QStringLiteral("script"), "DELETE").value("ok").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(Playing(QStringLiteral("short"), 0), kWaitMs);
    }

    void refusedRangeKeepsThePlace_data() {
        QTest::addColumn<QJsonValue>("laterRanges");
        QTest::newRow("206 and its headers, no byte") << QJsonValue("headers");
        QTest::newRow("503") << QJsonValue(503);
    }
    // The network drops 10 s into a long song whose host, once it is back,
    // answers only the song's start (a byte range from a later byte gets
    // an error status, or its headers and no byte): the song is reopened at
    // its place, and whatever its reopenings come to, it is never played
    // again from its start.
    void refusedRangeKeepsThePlace() {
        QFETCH(QJsonValue, laterRanges);
        Start({"long", "short"}, "long");
        QTRY_VERIFY_WITH_TIMEOUT(Playing(QStringLiteral("long"), 10), kWaitMs);
        QVERIFY(m_service.Script(QJsonObject{{"path", "/media/long.flac"}, {"later_ranges", laterRanges}}));
        m_network.SetState(NetworkProxy::State::Reset);
        m_network.SetState(NetworkProxy::State::Up);
        Media* media = Media::GetInstance();
        int place = Second();
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (media->GetState() == MEDIA_STATE_PLAYING)
                    place = qMax(place, Second());
                return m_window->Opening();
            },
            kWaitMs));
        // Until the song is left (given up) or a minute has passed.
        QElapsedTimer watched;
        watched.start();
        int earliest = place;
        while (watched.elapsed() < kWaitMs && DataCenter::getInstance()->GetCurrentId() == QStringLiteral("long")) {
            // A session stands at 0 s until its first frame.
            if (!m_window->Opening() && m_window->PlayingId() == QStringLiteral("long") &&
                media->GetState() == MEDIA_STATE_PLAYING && Second() > 0)
                earliest = qMin(earliest, Second());
            QTest::qWait(50);
        }
        QVERIFY(m_service.Admin(QStringLiteral("script"), "DELETE").value("ok").toBool());
        QVERIFY2(earliest >= place - 2,
                 qPrintable(QStringLiteral("broke off at %1 s, played again from %2 s").arg(place).arg(earliest)));
    }

    // A song is sought late in its length and then breaks off there (the
    // network refused a few seconds): the seek and the reopening each ask
    // the host for the bytes at their place, not the song again from its
    // first frame; the song goes on from where it stopped, nothing heard
    // twice or skipped, plays to its end, and the list goes on.
    void lateBreakGoesOnAtItsPlace() {
        const QString path = QStringLiteral("/media/late.mp3");
        const qint64 size = QFileInfo(m_media.filePath("late.mp3")).size();
        const qint64 bytesPerSecond = size / kLateSeconds;
        m_network.SetRate(static_cast<int>(bytesPerSecond * 5 / 4));
        Start({"late", "short"}, "late");
        QTRY_VERIFY_WITH_TIMEOUT(Playing(QStringLiteral("late"), 0), kWaitMs);
        QVERIFY(m_service.ClearRequests());
        Media* media = Media::GetInstance();
        QString text;
        media->Seek(40, text);
        QTRY_VERIFY_WITH_TIMEOUT(Playing(QStringLiteral("late"), 44), kWaitMs);
        m_network.SetState(NetworkProxy::State::Refused);
        int place = Second();
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (media->GetState() == MEDIA_STATE_PLAYING)
                    place = qMax(place, Second());
                return m_window->Opening() || media->GetState() == MEDIA_STATE_STOPPED;
            },
            kWaitMs));
        QTest::qWait(3000);
        m_network.SetState(NetworkProxy::State::Up);
        // Figures: from the reopening's first connection to its sound.
        const int connectionsBefore = m_network.Connections();
        QElapsedTimer answered;
        // From the network's return to the song's end: each second heard
        // once, from the place it stopped at.
        int resumedAt = -1, last = -1, earliest = kLateSeconds;
        qint64 soundAfterMs = -1;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         if (DataCenter::getInstance()->GetCurrentId() != QStringLiteral("late"))
                             return true;
                         if (!answered.isValid() && m_network.Connections() > connectionsBefore)
                             answered.start();
                         if (!m_window->Opening() && m_window->PlayingId() == QStringLiteral("late") &&
                             media->GetState() == MEDIA_STATE_PLAYING && Second() > 0) {
                             if (resumedAt < 0) {
                                 resumedAt = Second();
                                 soundAfterMs = answered.isValid() ? answered.elapsed() : -1;
                             }
                             earliest = qMin(earliest, Second());
                             last = qMax(last, Second());
                         }
                         return false;
                     },
                     3 * kWaitMs),
                 qPrintable(QStringLiteral("stalled at %1 s, at %2 s").arg(place).arg(Second())));
        QVERIFY2(resumedAt >= place - 2 && resumedAt <= place + 2 && earliest >= place - 2,
                 qPrintable(QStringLiteral("stalled at %1 s, went on at %2 s, earliest %3 s")
                                .arg(place)
                                .arg(resumedAt)
                                .arg(earliest)));
        qInfo("stalled at %d s, went on at %d s %lld ms after the reopening's connection; %d requests",
              place, resumedAt, static_cast<long long>(soundAfterMs), int(m_service.Requests(path).size()));
        QVERIFY2(last >= kLateSeconds - 3, qPrintable(QStringLiteral("ended at %1 s").arg(last)));
        QTRY_VERIFY_WITH_TIMEOUT(Playing(QStringLiteral("short"), 0), kWaitMs);
        // The seek and the reopening asked for their place's bytes: besides
        // an open's start (its header), nothing before the place was asked.
        const QJsonArray requests = m_service.Requests(path);
        QVERIFY(requests.size() >= 2);
        for (const QJsonValue& request : requests) {
            const QString range = request.toObject().value("headers").toObject().value("range").toString();
            const qint64 from = range.mid(range.indexOf('=') + 1).section('-', 0, 0).toLongLong();
            QVERIFY2(from == 0 || from >= 35 * bytesPerSecond,
                     qPrintable(QStringLiteral("asked \"%1\" of a song sought to 40 s").arg(range)));
        }
    }
};

QTEST_MAIN(TestMusicOutages)
#include "tst_musicoutages.moc"
