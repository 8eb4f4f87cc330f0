// The music player plays the host's song list, end to end: the stand-in
// host sends the list over the local socket, the stand-in service answers
// the play requests and serves the songs (generated here: an MP3 with a
// cover at 440 Hz, a 96 kHz 6-channel FLAC at 660 Hz, a 22050 Hz mono Ogg
// Vorbis at 880 Hz), and the sound goes into a null sink of the test's own
// whose monitor is recorded. What played is read back from the recording
// by frequency: list order with wrap-around, random within the list,
// single repeat, the songs that cannot play (404, refused, blocked), a
// choice just before a song's end, a choice while the play request of
// another song hangs, and a list whose every song is refused. The whole
// run's log, at the default level, shows neither the login cookie nor the
// songs' signed addresses.
#include "../common/widgetevents.h"
#include "contentwnd.h"
#include "datacenter.h"
#include "labelbutton.h"
#include "lineprocess.h"
#include "media.h"
#include "mediastate.h"
#include "musicengine.h"
#include "outputtestsound.h"
#include "player.h"
#include "playitem.h"
#include "playlistview.h"
#include "playerexit.h"
#include "playmode.h"
#include "standinservice.h"
#include "stderrcapture.h"
#include "tunedecktestsongs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <functional>

using namespace TunedeckTestSongs;

namespace {
const QString kCookie = QStringLiteral("UID=1001_A1");
// The signature the service puts into its song addresses.
const QString kSignature = QStringLiteral("sign=Q7vSongSignature");
const QString kSigned = QStringLiteral("?t=1700000000&") + kSignature;
constexpr double kSongSeconds = 3;
constexpr int kA = 440, kB = 660, kC = 880;
constexpr int kManySongs = 30;
const QVector<int> kTones{kA, kB, kC};

struct Song {
    QString id, name, file;
};

QString Inline(const QJsonObject& description) {
    return QString::fromUtf8(QJsonDocument(description).toJson(QJsonDocument::Compact));
}
}   // namespace

class TestTunedeckPlayback : public QObject {
    Q_OBJECT

    QTemporaryDir m_media;
    StandinService m_service;
    OutputTestSound m_sound;
    std::unique_ptr<LineProcess> m_host;
    std::unique_ptr<Player> m_window;
    std::unique_ptr<StderrCapture> m_log;   // the whole run's log
    QStringList m_tips;   // tip texts as shown, in order
    QTimer m_tipWatch;
    int m_folder = 0;

