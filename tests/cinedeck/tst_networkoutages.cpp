// Videos played through a poor network: the player window in this process,
// the stand-in host as its peer and the stand-in service as the media host,
// reached through a proxy the test turns as a network turns (NetworkProxy):
// slow to answer, refusing or resetting connections, or silent, for a while
// or for good. An honest bad network is waited out: a host whose first
// byte comes 12 s late plays, at the open and at a resume's byte range; an
// outage of a minute, refused or silent, in the middle of a video is ridden
// out, the video playing on from its place once the network is back; a
// network silent 12 s of every 25 plays the video to its end without a
// reopening. An outage longer than the window the player waits is given up
// with the network tip, the place kept and saved, the next video not
// opened, after a handful of reopenings at most one a second. A video
// that stalls is reopened a second after, and an outage after one ridden
// out, begun by a seek, is timed afresh from its own stall. While the
// window waits for the network, a seek to the start plays the video from
// there (and is the place saved if the window ends first), and choosing it
// again opens it at once. A host that answers a reopening with an error,
// or with redirects to itself, is given up at once, one that closes it
// without a word is waited for; neither is asked more than once a second. Where
// waiting the real figures out would add minutes, the cases shorten the
// silence limit and the window through the engine's settings.
#include "common/clientfixture.h"
#include "common/listfixture.h"
#include "datacenter.h"
#include "dirnode.h"
#include "engineinit.h"
#include "engineoutputinit.h"
#include "lineprocess.h"
#include "media.h"
#include "mediastate.h"
#include "networkproxy.h"
#include "player.h"
#include "playerexit.h"
#include "playersessionkit.h"
#include "playlistview.h"
#include "quietlimit.h"
#include "myslider.h"
#include "siderbar.h"
#include "standinservice.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <memory>

namespace {
// How long what surely comes may take (an open, a save, a reopening after
// the 5-s housekeeping) on a machine loaded many times over.
constexpr int kWaitMs = 60000;
const QString kFolder = QStringLiteral("d1");
const QString kNetworkTip = QStringLiteral("    网络异常");
const QString kOpenFailedTip = QStringLiteral("    媒体打开失败");
// The shortened figures: a transfer silent this long is cut (as is an
// open, all its attempts, or a read that takes longer), an outage is waited
// out this long.
constexpr int kShortQuietSeconds = 5;
constexpr int kShortWindowMs = 30000;

QString FileId(int n) {
    return QStringLiteral("f%1").arg(n);
}
QString Pick(int n) {
    return QStringLiteral("pk%1").arg(n);
}

// A noise picture, some 130 KB a second, a key frame every second: what is
// read ahead of the place is a few seconds when the network is little
// faster than that.
bool MakeNoisyClip(const QString& path, int seconds) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  QStringLiteral("nullsrc=s=160x120:r=10:d=%1,geq=random(1)*255:128:128").arg(seconds), "-g", "10",
                  "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-movflags", "+faststart", path});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}

using PlayerSessionKit::Save;
}   // namespace

class TestNetworkOutages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void slowFirstByte_data();
    void slowFirstByte();
    void outageRiddenOut_data();
    void outageRiddenOut();
    void flappingNetworkPlaysToItsEnd();
    void outageOutlastsWindow_data();
    void outageOutlastsWindow();
    void seekToStartWhileWaiting_data();
    void seekToStartWhileWaiting();
    void chosenAgainWhileWaiting();
    void failedReopeningIsPaced_data();
    void failedReopeningIsPaced();
    void stallReopenedAfterItsPause();
    void outageAfterOneRiddenOutBegunBySeek_data();
    void outageAfterOneRiddenOutBegunBySeek();
    void redirectLoopIsTheHostsAnswer();

private:
    // The host's list record of the folder, file `id` to play.
    void SendList(const QString& id);
    void StoreHistory(int n, int seconds);
    QList<Save> Saves(int n);
    // The requests of the clip that reached the media host.
    int ClipRequests();
    int Position() const;
    // Waits until the window plays file `id` past second `after`.
    bool WaitPlaying(const QString& id, int after, int ms = kWaitMs);
    // The network a little faster than the clip: a few seconds read ahead.
    void ThrottleToClip();
    // The transfers of a silent network are cut after kShortQuietSeconds,
    // and an outage is waited out kShortWindowMs.
    void ShortenFigures();
    void CloseWindow();
    // The network refuses from 20 s past `from` on: waits until the video
    // has stalled and its reopening failed, the window waiting to reopen
    // it; `stall` is where it stalled.
    void StallUntilWaiting(int from, int& stall);

    std::unique_ptr<LineProcess> m_host;
    std::unique_ptr<Player> m_window;
    StandinService m_service;
    NetworkProxy m_network;
    QTemporaryDir m_dir;
    QString m_clip;
    int m_clipSeconds = 120;
};

