// The media session over HTTP: playing and seeking from the stand-in
// service, a playlist whose segments are named from where its host put it
// (after a redirect, with the cookies its host set), the I/O watchdog against a server that stalls in the middle of
// a stream (and a play on from where it stopped) and one that never answers, closing and quitting while an open
// is still running, the URL-age rule (URLs only, not local files), and the
// addresses the open thread takes (http and https only, nothing that
// reaches another input of FFmpeg's).
#include "engineglobals.h"
#include "enginetestconsumers.h"
#include "enginetestmedia.h"
#include "enginetestserver.h"
#include "enginetestsupport.h"
#include "hostileaddresses.h"
#include "log.h"
#include "media.h"
#include "mediastate.h"
#include "mediathread.h"
#include "stderrcapture.h"
#include "threadmanager.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

extern "C" {
#include <libavutil/error.h>
}

namespace {
constexpr int kIoLimit = 2;   // seconds, instead of the default 30
// A Close is prompt (it aborts a blocked read at once): well within this
// however loaded the machine, and far from the 30 s a blocked read would
// otherwise take.
constexpr int kPromptMs = 10000;
}

class TestMediaUrl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void playsAndSeeks();
    void playlistAsItsHostSentIt_data();
    void playlistAsItsHostSentIt();
    void stallMidStream();
    void playOnAfterWatchdogStop_data();
    void playOnAfterWatchdogStop();
    void openNeverAnswered();
    void closeWhileOpening();
    void quitOpenThenOpenAnother();
    void urlAge_data();
    void urlAge();
    void openThreadAddresses_data();
    void openThreadAddresses();

private:
    void NeverAnswer(const QString& name);
    // Starts an open thread through the registry; `result` receives
    // Media::Open's result when the thread ends (the registry may delete a
    // finished thread at any time, so it is not asked afterwards).
    bool StartOpen(const QString& url, std::atomic<int>& result);

    TestServer m_service;
};

void TestMediaUrl::initTestCase() {
    EngineTest::Init();
    for (const char* name : {"h264_aac.mp4", "long_h264.mp4"})
        QVERIFY(!TestMedia::Path(name).isEmpty());
    QVERIFY(m_service.StartService(TestMedia::Folder()));
}

void TestMediaUrl::init() {
    TestConsumers::Clear();
    TestConsumers::SetPace(0);
    Media::GetInstance()->SetIoTimeout(kIoLimit);
    Media::GetInstance()->SetUrlLifetime(14300);
}

void TestMediaUrl::cleanup() {
    m_service.Admin("DELETE", "script");
    Media::GetInstance()->Close();
    ThreadManager* tm = ThreadManager::GetInstance();
    tm->StopThread(THREAD_OPEN, QVariant());
    EngineTest::WaitUntil([tm] {
        tm->CleanThread();
        return tm->IsFinished(THREAD_OPEN);
    }, 5000);
}

void TestMediaUrl::NeverAnswer(const QString& name) {
    const QByteArray script = QStringLiteral("{\"path\": \"/media/%1\", \"never_answer\": true}").arg(name).toUtf8();
    QVERIFY(m_service.Admin("POST", "script", script).contains("\"ok\""));
}

bool TestMediaUrl::StartOpen(const QString& url, std::atomic<int>& result) {
    result = 1;
    auto* opener = static_cast<CMediaThread*>(ThreadManager::GetInstance()->CreateThread(THREAD_OPEN, url));
    if (!opener)
        return false;
    QObject::connect(opener, &QThread::finished, opener, [opener, &result] { result = opener->Result(); },
                     Qt::DirectConnection);
    return true;
}

void TestMediaUrl::playsAndSeeks() {
    Media* media = Media::GetInstance();
    TestConsumers::SetPace(2);
    QCOMPARE(media->Open(m_service.MediaUrl("long_h264.mp4")), 0);
    QVERIFY(media->IsUrl());
    QCOMPARE(g_W, 320);
    QVERIFY(EngineTest::WaitUntil([] { return TestConsumers::Take().videoFrames > 5; }, 10000));
    QString label;
    media->Seek(7, label);
    QVERIFY(EngineTest::WaitUntil([] { return !TestConsumers::Take().seeks.isEmpty(); }, 10000));
    const TestConsumers::SeekStart s = TestConsumers::Take().seeks.first();
    QVERIFY(s.firstPts <= s.target && s.firstPts >= s.target - 1040);
    QCOMPARE(media->GetState(), int(MEDIA_STATE_PLAYING));
}