    void NoteTip() {
        QLabel* tip = m_window->TipLabel();
        if (tip->isVisible() && (m_tips.isEmpty() || m_tips.last() != tip->text()))
            m_tips.append(tip->text());
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_window && watched == m_window->TipLabel() && event->type() == QEvent::Show)
            NoteTip();
        return QObject::eventFilter(watched, event);
    }

    // A list record for a new folder of songs `ids` (pick code "pk" + id),
    // or for folder `folder` again, playing `current`. Returns the folder
    // id.
    QString SendList(const QStringList& ids, const QString& current, QString folder = QString()) {
        if (folder.isEmpty())
            folder = QStringLiteral("f%1").arg(++m_folder);
        QJsonArray files;
        for (const QString& id : ids)
            files.append(QStringLiteral("%1.song|%1|pk%1|S%1|%2").arg(id, folder));
        const int before = m_host->LinesOf(QStringLiteral("MAININFOR")).size();
        m_host->Write(QStringLiteral("send ") +
                      Inline({{"user", "1001"}, {"cookie", kCookie}, {"parent", folder}, {"id", current},
                              {"setting", 0}, {"version", "30.1"}, {"isNew", 1}, {"files", files}}));
        m_host->WaitLine(QStringLiteral("MAININFOR"), LineProcess::kWaitMs, before + 1);
        return folder;
    }

    // Records the sink while the event loop runs: until `done` holds (at
    // most `maxMs`), then `afterMs` more. With `started`, the recording
    // has been started by the caller.
    static constexpr int kMaxListenMs = 90000;
    QVector<ToneRun> ListenUntil(const std::function<bool()>& done, int afterMs, int maxMs = kMaxListenMs,
                                 bool started = false) {
        if (!started && !m_sound.StartRecording())
            return {};
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < maxMs)
            QTest::qWait(100);
        QTest::qWait(afterMs);
        return Heard(m_sound.StopRecording());
    }
    static QVector<ToneRun> Heard(const QByteArray& pcm) {
        const QVector<ToneRun> runs = ToneRuns(pcm, kTones);
        QString text;
        for (const ToneRun& r : runs)
            text += QStringLiteral("%1:%2 ").arg(r.hz).arg(r.ms);
        qInfo("heard %s", qPrintable(text));
        return runs;
    }
    static bool Titled(const QSignalSpy& titles, const QString& name) {
        for (const QList<QVariant>& t : titles) {
            if (t.at(0).toString() == name)
                return true;
        }
        return false;
    }
    QVector<ToneRun> Listen(int ms) {
        return ListenUntil([] { return true; }, ms);
    }
    // Until the window has started `count` songs (title changes of `titles`)
    // and `count` songs have been heard (what the sink plays reaches the
    // recording later, the more so on a loaded machine), at most
    // kMaxListenMs.
    QVector<ToneRun> ListenToSongs(const QSignalSpy& titles, int count) {
        return ListenUntil(
            [&] { return titles.size() >= count && ToneOrder(ToneRuns(m_sound.Recorded(), kTones)).size() >= count; },
            0);
    }
    // Until song `name` has started (a title of `titles`) and its tone `hz`
    // has been heard for most of the song's length, at most `maxMs`: a
    // wrong song heard first or instead is in the runs returned.
    QVector<ToneRun> ListenUntilSong(const QSignalSpy& titles, const QString& name, int hz, int maxMs = kMaxListenMs,
                                     bool started = false) {
        return ListenUntil(
            [&] {
                return Titled(titles, name) &&
                       ToneMs(ToneRuns(m_sound.Recorded(), kTones), hz) >= kSongSeconds * 1000 * 0.8;
            },
            0, maxMs, started);
    }

    // Song `id` chosen as the user does: a click on its name in the list.
    // The list takes the click by a queued call: only that call is
    // delivered here, no timer runs.
    void ClickSong(const QString& id) {
        CPlayListView* view = m_window->Content()->SongView();
        for (CListItem* item : view->VisibleItems()) {
            if (item->GetId() != id)
                continue;
            QLabel* name = static_cast<CPlayItem*>(item)->NameLabel();
            const QPoint onText(4, name->height() / 2);
            widgetevents::Move(name, onText, Qt::NoButton);
            QTest::mouseClick(name, Qt::LeftButton, {}, onText);
            QCoreApplication::sendPostedEvents(view, QEvent::MetaCall);
            return;
        }
        QFAIL(qPrintable(QStringLiteral("no row for %1").arg(id)));
    }
    void ClickNext() {
        auto* next = m_window->BottomBar()->findChild<CLabelButton*>(QStringLiteral("nextBtn"));
        QVERIFY(next);
        QTest::mouseClick(next, Qt::LeftButton, {}, next->rect().center());
    }
    int PlayRequests(const QString& song = QString()) {
        int n = 0;
        for (const QJsonValue& r : m_service.Requests(QStringLiteral("/pc/music/musicplay"))) {
            if (song.isEmpty() || r.toObject().value("args").toObject().value("music_id").toString() == song)
                ++n;
        }
        return n;
    }

    static int Mode(int mode) {
        DataCenter::getInstance()->SetPlayMode(mode);
        return mode;
    }