void TestNetworkOutages::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        QSKIP("needs the ffmpeg command");
    PlayerExit::SetEndProcess(false);
    EngineInit();
    EngineOutputInit();
    QVERIFY(m_dir.isValid());
    m_clip = QStringLiteral("noisy.mp4");
    QVERIFY(MakeNoisyClip(m_dir.filePath(m_clip), m_clipSeconds));
    // Files f1 and f2 play the clip, through the network.
    QVERIFY2(m_service.Start({}, m_dir.path()), qPrintable(m_service.Error()));
    QVERIFY(m_network.Start(static_cast<quint16>(QUrl(m_service.Base()).port())));
    QJsonArray files;
    QJsonObject play;
    for (int n = 1; n <= 2; ++n) {
        files.append(QJsonObject{{"id", FileId(n)}, {"pick", Pick(n)}, {"sha1", QStringLiteral("S%1").arg(n)},
                                 {"name", m_clip}, {"parent", kFolder}});
        play.insert(Pick(n), QJsonObject{{"user_def", 1},
                                         {"file_name", m_clip},
                                         {"video_url", QJsonArray{QJsonObject{
                                                           {"url", m_network.Base() + QStringLiteral("/media/") + m_clip},
                                                           {"definition", 1},
                                                           {"title", "标清"}}}}});
    }
    const QJsonObject state{{"users", ClientFixture::Users()},
                            {"files", files},
                            {"folders", QJsonArray{QJsonObject{{"id", kFolder}, {"name", "demo"}, {"parent", "0"}}}},
                            {"play", play}};
    QVERIFY(!m_service.Admin(QStringLiteral("state"), "POST", state).isEmpty());
    QVERIFY(m_service.UseForClient());
    m_host = StartLockedStandin();
    QVERIFY(m_host);
}

void TestNetworkOutages::init() {
    DataCenter::getInstance()->SetDir(CDirNode());
    DataCenter::getInstance()->SetCurrentId(QString());
    m_window = std::make_unique<Player>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_host->Write(QStringLiteral("connect cinedeck"));
    QVERIFY(!m_host->WaitResult(QStringLiteral("CONNECTED")).isEmpty());
}

void TestNetworkOutages::cleanup() {
    if (!m_host->IsRunning())
        qWarning() << "host gone:" << m_host->Lines() << m_host->Stderr();
    m_window.reset();
    Media* media = Media::GetInstance();
    media->Close();
    media->ForgetCuts();
    media->SetIoTimeout(30);
    media->SetOutageWindow(0);
    QuietLimit::Set(0);
    m_network.SetState(NetworkProxy::State::Up);
    m_network.SetRate(0);
    m_network.SetFirstByteDelay(0);
    m_network.ClearCounts();
    m_service.Admin(QStringLiteral("script"), "DELETE");
    QVERIFY(!m_service.Admin(QStringLiteral("state"), "POST", QJsonObject{{"history", QJsonArray()}}).isEmpty());
    QVERIFY(m_service.ClearRequests());
}

void TestNetworkOutages::cleanupTestCase() {
    m_window.reset();
    m_host.reset();
}

void TestNetworkOutages::SendList(const QString& id) {
    QStringList entries;
    for (int n = 1; n <= 2; ++n)
        entries.append(QStringLiteral("%1|%2|%3|S%4|%5").arg(m_clip, FileId(n), Pick(n)).arg(n).arg(kFolder));
    QVERIFY(PlayerSessionKit::SendList(*m_host, PlayerSessionKit::ListRecord(kFolder, entries, id), kWaitMs));
}

void TestNetworkOutages::StoreHistory(int n, int seconds) {
    const QJsonArray history{QJsonObject{
        {"file_id", FileId(n)}, {"file_name", m_clip}, {"pick_code", Pick(n)}, {"time", seconds}, {"watch_end", 0}}};
    QVERIFY(!m_service.Admin(QStringLiteral("state"), "POST", QJsonObject{{"history", history}}).isEmpty());
}