void TestMediaUrl::playlistAsItsHostSentIt_data() {
    QTest::addColumn<QString>("path");     // the address opened, on the service
    QTest::addColumn<QString>("cookie");   // what the segment's request carries
    // The playlist was moved: its segment's relative name is read from
    // where the redirect led, not from the address first asked.
    QTest::newRow("redirected") << "/cdn/list.m3u8" << "";
    // Its host sets a cookie with it (as a CDN's signed access does): the
    // segment is asked for with it.
    QTest::newRow("cookie set with it") << "/media/list.m3u8" << "edge=t0k";
    QTest::newRow("redirected, cookie set with it") << "/cdn/list.m3u8" << "edge=t0k";
}

// A playlist of one 6-s segment named relative to the playlist: the
// session opens and plays it as FFmpeg's own reading of the address would.
void TestMediaUrl::playlistAsItsHostSentIt() {
    QFETCH(QString, path);
    QFETCH(QString, cookie);
    const QString playlist = QStringLiteral(
        "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:7\n#EXT-X-MEDIA-SEQUENCE:0\n"
        "#EXTINF:6.000000,\nh264_aac.ts\n#EXT-X-ENDLIST\n");
    QJsonObject list{{"path", "/media/list.m3u8"}, {"body", playlist}, {"content_type", "application/vnd.apple.mpegurl"}};
    if (!cookie.isEmpty())
        list.insert("headers", QJsonObject{{"Set-Cookie", cookie + "; Path=/"}});
    const QJsonObject moved{{"path", "/cdn/list.m3u8"}, {"redirect", "{base}/media/list.m3u8"}};
    QVERIFY(m_service.Admin("POST", "script", QJsonDocument(QJsonArray{list, moved}).toJson()).contains("\"ok\""));
    QVERIFY(!TestMedia::Path("h264_aac.ts").isEmpty());
    m_service.Admin("DELETE", "requests");
    Media* media = Media::GetInstance();
    QCOMPARE(media->Open(m_service.Base() + path), 0);
    QVERIFY(EngineTest::WaitUntil([] { return TestConsumers::Take().videoFrames > 5; }, 10000));
    const QJsonArray asked = QJsonDocument::fromJson(m_service.Admin("GET", "requests?path=/media/h264_aac.ts"))
                                 .object()["requests"]
                                 .toArray();
    QVERIFY(!asked.isEmpty());
    const QString sent = asked.first().toObject()["headers"].toObject()["cookie"].toString();
    QVERIFY2(sent.contains(cookie), qPrintable(sent));
}

// The server sends half of the file and then nothing: the blocked read is
// aborted within the limit and the session stops; Close is prompt.
void TestMediaUrl::stallMidStream() {
    const QString file = TestMedia::Path("long_h264.mp4");
    TestServer stalling;
    QVERIFY(stalling.StartStalling(file, QFileInfo(file).size() / 2));
    Media* media = Media::GetInstance();
    QElapsedTimer t;
    t.start();
    QCOMPARE(media->Open(stalling.MediaUrl("long_h264.mp4")), 0);
    // Stopped after the limit (far sooner than the default 30 s), once half
    // the file was read, which a loaded machine takes a while for.
    QVERIFY(EngineTest::WaitUntil([&] { return media->GetState() == MEDIA_STATE_STOPPED; }, 20000));
    QVERIFY2(t.elapsed() >= kIoLimit * 1000 - 100, qPrintable(QString::number(t.elapsed())));
    const Runner runner = media->GetRunner();
    QCOMPARE(runner.error, 1);
    QCOMPARE(runner.behavior, int(RUNNER_READ));
    QVERIFY(TestConsumers::Take().videoFrames > 0);
    t.restart();
    media->Close();
    QVERIFY2(t.elapsed() < kPromptMs, qPrintable(QString::number(t.elapsed())));
}