private slots:
    void initTestCase() {
        if (!OutputTestSound::Available())
            QSKIP("no sound server (PULSE_SERVER) to play into");
        PlayerExit::SetEndProcess(false);
        m_log = std::make_unique<StderrCapture>();
        QVERIFY(m_log->IsActive());
        QVERIFY(m_media.isValid());
        QVERIFY(MakeTone(m_media.filePath("a.mp3"), "mp3", kA, kSongSeconds));
        QVERIFY(MakeTone(m_media.filePath("b.flac"), "flac", kB, kSongSeconds));
        QVERIFY(MakeTone(m_media.filePath("c.ogg"), "ogg", kC, kSongSeconds));

        QJsonObject music{{"pka", QJsonObject{{"url", "{base}/media/a.mp3" + kSigned}}},
                          {"pkno1", QJsonObject{{"error", "拒绝1"}}},
                          {"pkno2", QJsonObject{{"error", "拒绝2"}}},
                          {"pkno3", QJsonObject{{"error", "拒绝3"}}},
                          {"pkb", QJsonObject{{"url", "{base}/media/b.flac" + kSigned}}},
                          {"pkc", QJsonObject{{"url", "{base}/media/c.ogg" + kSigned}}},
                          {"pkgone", QJsonObject{{"url", "{base}/media/gone.mp3"}}},
                          {"pkrefused", QJsonObject{{"error", "<b>版权</b>受限"}}},
                          {"pkblocked", QJsonObject{{"url", "{base}/media/b.flac"}}}};
        // Many more songs at 880 Hz, for a random pick to land on.
        for (int i = 0; i < kManySongs; ++i)
            music.insert(QStringLiteral("pkr%1").arg(i), QJsonObject{{"url", "{base}/media/c.ogg"}});
        QJsonObject supervision{{"pkblocked", QJsonObject{{"code", 2003},
                                                          {"msg", "含<违规>内容"},
                                                          {"appeal_unique_ids", "ap1"},
                                                          {"label", "L"}}}};
        QVERIFY2(m_service.Start({{"users", QJsonArray{QJsonObject{{"user_id", "1001"}, {"cookie", kCookie}}}},
                                  {"music", music},
                                  {"supervision", supervision}},
                                 m_media.path()),
                 qPrintable(m_service.Error()));
        QVERIFY(m_service.UseForClient({"timeout_ms=5000"}));

        MusicEngineInit();
        QVERIFY(m_sound.Start(QStringLiteral("tunedeck")));
        m_host = StartLockedStandin(QProcessEnvironment::systemEnvironment(), 600000);
        QVERIFY(m_host);
        m_window = std::make_unique<Player>();
        m_window->show();
        m_host->Write(QStringLiteral("connect tunedeck"));
        QVERIFY(!m_host->WaitLine(QStringLiteral("CONNECTED")).isEmpty());

        // A tip is taken as it shows (it may go again within the same turn
        // of a loaded event loop), and a new text while it stays.
        m_window->TipLabel()->installEventFilter(this);
        connect(&m_tipWatch, &QTimer::timeout, this, &TestTunedeckPlayback::NoteTip);
        m_tipWatch.start(50);
    }

    void cleanupTestCase() {
        m_window.reset();
        m_host.reset();
        m_sound.Stop();
        m_log.reset();
    }

    void init() {
        m_tips.clear();
        Mode(PLAY_MODE_LIST_LOOP);
    }

    // Nothing plays between the tests.
    void cleanup() {
        m_sound.StopRecording();
        QVERIFY(m_service.UseForClient({"timeout_ms=5000"}));
        DataCenter* dc = DataCenter::getInstance();
        dc->SetCurrentId(QString());
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->Opening(), 20000);
        Media::GetInstance()->Close();
        dc->SetLastError(PLAY_ERROR_NONE, QString());
        m_window->HidePlayTip();
        m_window->setWindowTitle(QString());   // each test sees its songs' titles come
        QTest::qWait(600);
    }

    // List loop: a, b, c, then a again; the title follows the song.
    void listLoopPlaysInOrderAndWraps() {
        QSignalSpy titles(m_window.get(), &QWidget::windowTitleChanged);
        SendList({"a", "b", "c"}, "a");
        const QVector<ToneRun> runs = ListenToSongs(titles, 4);
        const QVector<int> order = ToneOrder(runs);
        QVERIFY2(order.size() >= 4, "fewer than four songs heard");
        QCOMPARE(order.mid(0, 4), (QVector<int>{kA, kB, kC, kA}));
        QStringList seen;
        for (const QList<QVariant>& t : titles)
            seen << t.at(0).toString();
        QVERIFY2(seen.join(',').startsWith(QStringLiteral("a.song,b.song,c.song,a.song")), qPrintable(seen.join(',')));
    }

    // Random: whatever is picked lies in the list, and songs follow one
    // another.
    void randomStaysInList() {
        Mode(PLAY_MODE_RANDOM);
        SendList({"a", "b", "c"}, "c");
        // A random pick may be the same song again: no title to wait for.
        const QVector<ToneRun> runs = Listen(static_cast<int>(kSongSeconds * 3 * 1000 + 6000));
        int heard = 0;
        for (int hz : kTones)
            heard += ToneMs(runs, hz);
        // Three songs' worth of sound: the player went on after the first.
        QVERIFY2(heard > kSongSeconds * 2 * 1000, qPrintable(QString::number(heard)));
        QCOMPARE(ToneOrder(runs).value(0), kC);
        const QString current = DataCenter::getInstance()->GetCurrentId();
        QVERIFY2(QStringList({"a", "b", "c"}).contains(current), qPrintable(current));
    }

    // Single repeat: the song starts again, nothing else plays.
    void singleRepeats() {
        Mode(PLAY_MODE_SINGLE);
        SendList({"a", "b", "c"}, "b");
        const QVector<ToneRun> runs = Listen(static_cast<int>(kSongSeconds * 3 * 1000 + 2000));
        QCOMPARE(ToneOrder(runs), QVector<int>{kB});
        QVERIFY2(ToneMs(runs, kB) > kSongSeconds * 2 * 1000, qPrintable(QString::number(ToneMs(runs, kB))));
        QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("b"));
    }

    // Songs that cannot play: a URL answering 404 and a refused play
    // request show their tips and the next song plays; a blocked song with
    // an appeal stays, silent, with its tip. Service texts are escaped.
    void songsThatCannotPlay_data() {
        QTest::addColumn<QString>("song");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<bool>("skipped");
        QTest::newRow("404") << "gone" << "播放失败" << true;
        QTest::newRow("refused") << "refused" << "&lt;b&gt;版权&lt;/b&gt;受限" << true;
        QTest::newRow("blocked") << "blocked" << "含&lt;违规&gt;内容" << false;
    }
    void songsThatCannotPlay() {
        QFETCH(QString, song);
        QFETCH(QString, tip);
        QFETCH(bool, skipped);
        QSignalSpy titles(m_window.get(), &QWidget::windowTitleChanged);
        SendList({song, "c", "a"}, song);
        const QVector<ToneRun> runs = skipped ? ListenUntilSong(titles, QStringLiteral("c.song"), kC)
                                              : Listen(static_cast<int>(kSongSeconds * 1000 * 2));
        QVERIFY2(!m_tips.isEmpty(), "no tip shown");
        QVERIFY2(m_tips.first().contains(tip), qPrintable(m_tips.join('|')));
        QCOMPARE(m_window->TipLabel()->styleSheet(), QStringLiteral("color:#ff0000;"));
        if (skipped) {
            QCOMPARE(ToneOrder(runs).value(0), kC);
        } else {
            QCOMPARE(ToneOrder(runs), QVector<int>());
            QCOMPARE(DataCenter::getInstance()->GetCurrentId(), song);
            // The appeal link is the only markup.
            QVERIFY(m_tips.last().contains(QStringLiteral("申诉")));
            QVERIFY(m_window->TipLabel()->isVisible());
        }
    }

    // Single repeat with a song that cannot be opened: one failed open,
    // the tip, and the player stays stopped on it (no seek of the closed
    // session, no reopening at each tick) until the host names it again.
    void singleRepeatGivesUpOnFailure() {
        Mode(PLAY_MODE_SINGLE);
        SendList({"gone", "a"}, "gone");
        QTRY_VERIFY_WITH_TIMEOUT(!m_tips.isEmpty(), 20000);
        QVERIFY(m_tips.first().contains(QStringLiteral("播放失败")));
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->Opening(), 20000);
        const int opened = m_service.Requests(QStringLiteral("/media/gone.mp3")).size();
        QVERIFY(opened >= 1);
        QTest::qWait(3000);
        QCOMPARE(m_service.Requests(QStringLiteral("/media/gone.mp3")).size(), opened);
        QCOMPARE(Media::GetInstance()->GetState(), int(MEDIA_STATE_STOPPED));
        QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("gone"));
        // Named again by the host: tried again.
        SendList({"gone", "a"}, "gone");
        QTRY_VERIFY_WITH_TIMEOUT(m_service.Requests(QStringLiteral("/media/gone.mp3")).size() > opened, 20000);
    }

    // A new folder restarts the play-URL thread, although its request for
    // the old folder's song hangs: the new folder's song plays.
    void newFolderRestartsUrlThread() {
        QVERIFY(m_service.Script({{"path", "/pc/music/musicplay"}, {"never_answer", true}, {"times", 1}}));
        SendList({"a", "b"}, "a");
        QTRY_VERIFY_WITH_TIMEOUT(m_service.Requests(QStringLiteral("/pc/music/musicplay")).size() >= 1, 15000);
        QSignalSpy titles(m_window.get(), &QWidget::windowTitleChanged);
        SendList({"c", "a"}, "c");
        const QVector<ToneRun> runs = ListenUntilSong(titles, QStringLiteral("c.song"), kC);
        QCOMPARE(ToneOrder(runs).value(0), kC);
    }

    // A choice just before a song's end (the next button, or a click on a
    // name) is the song that plays next, in every play mode: the end of
    // the song that played moves nothing on from the choice (no song after
    // it, no random song, no start again). Made so by construction: the
    // choice is made while "a" plays, then the test holds the GUI thread,
    // so that the window's play check cannot act on the choice, until the
    // engine has ended "a" and for a whole song's length more; only then
    // may the check open the chosen "b".
    void choiceJustBeforeTheEnd_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("click");   // a click on the name, else the next button
        for (const bool click : {false, true}) {
            const char* how = click ? "click" : "next button";
            QTest::newRow(qPrintable(QStringLiteral("list loop, %1").arg(how))) << int(PLAY_MODE_LIST_LOOP) << click;
            QTest::newRow(qPrintable(QStringLiteral("random, %1").arg(how))) << int(PLAY_MODE_RANDOM) << click;
            QTest::newRow(qPrintable(QStringLiteral("single, %1").arg(how))) << int(PLAY_MODE_SINGLE) << click;
        }
    }
    void choiceJustBeforeTheEnd() {
        QFETCH(int, mode);
        QFETCH(bool, click);
        Mode(mode);
        // "a" (440 Hz), then "b" (660 Hz), the one chosen; after "a" in list
        // order, and every other song a random pick could land on: 880 Hz.
        QStringList ids{"a", "b"};
        if (mode == PLAY_MODE_RANDOM) {
            for (int i = 0; i < kManySongs; ++i)
                ids << QStringLiteral("r%1").arg(i);
        } else {
            ids << QStringLiteral("c");
        }
        QVERIFY(m_service.ClearRequests());
        QSignalSpy titles(m_window.get(), &QWidget::windowTitleChanged);
        SendList(ids, "a");
        Media* media = Media::GetInstance();
        int current = 0, total = 0;
        // "a" plays, one second of it at least.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->PlayingId() == QStringLiteral("a") && !m_window->Opening() &&
                                     media->GetState() == MEDIA_STATE_PLAYING &&
                                     (media->GetProgress(current, total), current >= 1),
                                 30000);
        QSignalSpy chosenTitle(m_window.get(), &QWidget::windowTitleChanged);
        QVERIFY(m_sound.StartRecording());
        if (click)
            ClickSong(QStringLiteral("b"));
        else
            ClickNext();
        QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("b"));
        // No event is handled from here: the end of "a" comes before the
        // window's next play check.
        const int serial = media->GetSerial();
        QElapsedTimer t;
        t.start();
        while (media->GetState() != MEDIA_STATE_STOPPED && media->GetSerial() == serial && t.elapsed() < 30000)
            QThread::msleep(5);
        QVERIFY2(t.elapsed() < 30000, "the song did not end");
        QThread::msleep(static_cast<unsigned long>(kSongSeconds * 1000 + 500));
        const QString afterTheEnd = DataCenter::getInstance()->GetCurrentId();
        // No other song became current meanwhile: the service was asked
        // for these two only (once "b" has played, the next may be asked).
        const int othersAsked = PlayRequests() - PlayRequests("a") - PlayRequests("b");
        const QVector<ToneRun> runs = ListenUntilSong(chosenTitle, QStringLiteral("b.song"), kB, 30000, true);
        QCOMPARE(ToneOrder(runs).mid(0, 2), (QVector<int>{kA, kB}));
        // What was left of "a" when "b" was chosen, and no more of it.
        QVERIFY2(ToneMs(runs, kA) < kSongSeconds * 1000, qPrintable(QString::number(ToneMs(runs, kA))));
        QCOMPARE(ToneMs(runs, kC), 0);
        QCOMPARE(afterTheEnd, QStringLiteral("b"));
        QCOMPARE(othersAsked, 0);
    }

    // A play request that hangs for one song holds nothing up: the song
    // chosen next, in the list or by the host in the same folder, is asked
    // for and plays while the other request is still unanswered (the
    // service holds it for up to a minute, the client's time-out is
    // longer still; the wait here is half of that).
    void hungRequestHoldsNothingUp_data() {
        QTest::addColumn<bool>("host");
        QTest::newRow("click in the list") << false;
        QTest::newRow("host names the song") << true;
    }
    void hungRequestHoldsNothingUp() {
        QFETCH(bool, host);
        // "b" repeats: no other song is asked for once it has played.
        Mode(PLAY_MODE_SINGLE);
        QVERIFY(m_service.ClearRequests());
        QVERIFY(m_service.UseForClient({"timeout_ms=120000"}));
        QVERIFY(m_service.Script({{"path", "/pc/music/musicplay"},
                                  {"query", QJsonObject{{"music_id", "a"}}},
                                  {"never_answer", true},
                                  {"times", 1}}));
        const QString folder = SendList({"a", "b"}, "a");
        QTRY_COMPARE_WITH_TIMEOUT(PlayRequests("a"), 1, 15000);
        QSignalSpy titles(m_window.get(), &QWidget::windowTitleChanged);
        QVERIFY(m_sound.StartRecording());
        if (host)
            SendList({"a", "b"}, "b", folder);
        else
            ClickSong(QStringLiteral("b"));
        const QVector<ToneRun> runs = ListenUntilSong(titles, QStringLiteral("b.song"), kB, 30000, true);
        QVERIFY2(Titled(titles, QStringLiteral("b.song")), "the chosen song did not play");
        QCOMPARE(ToneOrder(runs).value(0), kB);
        QCOMPARE(PlayRequests("b"), 1);
        QCOMPARE(PlayRequests("a"), 1);   // given up, not asked again
        QVERIFY(m_service.ClearRequests());
    }

    // A list whose every song is refused: each is asked for once, the last
    // one stays current with its tip, nothing plays, and no request
    // follows, also past the 10 s after which a song without its URL may
    // be asked for again. The host naming a song goes round the list once
    // more, and stops again.
    void everySongRefused() {
        QVERIFY(m_service.ClearRequests());
        const QStringList ids{"no1", "no2", "no3"};
        const QString folder = SendList(ids, "no1");
        QTRY_COMPARE_WITH_TIMEOUT(PlayRequests(), 3, 20000);
        const QVector<ToneRun> runs = Listen(11000);
        QCOMPARE(ToneOrder(runs), QVector<int>());
        QCOMPARE(PlayRequests(), 3);
        for (const QString& id : ids)
            QCOMPARE(PlayRequests(id), 1);
        QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("no3"));
        QVERIFY(m_window->TipLabel()->isVisible());
        QVERIFY2(m_window->TipLabel()->text().contains(QStringLiteral("拒绝3")), qPrintable(m_window->TipLabel()->text()));

        SendList(ids, "no2", folder);
        QTRY_COMPARE_WITH_TIMEOUT(PlayRequests(), 6, 20000);
        QTest::qWait(3000);
        QCOMPARE(PlayRequests(), 6);
        QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("no1"));
        QVERIFY(m_service.ClearRequests());
    }

    // Last: the log of everything above, written at the default level.
    void logKeepsLoginAndAddresses() {
        const QString log = m_log->Text();
        QVERIFY2(log.contains(QStringLiteral("[Media]open url:") + m_service.Base()), "the run logged no open");
        QVERIFY2(!log.contains(kCookie), "the login cookie is in the log");
        QVERIFY2(!log.contains(kSignature), "a song's signature is in the log");
        QVERIFY2(!log.contains(QStringLiteral("/media/a.mp3")), "a song's address is in the log");
    }
};

QTEST_MAIN(TestTunedeckPlayback)
#include "tst_tunedeck_playback.moc"