QList<Save> TestNetworkOutages::Saves(int n) {
    return PlayerSessionKit::Saves(m_service, Pick(n));
}

int TestNetworkOutages::ClipRequests() {
    return m_service.Requests(QStringLiteral("/media/") + m_clip).size();
}

int TestNetworkOutages::Position() const {
    return PlayerSessionKit::Position();
}

bool TestNetworkOutages::WaitPlaying(const QString& id, int after, int ms) {
    return PlayerSessionKit::WaitPlaying(*m_window, id, after, ms);
}

void TestNetworkOutages::ThrottleToClip() {
    const qint64 bytes = QFileInfo(m_dir.filePath(m_clip)).size();
    m_network.SetRate(static_cast<int>(bytes * 13 / 10 / m_clipSeconds));
}

void TestNetworkOutages::ShortenFigures() {
    QuietLimit::Set(kShortQuietSeconds * 1000);
    Media::GetInstance()->SetIoTimeout(kShortQuietSeconds);
    Media::GetInstance()->SetOutageWindow(kShortWindowMs);
}

void TestNetworkOutages::CloseWindow() {
    m_window->close();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), kWaitMs);
}

void TestNetworkOutages::StallUntilWaiting(int from, int& stall) {
    Media* media = Media::GetInstance();
    QVERIFY(WaitPlaying(FileId(1), from + 20));
    m_network.SetState(NetworkProxy::State::Refused);
    stall = Position();
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     if (media->GetState() == MEDIA_STATE_PLAYING)
                         stall = qMax(stall, Position());
                     return m_window->OpenedFileId().isEmpty() && !m_window->IsOpening() &&
                            m_window->TipLabel()->text().contains(QStringLiteral("重新连接"));
                 },
                 2 * kWaitMs),
             qPrintable(QStringLiteral("at %1 s, tip \"%2\"").arg(Position()).arg(m_window->TipLabel()->text())));
}

void TestNetworkOutages::slowFirstByte_data() {
    QTest::addColumn<bool>("laterRangesOnly");
    QTest::addColumn<int>("stored");
    QTest::newRow("every answer 12 s late") << false << 0;
    QTest::newRow("byte ranges past byte 0 12 s late, resumed at 40 s") << true << 40;
}

// A host whose answers come 12 s after their request, at the real figures:
// the open waits for them, and so does a resume's byte range; the video
// plays, its host asked no more than the open and the resume need.
void TestNetworkOutages::slowFirstByte() {
    QFETCH(bool, laterRangesOnly);
    QFETCH(int, stored);
    if (stored > 0)
        StoreHistory(1, stored);
    m_network.SetFirstByteDelay(12000, laterRangesOnly);
    SendList(FileId(1));
    QVERIFY2(WaitPlaying(FileId(1), stored + 2, 2 * kWaitMs),
             qPrintable(QStringLiteral("at %1 s, %2 requests, tip \"%3\"")
                            .arg(Position())
                            .arg(ClipRequests())
                            .arg(m_window->TipLabel()->text())));
    QVERIFY2(ClipRequests() <= 3, qPrintable(QString::number(ClipRequests())));
    QCOMPARE(Media::GetInstance()->StreamFailed(), false);
}

void TestNetworkOutages::outageRiddenOut_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("outageSeconds");
    QTest::addColumn<bool>("shortened");
    QTest::newRow("refused for 60 s") << int(NetworkProxy::State::Refused) << 60 << false;
    QTest::newRow("silent for 20 s, silence limit 5 s, window 30 s")
        << int(NetworkProxy::State::Silent) << 20 << true;
    QTest::newRow("resetting for 20 s, window 30 s") << int(NetworkProxy::State::Reset) << 20 << true;
}

