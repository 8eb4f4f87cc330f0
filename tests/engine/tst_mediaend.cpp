// The end of a stream: once the streams are drained and the renderers have
// taken every frame, the watch position goes to the service (the stand-in
// service records it) and onto the file's node, the session stops and the
// data center moves to the next file; also when the audio ends early, when
// the audio starts late, without a duration and for a truncated file.
#include "datacenter.h"
#include "dirnode.h"
#include "enginetestconsumers.h"
#include "enginetestmedia.h"
#include "enginetestserver.h"
#include "enginetestsupport.h"
#include "filenode.h"
#include "media.h"
#include "mediastate.h"
#include "serviceconfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>

class TestMediaEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { Media::GetInstance()->Close(); }
    void end_data();
    void end();
    void pausedAtEndWaits();
    void choiceBeforeTheEndStands();

private:
    void PlayList();
    TestServer m_service;
    QTemporaryDir m_dir;
};

void TestMediaEnd::initTestCase() {
    EngineTest::Init();
    QVERIFY(m_service.StartService(m_dir.path()));
    const QString ini = m_dir.path() + "/service.conf";
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue("api_base", m_service.Base());
        s.setValue("timeout_ms", 5000);
    }
    QVERIFY(ServiceConfig::Load(ini));
}

// Files "a", "b" and "c" in the play list, "a" current.
void TestMediaEnd::PlayList() {
    CDirNode dir;
    dir.SetId("folder");
    dir.SetTotal(3);
    for (const char* id : {"a", "b", "c"}) {
        CFileNode file;
        file.SetId(id);
        file.SetName(QString(id) + ".mp4");
        file.SetPickCode(QString("pick_") + id);
        file.SetParent("folder");
        dir.AppendChild(&file);
    }
    DataCenter::getInstance()->SetDir(dir);
    DataCenter::getInstance()->SetCurrentId("a");
}

void TestMediaEnd::end_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("watched");   // seconds reported
    QTest::newRow("h264 aac") << "h264_aac.mp4" << 6;
    QTest::newRow("audio ends 2 s early") << "audio_ends_early.mp4" << 5;
    QTest::newRow("audio starts late") << "ts_late_audio.ts" << 4;
    QTest::newRow("audio only") << "audio_only.m4a" << 3;
    QTest::newRow("vp9 opus") << "vp9_opus.webm" << 3;
    QTest::newRow("no duration") << "no_duration.mkv" << 3;   // the position reached
    QTest::newRow("truncated") << "truncated.mp4" << 6;
}

void TestMediaEnd::end() {
    QFETCH(QString, file);
    QFETCH(int, watched);
    const QString path = TestMedia::Path(file);
    QVERIFY(!path.isEmpty());
    PlayList();
    m_service.Admin("DELETE", "requests");
    TestConsumers::Clear();
    TestConsumers::SetPace(0);
    Media* media = Media::GetInstance();
    QCOMPARE(media->Open(path), 0);

    QVERIFY(EngineTest::WaitUntil([] { return DataCenter::getInstance()->GetCurrentId() == "b"; }, 30000));
    QCOMPARE(media->GetState(), int(MEDIA_STATE_STOPPED));
    int time = 0;
    bool end = false;
    DataCenter::getInstance()->GetWatchTime("a", time, end);
    QCOMPARE(time, watched);
    QVERIFY(end);
    const QJsonArray sent =
        QJsonDocument::fromJson(m_service.Admin("GET", "requests?path=/pc/history")).object()["requests"].toArray();
    QCOMPARE(sent.size(), 1);
    const QJsonObject args = sent.first().toObject()["args"].toObject();
    QCOMPARE(args["pick_code"].toString(), QString("pick_a"));
    QCOMPARE(args["time"].toString(), QString::number(watched));
    QCOMPARE(args["watch_end"].toString(), QString("true"));
}

// Paused with everything drained: nothing is reported until playing again.
void TestMediaEnd::pausedAtEndWaits() {
    const QString path = TestMedia::Path("audio_only.m4a");
    PlayList();
    TestConsumers::Clear();
    TestConsumers::SetPace(1);
    Media* media = Media::GetInstance();
    QCOMPARE(media->Open(path), 0);
    QVERIFY(EngineTest::WaitUntil([] { return TestConsumers::Take().audioFrames > 10; }, 10000));
    media->Pause();
    QTest::qWait(1500);
    QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QString("a"));
    media->Resume();
    QVERIFY(EngineTest::WaitUntil([] { return DataCenter::getInstance()->GetCurrentId() == "b"; }, 30000));
    TestConsumers::SetPace(0);
}

// "b" chosen while the session of "a" plays (before the window opened it):
// the end reports "a" watched, not "b", and moves nothing, so "b" stays
// the file to play.
void TestMediaEnd::choiceBeforeTheEndStands() {
    const QString path = TestMedia::Path("audio_only.m4a");
    PlayList();
    m_service.Admin("DELETE", "requests");
    TestConsumers::Clear();
    TestConsumers::SetPace(0);
    Media* media = Media::GetInstance();
    // Chosen first: the end cannot come before the choice.
    DataCenter::getInstance()->SetCurrentId("b");
    QCOMPARE(media->Open(path, nullptr, Media::Source::ServiceOrLocal, QStringLiteral("a")), 0);
    QVERIFY(EngineTest::WaitUntil([&] { return media->GetState() == MEDIA_STATE_STOPPED; }, 30000));
    QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QString("b"));
    int time = 0;
    bool end = false;
    DataCenter::getInstance()->GetWatchTime("a", time, end);
    QCOMPARE(time, 3);
    QVERIFY(end);
    DataCenter::getInstance()->GetWatchTime("b", time, end);
    QVERIFY(!end);
    const QJsonArray sent =
        QJsonDocument::fromJson(m_service.Admin("GET", "requests?path=/pc/history")).object()["requests"].toArray();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().toObject()["args"].toObject()["pick_code"].toString(), QString("pick_a"));
}

QTEST_GUILESS_MAIN(TestMediaEnd)
#include "tst_mediaend.moc"