void TestMediaUrl::playOnAfterWatchdogStop_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("mp4") << "h264_aac.mp4";
    QTest::newRow("mkv") << "h264_aac.mkv";
}

// The host stalls at second 3 of the 6-s clip far longer than the limit
// (15 s): the watchdog stops the session as broken off. Play goes on from
// the place shown (as the transport bar's play does, with a seek on the
// same input): the abort of the stopped read does not stay behind, the clip
// plays to its real end and that end is no break. The host is back for new
// transfers at once, and for the stalled one once its 15 s are over: a
// seek whose place the input still holds reads on from that transfer.
void TestMediaUrl::playOnAfterWatchdogStop() {
    QFETCH(QString, file);
    const QString path = TestMedia::Path(file);
    QVERIFY(!path.isEmpty());
    const qint64 at = TestMedia::ByteAt(path, 3);
    QVERIFY(at > 0);
    const QJsonObject script{{"path", "/media/" + file},
                             {"media_end", QJsonObject{{"at", at}, {"how", "stall"}, {"for_ms", 15000}}}};
    QVERIFY(m_service.Admin("POST", "script", QJsonDocument(script).toJson()).contains("\"ok\""));
    Media* media = Media::GetInstance();
    QCOMPARE(media->Open(m_service.MediaUrl(file)), 0);
    QVERIFY(EngineTest::WaitUntil([&] { return media->GetState() == MEDIA_STATE_STOPPED && media->StreamFailed(); },
                                  30000));
    m_service.Admin("DELETE", "script");
    // From here the limit is no part of the test: a loaded machine may take
    // longer than 2 s for the seek's new transfer, and the stalled one goes
    // on only after its 15 s.
    media->SetIoTimeout(60);
    int current = 0, total = 0;
    media->GetProgress(current, total);
    QCOMPARE(total, 6);
    QString label;
    media->Seek(current, label);
    QVERIFY(EngineTest::WaitUntil([] { return TestConsumers::Take().lastVideoPts >= 5800; }, 30000));
    QVERIFY(EngineTest::WaitUntil([&] { return media->GetState() == MEDIA_STATE_STOPPED; }, 30000));
    QVERIFY(!media->InputBrokeOff());
}