// The network fails 10 s into a video, a few seconds read ahead: the video
// stalls, and is reopened at its place while the network gives no answer;
// once it is back, the video plays on from there, no error shown, its place
// never saved as watched to the end nor moved back.
void TestNetworkOutages::outageRiddenOut() {
    QFETCH(int, state);
    QFETCH(int, outageSeconds);
    QFETCH(bool, shortened);
    if (shortened)
        ShortenFigures();
    ThrottleToClip();
    SendList(FileId(1));
    QVERIFY(WaitPlaying(FileId(1), 10));
    m_network.SetState(NetworkProxy::State(state));
    QElapsedTimer outage;
    outage.start();
    Media* media = Media::GetInstance();
    // The place where the video stalls: it plays no further than that.
    int stall = Position();
    while (outage.elapsed() < outageSeconds * 1000) {
        stall = qMax(stall, Position());
        QTest::qWait(100);
    }
    const int sessionsBefore = ClipRequests();
    m_network.SetState(NetworkProxy::State::Up);
    QVERIFY2(WaitPlaying(FileId(1), stall + 3, 2 * kWaitMs),
             qPrintable(QStringLiteral("at %1 s, stalled at %2 s, state %3, tip \"%4\"")
                            .arg(Position())
                            .arg(stall)
                            .arg(media->GetState())
                            .arg(m_window->TipLabel()->text())));
    // From the place: a reopening there, or the transfer that was held.
    QVERIFY2(qAbs(media->OpenStart() - stall) <= 2,
             qPrintable(QStringLiteral("opened at %1 s, stalled at %2 s").arg(media->OpenStart()).arg(stall)));
    QVERIFY(m_window->TipLabel()->text() != kNetworkTip);
    QVERIFY2(ClipRequests() - sessionsBefore <= 3, qPrintable(QString::number(ClipRequests() - sessionsBefore)));
    CloseWindow();
    for (const Save& save : Saves(1)) {
        QVERIFY2(!save.end, qPrintable(QString::number(save.time)));
        QVERIFY2(save.time >= stall - 2, qPrintable(QStringLiteral("saved %1 s, stalled at %2 s").arg(save.time).arg(stall)));
    }
}

// A network silent 12 s of every 25 (TCP loses nothing), at the real
// figures: no transfer is cut for it, the video stalls a while at each
// silence and plays on to its end, watched to its end once.
void TestNetworkOutages::flappingNetworkPlaysToItsEnd() {
    ThrottleToClip();
    StoreHistory(1, 60);
    SendList(FileId(1));
    QVERIFY(WaitPlaying(FileId(1), 60));
    QTimer flap;
    int tick = 0;
    connect(&flap, &QTimer::timeout, this, [&] {
        // Seconds 0 to 12 of every 25 silent.
        const int second = tick++ % 25;
        if (second == 0)
            m_network.SetState(NetworkProxy::State::Silent);
        else if (second == 12)
            m_network.SetState(NetworkProxy::State::Up);
    });
    flap.start(1000);
    const auto watchedToEnd = [] {
        int watch = -1;
        bool end = false;
        DataCenter::getInstance()->GetWatchTime(FileId(1), watch, end);
        return end;
    };
    QVERIFY2(QTest::qWaitFor(watchedToEnd, 4 * kWaitMs),
             qPrintable(QStringLiteral("at %1 s, %2 requests").arg(Position()).arg(ClipRequests())));
    flap.stop();
    m_network.SetState(NetworkProxy::State::Up);
    // The open and the resume's range; nothing reopened.
    QVERIFY2(ClipRequests() <= 2, qPrintable(QString::number(ClipRequests())));
    QList<Save> ends;
    for (const Save& save : Saves(1)) {
        if (save.end)
            ends.append(save);
    }
    QCOMPARE(ends.size(), 1);
    QCOMPARE(ends.first().time, m_clipSeconds);
}

void TestNetworkOutages::outageOutlastsWindow_data() {
    QTest::addColumn<int>("state");
    QTest::newRow("silent") << int(NetworkProxy::State::Silent);
    QTest::newRow("resetting") << int(NetworkProxy::State::Reset);
}

// The network fails for good 10 s into a video (the figures shortened): the
// video is reopened at its place, never twice within a second, until the
// window has passed since the stall; then it is given up with the network
// tip, the next video not opened, nothing asked any more, and its place
// saved, not as watched to the end.
void TestNetworkOutages::outageOutlastsWindow() {
    QFETCH(int, state);
    ShortenFigures();
    ThrottleToClip();
    SendList(FileId(1));
    QVERIFY(WaitPlaying(FileId(1), 10));
    m_network.SetState(NetworkProxy::State(state));
    m_network.ClearCounts();
    QElapsedTimer outage;
    outage.start();
    int stall = Position();
    QElapsedTimer stalled;   // since the position last moved
    stalled.start();
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     if (Position() > stall) {
                         stall = Position();
                         stalled.restart();
                     }
                     return m_window->TipLabel()->text() == kNetworkTip ||
                            m_window->TipLabel()->text() == QStringLiteral("    媒体打开失败");
                 },
                 kShortWindowMs + 4 * kWaitMs),
             qPrintable(QStringLiteral("not given up: at %1 s, %2 connections").arg(Position()).arg(m_network.Connections())));
    QCOMPARE(m_window->TipLabel()->text(), kNetworkTip);
    // Not before the window had passed since the stall, the silence limit
    // past the drop at the latest.
    QVERIFY2(stalled.elapsed() >= kShortWindowMs - 1000,
             qPrintable(QStringLiteral("given up %1 ms after the stall").arg(stalled.elapsed())));
    const QList<qint64> times = m_network.ConnectionTimes();
    QVERIFY2(times.size() >= 3 && times.size() <= 8, qPrintable(QString::number(times.size())));
    for (int i = 1; i < times.size(); ++i)
        QVERIFY2(times[i] - times[i - 1] >= 900, qPrintable(QStringLiteral("connections %1 and %2 %3 ms apart")
                                                                .arg(i - 1)
                                                                .arg(i)
                                                                .arg(times[i] - times[i - 1])));
    // Nothing more is asked, and the window stays on the video.
    const int connections = m_network.Connections();
    QTest::qWait(6000);
    QCOMPARE(m_network.Connections(), connections);
    QCOMPARE(DataCenter::getInstance()->GetCurrentId(), FileId(1));
    CloseWindow();
    const QList<Save> saves = Saves(1);
    QVERIFY(!saves.isEmpty());
    for (const Save& save : saves) {
        QVERIFY2(!save.end, qPrintable(QString::number(save.time)));
        QVERIFY2(qAbs(save.time - stall) <= 2, qPrintable(QStringLiteral("saved %1 s, stalled at %2 s").arg(save.time).arg(stall)));
    }
}

void TestNetworkOutages::seekToStartWhileWaiting_data() {
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("silent");
    QTest::newRow("the network back, then closed") << "back" << false;
    QTest::newRow("closed while still waiting") << "close" << false;
    QTest::newRow("EXIT while still waiting") << "exit" << false;
    QTest::newRow("silent, the seek while a reopening waits for its answer, the network back") << "back" << true;
    QTest::newRow("silent, the seek while a reopening waits for its answer, closed") << "close" << true;
}

// While the window waits to reopen a video that stalled in an outage, the
// user seeks back to its start (Ctrl+Left, 180 s back): once the network
// is back the video plays from its start, and that place is what is saved;
// not the place stored when the video was opened. Closed, or told EXIT by
// the host, while it still waits, the start the user chose is saved. So
// it is when the network is silent and the seek comes while a reopening's
// open still waits for its answer.
void TestNetworkOutages::seekToStartWhileWaiting() {
    QFETCH(QString, then);
    QFETCH(bool, silent);
    QuietLimit::Set(kShortQuietSeconds * 1000);
    Media* media = Media::GetInstance();
    media->SetOutageWindow(4 * kWaitMs);
    StoreHistory(1, 40);
    ThrottleToClip();
    SendList(FileId(1));
    int stall = 0;
    if (silent) {
        media->SetIoTimeout(kShortQuietSeconds);
        QVERIFY(WaitPlaying(FileId(1), 60));
        m_network.SetState(NetworkProxy::State::Silent);
        m_network.ClearCounts();
        stall = Position();
        // The transfer under way is cut by the silence limit; the request
        // of the reopening that follows is held without an answer.
        QVERIFY2(QTest::qWaitFor([&] { return m_window->Reconnecting() && m_window->IsOpening() &&
                                              m_network.Connections() >= 1; },
                                 2 * kWaitMs),
                 qPrintable(QStringLiteral("at %1 s, tip \"%2\"").arg(Position()).arg(m_window->TipLabel()->text())));
    } else {
        StallUntilWaiting(40, stall);
    }
    QTest::keyClick(m_window.get(), Qt::Key_Left, Qt::ControlModifier);
    if (then != QLatin1String("back")) {
        const int marker = Saves(1).size();
        if (then == QLatin1String("close"))
            m_window->close();
        else
            m_host->Write(QStringLiteral(R"(send {"id":"EXIT"})"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), kWaitMs);
        const QList<Save> saves = Saves(1);
        QVERIFY2(saves.size() > marker, qPrintable(QStringLiteral("nothing saved at the end, stalled at %1 s").arg(stall)));
        QCOMPARE(saves.last().time, 0);
        QVERIFY(!saves.last().end);
        return;
    }
    m_network.SetState(NetworkProxy::State::Up);
    QVERIFY(WaitPlaying(FileId(1), -1, 2 * kWaitMs));
    // Past the resume an open makes of the video's stored place.
    QVERIFY(QTest::qWaitFor([&] { return Position() >= 3; }, kWaitMs));
    QVERIFY2(Position() < 30, qPrintable(QStringLiteral("playing at %1 s after a seek to the start, stalled at %2 s")
                                             .arg(Position())
                                             .arg(stall)));
    CloseWindow();
    const QList<Save> saves = Saves(1);
    QVERIFY(!saves.isEmpty());
    QVERIFY2(saves.last().time < 30, qPrintable(QStringLiteral("saved %1 s").arg(saves.last().time)));
}