// No answer at all: the watchdog aborts the first attempt after the limit
// and every later attempt at once.
void TestMediaUrl::openNeverAnswered() {
    NeverAnswer("h264_aac.mp4");
    Media* media = Media::GetInstance();
    QElapsedTimer t;
    t.start();
    QVERIFY(media->Open(m_service.MediaUrl("h264_aac.mp4")) < 0);
    // The first attempt takes the limit, the ten retries their 300 ms
    // pauses (5 s in all); later attempts that waited for the limit too
    // would take 25 s.
    QVERIFY2(t.elapsed() >= kIoLimit * 1000 && t.elapsed() < 15000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(g_error, -1);
    QCOMPARE(media->GetState(), int(MEDIA_STATE_STOPPED));
    QVERIFY(!EngineTest::Running(THREAD_DEMUX));
}

void TestMediaUrl::closeWhileOpening() {
    NeverAnswer("h264_aac.mp4");
    Media::GetInstance()->SetIoTimeout(30);
    std::atomic<int> result{1};
    QVERIFY(StartOpen(m_service.MediaUrl("h264_aac.mp4"), result));
    QTest::qWait(500);
    QElapsedTimer t;
    t.start();
    QCOMPARE(Media::GetInstance()->Close(), 0);
    QVERIFY2(t.elapsed() < kPromptMs, qPrintable(QString::number(t.elapsed())));
    QVERIFY(EngineTest::WaitUntil([&] { return result != 1; }, kPromptMs));
    QCOMPARE(result.load(), AVERROR_EXIT);
    QVERIFY(!EngineTest::Running(THREAD_DEMUX));
    QVERIFY(!Media::GetInstance()->GetOpenFlag());
}

// The window's way: quit the open thread of the old URL and start one for
// the new URL at once. The old open ends without threads; the new plays.
void TestMediaUrl::quitOpenThenOpenAnother() {
    NeverAnswer("h264_aac.mp4");
    Media::GetInstance()->SetIoTimeout(30);
    const QString oldUrl = m_service.MediaUrl("h264_aac.mp4");
    const QString newUrl = m_service.MediaUrl("long_h264.mp4");
    std::atomic<int> oldResult{1}, newResult{1};
    QVERIFY(StartOpen(oldUrl, oldResult));
    QTest::qWait(500);
    ThreadManager::GetInstance()->StopThread(THREAD_OPEN, oldUrl);
    QVERIFY(StartOpen(newUrl, newResult));
    QVERIFY(EngineTest::WaitUntil([&] { return oldResult != 1 && newResult != 1; }, 20000));
    QCOMPARE(oldResult.load(), AVERROR_EXIT);
    QCOMPARE(newResult.load(), 0);
    QCOMPARE(Media::GetInstance()->GetUrl(), newUrl);
    QVERIFY(EngineTest::Running(THREAD_DEMUX));
    QVERIFY(EngineTest::WaitUntil([] { return TestConsumers::Take().videoFrames > 0; }, 10000));
}

void TestMediaUrl::urlAge_data() {
    QTest::addColumn<bool>("url");
    QTest::newRow("network URL stops") << true;
    QTest::newRow("local file plays on") << false;
}

void TestMediaUrl::urlAge() {
    QFETCH(bool, url);
    Media* media = Media::GetInstance();
    media->SetUrlLifetime(1);
    TestConsumers::SetPace(1);
    const QString source = url ? m_service.MediaUrl("long_h264.mp4") : TestMedia::Path("long_h264.mp4");
    QCOMPARE(media->Open(source), 0);
    QTest::qWait(3500);
    QCOMPARE(media->GetState(), url ? int(MEDIA_STATE_STOPPED) : int(MEDIA_STATE_PLAYING));
}

void TestMediaUrl::openThreadAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("plays");
    QTest::addColumn<bool>("refusedUpFront");
    const QString clip = TestMedia::Path("h264_aac.mp4");
    QString capitals = m_service.MediaUrl("h264_aac.mp4");
    capitals.replace(0, 4, QStringLiteral("HTTP"));
    QTest::newRow("http") << m_service.MediaUrl("h264_aac.mp4") << true << false;
    QTest::newRow("http in capitals") << capitals << true << false;
    for (const HostileAddresses::Row& row : HostileAddresses::Rows(clip, m_service.Base()))
        QTest::newRow(qPrintable(row.name)) << row.address << false << row.refusedUpFront;
}

// The players' way of opening the service's address: through the open
// thread. Anything but http(s) fails as an open does (g_error, no thread,
// stopped), though each of these would play the local clip if opened.
void TestMediaUrl::openThreadAddresses() {
    QFETCH(QString, address);
    QFETCH(bool, plays);
    QFETCH(bool, refusedUpFront);
    const QJsonObject redirect = HostileAddresses::RedirectScript(TestMedia::Path("h264_aac.mp4"));
    QVERIFY(m_service.Admin("POST", "script", QJsonDocument(redirect).toJson()).contains("\"ok\""));
    // The refusal is a warning: written at the default level.
    LogManager* logger = LogManager::GetInstance();
    const int level = logger->Level();
    logger->SetLevel(3);
    StderrCapture log;
    std::atomic<int> result{1};
    QVERIFY(StartOpen(address, result));
    const bool ended = EngineTest::WaitUntil([&] { return result != 1; }, 60000);
    logger->SetLevel(level);
    QVERIFY(ended);
    Media* media = Media::GetInstance();
    if (plays) {
        QCOMPARE(result.load(), 0);
        QVERIFY(EngineTest::WaitUntil([] { return TestConsumers::Take().videoFrames > 0; }, 10000));
        return;
    }
    QVERIFY(result.load() < 0);
    QCOMPARE(g_error, -1);
    QCOMPARE(g_W, 0);
    QCOMPARE(media->GetState(), int(MEDIA_STATE_STOPPED));
    QVERIFY(!media->GetOpenFlag());
    QVERIFY(!EngineTest::Running(THREAD_DEMUX));
    const QString text = log.Text();
    QVERIFY2(text.contains(QStringLiteral("[Media]address refused")) == refusedUpFront, qPrintable(text));
}

QTEST_GUILESS_MAIN(TestMediaUrl)
#include "tst_mediaurl.moc"