// While the window waits 8 s and more between reopenings (three have got
// no answer), the user chooses the same video in the side list: it is
// opened again at once, not after the pause.
void TestNetworkOutages::chosenAgainWhileWaiting() {
    QuietLimit::Set(kShortQuietSeconds * 1000);
    Media::GetInstance()->SetOutageWindow(4 * kWaitMs);
    ThrottleToClip();
    SendList(FileId(1));
    int stall = 0;
    StallUntilWaiting(0, stall);
    m_network.ClearCounts();
    // The refused network counts nothing: it resets them instead.
    m_network.SetState(NetworkProxy::State::Reset);
    // The third failed: the window waits for its next reopening.
    QVERIFY(QTest::qWaitFor(
        [&] { return m_network.Connections() >= 3 && m_window->Reconnecting() && !m_window->IsOpening(); },
        2 * kWaitMs));
    CPlayListView* list = m_window->SiderBar()->PlayList();
    if (!list->isVisible())
        QTest::keyClick(m_window.get(), Qt::Key_F6);
    QVERIFY(list->isVisible());
    QVERIFY(!m_window->IsOpening());
    // The choice is taken as the click is: its open starts then, not when
    // the pause ends.
    ListFixture::ClickRow(*list, 0);
    QVERIFY2(m_window->IsOpening(), "the choice waits for the pause");
    QVERIFY(QTest::qWaitFor([&] { return m_network.Connections() >= 4; }, kWaitMs));
    // Still waited for, as the reopening it is: not started afresh (a first
    // open tried over and over, then failed).
    QTest::qWait(3000);
    QCOMPARE(DataCenter::getInstance()->GetCurrentId(), FileId(1));
    QVERIFY2(m_window->TipLabel()->text() != QStringLiteral("    媒体打开失败"), "started afresh, failed");
    QVERIFY2(m_network.Connections() == 4, qPrintable(QStringLiteral("%1 connections").arg(m_network.Connections())));
}

void TestNetworkOutages::failedReopeningIsPaced_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("the host answers 503") << "503";
    QTest::newRow("the host closes without an answer") << "drop";
}

// A video whose transfer is cut 10 s in (the figures shortened), and whose
// host then answers every request with 503, or closes it without a word:
// the host is asked at most once a second. One that answers and refuses is
// given up at once, with the open tip; one that gives no answer is waited
// for, as the network is.
void TestNetworkOutages::failedReopeningIsPaced() {
    QFETCH(QString, how);
    ShortenFigures();
    ThrottleToClip();
    SendList(FileId(1));
    QVERIFY(WaitPlaying(FileId(1), 10));
    if (how == QLatin1String("503"))
        QVERIFY(m_service.Script(QJsonObject{{"path", "/media/" + m_clip}, {"status", 503}, {"body", "busy"}}));
    else
        QVERIFY(m_service.Script(QJsonObject{{"path", "/media/" + m_clip}, {"drop", true}}));
    QVERIFY(m_service.ClearRequests());
    // The transfer under way is cut.
    m_network.SetState(NetworkProxy::State::Reset);
    m_network.SetState(NetworkProxy::State::Up);
    m_network.ClearCounts();
    const QString failed = QStringLiteral("    媒体打开失败");
    if (how == QLatin1String("503")) {
        QVERIFY2(QTest::qWaitFor([&] { return m_window->TipLabel()->text() == failed; }, 2 * kWaitMs),
                 qPrintable(m_window->TipLabel()->text()));
        QCOMPARE(ClipRequests(), 1);
    } else {
        // Three reopenings: waited for, not given up.
        QVERIFY2(QTest::qWaitFor([&] { return m_network.Connections() >= 3; }, 2 * kWaitMs),
                 qPrintable(QString::number(m_network.Connections())));
        QVERIFY(m_window->TipLabel()->text() != failed && m_window->TipLabel()->text() != kNetworkTip);
    }
    const QList<qint64> times = m_network.ConnectionTimes();
    for (int i = 1; i < times.size(); ++i)
        QVERIFY2(times[i] - times[i - 1] >= 900, qPrintable(QStringLiteral("%1 connections, %2 and %3 %4 ms apart")
                                                                .arg(times.size())
                                                                .arg(i - 1)
                                                                .arg(i)
                                                                .arg(times[i] - times[i - 1])));
}

// The transfer under way is cut four times in a row (the network resets it
// and is back at once), a few seconds of the video played between: each
// time the video stalls, its reopening is asked within its pause of a
// second and the window's check, not at a housekeeping seconds later.
void TestNetworkOutages::stallReopenedAfterItsPause() {
    ThrottleToClip();
    SendList(FileId(1));
    Media* media = Media::GetInstance();
    QVERIFY(WaitPlaying(FileId(1), 5));
    for (int cut = 1; cut <= 4; ++cut) {
        const int before = Position();
        m_network.SetState(NetworkProxy::State::Reset);
        m_network.SetState(NetworkProxy::State::Up);
        QVERIFY2(QTest::qWaitFor([&] { return media->StreamFailed(); }, kWaitMs), qPrintable(QString::number(cut)));
        QElapsedTimer stalled;
        stalled.start();
        const int connections = m_network.Connections();
        QVERIFY(QTest::qWaitFor([&] { return m_network.Connections() > connections; }, kWaitMs));
        QVERIFY2(stalled.elapsed() <= 3500, qPrintable(QStringLiteral("cut %1: reopened %2 ms after the stall")
                                                           .arg(cut)
                                                           .arg(stalled.elapsed())));
        QVERIFY2(WaitPlaying(FileId(1), before + 3), qPrintable(QStringLiteral("cut %1: at %2 s, tip \"%3\"")
                                                                      .arg(cut)
                                                                      .arg(Position())
                                                                      .arg(m_window->TipLabel()->text())));
    }
}

void TestNetworkOutages::outageAfterOneRiddenOutBegunBySeek_data() {
    QTest::addColumn<int>("percent");
    QTest::newRow("far ahead") << 75;
    QTest::newRow("back before the first stall") << 5;
}

// A refused outage is ridden out and the video plays on, past the window
// since that stall; then the network falls silent and the user seeks far
// ahead, or back before the place of that stall (a click on the bar). The
// seek's request, cut by the silence limit, is a stall of its own: the
// outage is timed afresh from it, its first reopening after a pause of
// 2 s, and once the network is back the video plays on from the place
// sought, never given up.
void TestNetworkOutages::outageAfterOneRiddenOutBegunBySeek() {
    QFETCH(int, percent);
    ShortenFigures();
    ThrottleToClip();
    SendList(FileId(1));
    Media* media = Media::GetInstance();
    int stall = 0;
    StallUntilWaiting(0, stall);
    QElapsedTimer sinceStall;   // the stall was a little earlier
    sinceStall.start();
    m_network.SetState(NetworkProxy::State::Up);
    QVERIFY(WaitPlaying(FileId(1), stall + 3, 2 * kWaitMs));
    QVERIFY(QTest::qWaitFor([&] { return sinceStall.elapsed() > kShortWindowMs + 3000; }, 2 * kWaitMs));
    QVERIFY(WaitPlaying(FileId(1), stall + 3));
    m_network.SetState(NetworkProxy::State::Silent);
    auto* slider = m_window->findChild<MySlider*>(QStringLiteral("slider"));
    QVERIFY(slider && slider->maximum() > 0);
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier,
                      QPoint(slider->width() * percent / 100, slider->height() / 2));
    const int sought = slider->value();
    QVERIFY2(qAbs(sought - Position()) > 20 && (percent > 50 || sought + 5 < stall),
             qPrintable(QStringLiteral("sought %1 s at %2 s, stalled at %3 s").arg(sought).arg(Position()).arg(stall)));
    // The seek's request is cut by the silence limit.
    QVERIFY(QTest::qWaitFor([&] { return media->StreamFailed(); }, kWaitMs));
    QElapsedTimer cut;
    cut.start();
    m_network.SetState(NetworkProxy::State::Reset);
    m_network.ClearCounts();
    QVERIFY2(QTest::qWaitFor([&] { return m_network.Connections() >= 1 || m_window->TipLabel()->text() == kNetworkTip; },
                             kWaitMs),
             qPrintable(m_window->TipLabel()->text()));
    QVERIFY2(m_network.Connections() >= 1, qPrintable(QStringLiteral("given up %1 ms after the seek's cut, tip \"%2\"")
                                                          .arg(cut.elapsed())
                                                          .arg(m_window->TipLabel()->text())));
    QVERIFY2(cut.elapsed() <= 6000, qPrintable(QStringLiteral("first reopening %1 ms after the cut").arg(cut.elapsed())));
    QVERIFY(QTest::qWaitFor([&] { return m_network.Connections() >= 2; }, kWaitMs));
    const int reopenings = m_network.Connections();
    m_network.SetState(NetworkProxy::State::Up);
    QElapsedTimer back;
    back.start();
    QVERIFY2(WaitPlaying(FileId(1), sought + 2, 2 * kWaitMs),
             qPrintable(QStringLiteral("at %1 s, sought %2 s, tip \"%3\"")
                            .arg(Position())
                            .arg(sought)
                            .arg(m_window->TipLabel()->text())));
    qInfo("plays on at %d s %lld ms after the network is back; %d reopening(s) refused, %d ms from the seek's cut",
          Position(), static_cast<long long>(back.elapsed()), reopenings, static_cast<int>(cut.elapsed()));
    QVERIFY2(qAbs(media->OpenStart() - sought) <= 2,
             qPrintable(QStringLiteral("opened at %1 s, sought %2 s").arg(media->OpenStart()).arg(sought)));
    QVERIFY(m_window->TipLabel()->text() != kNetworkTip);
}

// The transfer under way is cut, and from then on the host answers every
// request for the video with a redirect to itself: that is the host's
// answer, not the network's silence. The video is given up as a host that
// refuses is, with the open tip, never waited for with the reconnect tip,
// soon after the cut and its host asked a handful of times; then nothing
// more is asked.
void TestNetworkOutages::redirectLoopIsTheHostsAnswer() {
    ThrottleToClip();
    SendList(FileId(1));
    QVERIFY(WaitPlaying(FileId(1), 10));
    const QString path = QStringLiteral("/media/") + m_clip;
    QVERIFY(m_service.Script(QJsonObject{{"path", path}, {"redirect", path}}));
    QVERIFY(m_service.ClearRequests());
    m_network.SetState(NetworkProxy::State::Reset);
    m_network.SetState(NetworkProxy::State::Up);
    QElapsedTimer cut;
    cut.start();
    // Not waited out: given up within 40 s of the cut, where an outage
    // would be waited for two minutes.
    QVERIFY2(QTest::qWaitFor([&] { return m_window->TipLabel()->text() == kOpenFailedTip ||
                                          m_window->TipLabel()->text() == kNetworkTip; },
                             40000),
             qPrintable(QStringLiteral("after %1 ms: tip \"%2\", %3 requests")
                            .arg(cut.elapsed())
                            .arg(m_window->TipLabel()->text())
                            .arg(ClipRequests())));
    qInfo("given up %lld ms after the cut with \"%s\", %d requests", static_cast<long long>(cut.elapsed()),
          qPrintable(m_window->TipLabel()->text().trimmed()), ClipRequests());
    QCOMPARE(m_window->TipLabel()->text(), kOpenFailedTip);
    const int requests = ClipRequests();
    QVERIFY2(requests >= 2 && requests <= 30, qPrintable(QString::number(requests)));
    QTest::qWait(3000);
    QCOMPARE(ClipRequests(), requests);
    QVERIFY(!m_window->Reconnecting());
}

QTEST_MAIN(TestNetworkOutages)
#include "tst_networkoutages.moc"
