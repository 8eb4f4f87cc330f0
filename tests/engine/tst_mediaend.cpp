// The end of a stream: once the streams are drained and the renderers have
// taken every frame, the watch position goes to the service (the stand-in
// service records it) and onto the file's node, the session stops and the
// data center moves to the next file; also when the audio ends early, when
// the audio starts late and without a duration. The end is that of the
// transfer, whatever length the header names: a file read to its end, a
// transfer that brought every byte it announced (also of a file stored
// short) or one that announced no length and closed, is the end, reported
// once at the length the media holds, never at a length past any time; a
// clip shorter than a second ends too. A transfer cut off before the bytes
// it announced, or one without a length that broke off (its connection
// reset), is no end of a cloud file: nothing is reported, nothing moves,
// and the session stops as broken off; once three reopenings in a row get
// the media no further (a session counting once, however often its seeks
// are cut), or without a length named past the place reached, it gives out
// there, still no end. A reopening at the place reached starts there. An input whose transfer
// cannot be told (a playlist's segments) that ends short of its length is
// broken off, and its end where the last one came is its end. A local
// file's end (also a truncated one's) reports no cloud file. Timestamps
// that jump past any time move the place no further: the end is reported
// at the last real place, never at a wrapped count. The length is
// that of the streams played: a subtitle track or a second audio track that
// runs on is no part of it. A seek made while the media host stalls leaves
// no error behind: the real end after it is an end, and a real read error
// after it a cut; the same over https, also for a live transcode that
// pauses. A seek asked while the open still waits for the host holds
// nothing back.
#include "datacenter.h"
#include "dirnode.h"
#include "enginetestconsumers.h"
#include "enginetestmedia.h"
#include "enginetestserver.h"
#include "enginetestsupport.h"
#include "filenode.h"
#include "media.h"
#include "mediastate.h"
#include "runner.h"
#include "serviceconfig.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <atomic>
#include <thread>
#include <QtTest>

class TestMediaEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() {
        Media::GetInstance()->Close();
        m_service.Admin("DELETE", "script");
    }
    void end_data();
    void end();
    void pausedAtEndWaits();
    void choiceBeforeTheEndStands();
    void inputEndIsTheEnd_data();
    void inputEndIsTheEnd();
    void seekPastWhatIsHeld();
    void brokenInputIsNoEnd_data();
    void brokenInputIsNoEnd();
    void shortEndAgainIsTheEnd();
    void hostCuttingAtOneByte();
    void hostCreepingOn();
    void hostCuttingNearOneByte_data();
    void hostCuttingNearOneByte();
    void localEndReportsNoCloudFile_data();
    void localEndReportsNoCloudFile();
    void seekDuringStall_data();
    void seekDuringStall();
    void seekDuringOpen();
    void seekDuringLivePause_data();
    void seekDuringLivePause();

private:
    void PlayList(const QString& first = QStringLiteral("a"));
    // The play list, no requests logged, consumers cleared and unpaced.
    void Fresh(const QString& first = QStringLiteral("a"));
    // The stand-in service's watch-position requests.
    QJsonArray HistoryRequests();
    // The address of `source`: a local file, or a file of the media host
    // sent "whole" (with its length), "live" (without a length or byte
    // ranges, the connection closed at its end), "live-half" (the same,
    // closed at half its bytes) or "truncate"d to half.
    QString Address(const QString& source, const QString& file);
    // The host cuts every transfer of `file` at byte `at`.
    bool CutAt(const QString& file, qint64 at);
    // The session stops (sought first to `seekTo` seconds, unless negative).
    bool SessionStops(int seekTo);
    // Opens `address` as file `item` again, at second `reached` when above
    // 0 (as the window opens a session that broke off), and waits until it
    // stops.
    bool ReopenedSessionStops(const QString& address, const QString& item, int reached);
    TestServer m_service;
    QTemporaryDir m_dir;
};

void TestMediaEnd::initTestCase() {
    EngineTest::Init();
    QVERIFY(!TestMedia::Path("h264_aac.mp4").isEmpty());
    QVERIFY(m_service.StartService(TestMedia::Folder(), true));
    const QString ini = m_dir.path() + "/service.conf";
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue("api_base", m_service.Base());
        s.setValue("timeout_ms", 5000);
        // The media host's authority: its https transfers are checked.
        s.setValue("ca_file", m_service.CaFile());
    }
    QVERIFY(ServiceConfig::Load(ini));
}

// Files `first` ("a"), "b" and "c" in the play list, `first` current.
void TestMediaEnd::PlayList(const QString& first) {
    CDirNode dir;
    dir.SetId("folder");
    dir.SetTotal(3);
    for (const QString& id : {first, QStringLiteral("b"), QStringLiteral("c")}) {
        CFileNode file;
        file.SetId(id);
        file.SetName(id + ".mp4");
        file.SetPickCode(QString("pick_") + id);
        file.SetParent("folder");
        dir.AppendChild(&file);
    }
    DataCenter::getInstance()->SetDir(dir);
    DataCenter::getInstance()->SetCurrentId(first);
}

void TestMediaEnd::Fresh(const QString& first) {
    PlayList(first);
    m_service.Admin("DELETE", "requests");
    TestConsumers::Clear();
    TestConsumers::SetPace(0);
}

void TestMediaEnd::end_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("length");    // seconds shown as the length, -1 none
    QTest::addColumn<int>("watched");   // seconds reported
    QTest::newRow("h264 aac") << "h264_aac.mp4" << 6 << 6;
    QTest::newRow("audio ends 2 s early") << "audio_ends_early.mp4" << 5 << 5;
    QTest::newRow("audio starts late") << "ts_late_audio.ts" << 4 << 4;
    QTest::newRow("audio only") << "audio_only.m4a" << 3 << 3;
    QTest::newRow("vp9 opus") << "vp9_opus.webm" << 3 << 3;
    QTest::newRow("no duration") << "no_duration.mkv" << -1 << 3;   // the position reached
    // Only the container knows a length: it stands for the played streams.
    QTest::newRow("streams without a length") << "h264_aac.flv" << 6 << 6;
    // A stream set aside that runs on (to 18 s, to 12 s) is no part of the
    // length, and the end of the streams played is no cut.
    QTest::newRow("longer subtitle track, mp4") << "longer_sub.mp4" << 6 << 6;
    QTest::newRow("longer subtitle track, mkv") << "longer_sub.mkv" << 6 << 6;
    QTest::newRow("longer second audio, mp4") << "longer_audio.mp4" << 6 << 6;
    QTest::newRow("longer second audio, mkv") << "longer_audio.mkv" << 6 << 6;
    QTest::newRow("longer second audio, ts") << "longer_audio.ts" << 6 << 6;
    // Track lengths that do not hold: the container's length stands.
    QTest::newRow("audio starts late, mkv") << "late_audio.mkv" << 4 << 4;
    QTest::newRow("length tags past any time") << "huge_tags.mkv" << 4 << 4;
    QTest::newRow("length tags below zero") << "negative_tags.mkv" << 4 << 4;
    QTest::newRow("length tags no time") << "garbage_tags.mkv" << 4 << 4;
}

QJsonArray TestMediaEnd::HistoryRequests() {
    return QJsonDocument::fromJson(m_service.Admin("GET", "requests?path=/pc/history")).object()["requests"].toArray();
}

void TestMediaEnd::end() {
    QFETCH(QString, file);
    QFETCH(int, length);
    QFETCH(int, watched);
    const QString path = TestMedia::Path(file);
    QVERIFY(!path.isEmpty());
    Fresh();
    Media* media = Media::GetInstance();
    // The video player's open names the file it plays.
    QCOMPARE(media->Open(path, nullptr, Media::Source::ServiceOrLocal, QStringLiteral("a")), 0);
    int current = 0, total = 0;
    media->GetProgress(current, total);
    QCOMPARE(total, length);

    QVERIFY(EngineTest::WaitUntil([] { return DataCenter::getInstance()->GetCurrentId() == "b"; }, 30000));
    QCOMPARE(media->GetState(), int(MEDIA_STATE_STOPPED));
    int time = 0;
    bool end = false;
    DataCenter::getInstance()->GetWatchTime("a", time, end);
    QCOMPARE(time, watched);
    QVERIFY(end);
    const QJsonArray sent = HistoryRequests();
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
    QCOMPARE(media->Open(path, nullptr, Media::Source::ServiceOrLocal, QStringLiteral("a")), 0);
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
    Fresh();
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
    const QJsonArray sent = HistoryRequests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().toObject()["args"].toObject()["pick_code"].toString(), QString("pick_a"));
}

QString TestMediaEnd::Address(const QString& source, const QString& file) {
    const QString path = TestMedia::Path(file);
    if (path.isEmpty() || source == QLatin1String("local"))
        return path;
    if (source == QLatin1String("whole"))
        return m_service.MediaUrl(file);
    const qint64 size = QFileInfo(path).size();
    const bool half = source.endsWith(QLatin1String("-half")) || source == QLatin1String("truncate");
    const QString how = source.section(QLatin1Char('-'), 0, 0);
    const QJsonObject script{{"path", "/media/" + file},
                             {"media_end", QJsonObject{{"at", half ? size / 2 : size}, {"how", how}}}};
    if (m_service.Admin("POST", "script", QJsonDocument(script).toJson()).isEmpty())
        return QString();
    return m_service.MediaUrl(file);
}

void TestMediaEnd::inputEndIsTheEnd_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("source");   // Address()
    QTest::addColumn<int>("named");        // the length shown once open, seconds; -1 none
    QTest::addColumn<int>("minTime");      // the place reported, seconds
    QTest::addColumn<int>("maxTime");
    QTest::addColumn<int>("length");       // the session's length at its end; -2: the place reported
    // 6 s stored short (the first 60 % of its bytes, its index whole at the
    // front): the header names 6 s.
    QTest::newRow("mp4 stored short, local") << "truncated.mp4" << "local" << 6 << 1 << 5 << -2;
    QTest::newRow("mp4 stored short, sent whole") << "truncated.mp4" << "whole" << 6 << 1 << 5 << -2;
    QTest::newRow("mp4 truncated by the host") << "h264_aac.mp4" << "truncate" << 6 << 1 << 5 << -2;
    QTest::newRow("30-s mp4 stored short, sent whole") << "clip_30s.mp4" << "truncate" << 30 << 5 << 25 << -2;
    // 10 s whose header and track tags name 60 s.
    QTest::newRow("mkv naming 60 s, local") << "long_claim.mkv" << "local" << 60 << 10 << 10 << 10;
    QTest::newRow("mkv naming 60 s, sent whole") << "long_claim.mkv" << "whole" << 60 << 10 << 10 << 10;
    // 2 s naming 5 x 10^15 ms: no length.
    QTest::newRow("mkv naming 5e15 ms, local") << "huge_claim.mkv" << "local" << -1 << 1 << 2 << -1;
    QTest::newRow("mkv naming 5e15 ms, sent whole") << "huge_claim.mkv" << "whole" << -1 << 1 << 2 << -1;
    QTest::newRow("mkv naming -60 s") << "negative_claim.mkv" << "whole" << -1 << 1 << 2 << -1;
    // 6 s whose header, tracks and media name 0 s: no length.
    QTest::newRow("mp4 naming 0 s") << "zero_claim.mp4" << "whole" << -1 << 5 << 6 << -1;
    // 6 s whose timestamps jump 5 x 10^9 s ahead at its second 2: no
    // length, and a place past any time is none reached (the end comes at
    // the place before the jump).
    QTest::newRow("mkv jumping by years, local") << "years_jump.mkv" << "local" << -1 << 1 << 2 << -1;
    QTest::newRow("mkv jumping by years, sent whole") << "years_jump.mkv" << "whole" << -1 << 1 << 2 << -1;
    // A live transcode: no length, no byte ranges, the connection closed at
    // its end (FFmpeg reports that as an I/O error).
    QTest::newRow("ts sent without a length") << "h264_aac.ts" << "live" << -1 << 5 << 6 << -1;
    QTest::newRow("mkv naming 60 s, sent without a length") << "long_claim.mkv" << "live" << 60 << 10 << 10 << 10;
    // Closed at half its bytes without a length: no telling it from its
    // end, which it is taken for.
    QTest::newRow("ts closed early without a length") << "h264_aac.ts" << "live-half" << -1 << 1 << 4 << -1;
    // Shorter than a second: its length and its place are 0 s.
    QTest::newRow("0.6-s clip") << "clip_600ms.mp4" << "whole" << 0 << 0 << 0 << 0;
    QTest::newRow("0.6-s clip without a length") << "clip_600ms.mp4" << "live" << 0 << 0 << 0 << 0;
    QTest::newRow("0.6-s sound") << "song_600ms.m4a" << "whole" << 0 << 0 << 0 << 0;
    QTest::newRow("one picture") << "one_frame.mp4" << "whole" << 0 << 0 << 0 << 0;
}

// The input of file "a" ends with every byte it had: reported once, watched
// to the end, at a place the media holds (never at a length its header
// names but it lacks, nor at one past any time, shown neither), and "b"
// becomes current; the session is not broken off (no reopen, no reconnect
// tip in the window).
void TestMediaEnd::inputEndIsTheEnd() {
    QFETCH(QString, file);
    QFETCH(QString, source);
    QFETCH(int, named);
    QFETCH(int, minTime);
    QFETCH(int, maxTime);
    QFETCH(int, length);
    const QString address = Address(source, file);
    QVERIFY(!address.isEmpty());
    Fresh();
    // At real time while the length is read: an end (and a length set by
    // it) is seconds away.
    TestConsumers::SetPace(1);
    Media* media = Media::GetInstance();
    QCOMPARE(media->Open(address, nullptr, Media::Source::ServiceOrLocal, QStringLiteral("a")), 0);
    int current = 0, total = 0;
    media->GetProgress(current, total);
    QCOMPARE(total, named);
    TestConsumers::SetPace(0);
    QVERIFY(EngineTest::WaitUntil([] { return DataCenter::getInstance()->GetCurrentId() == "b"; }, 30000));
    QVERIFY(!media->StreamFailed());
    QVERIFY(!media->InputBrokeOff());
    QTest::qWait(500);   // a second report would come now
    const QJsonArray sent = HistoryRequests();
    QCOMPARE(sent.size(), 1);
    const QJsonObject args = sent.first().toObject()["args"].toObject();
    QCOMPARE(args["pick_code"].toString(), QString("pick_a"));
    QCOMPARE(args["watch_end"].toString(), QString("true"));
    const int time = args["time"].toString().toInt();
    QVERIFY2(time >= minTime && time <= maxTime, qPrintable(args["time"].toString()));
    media->GetProgress(current, total);
    QCOMPARE(total, length == -2 ? time : length);
    int stored = 0;
    bool end = false;
    DataCenter::getInstance()->GetWatchTime("a", stored, end);
    QCOMPARE(stored, time);
    QVERIFY(end);
}

// A seek past what a file stored short holds (the host sends it whole, its
// index names 6 s, its bytes end before 4 s): nothing is read after it, and
// the end comes there, at the place sought, not at the 6 s named.
void TestMediaEnd::seekPastWhatIsHeld() {
    const QString address = Address(QStringLiteral("whole"), QStringLiteral("truncated.mp4"));
    QVERIFY(!address.isEmpty());
    Fresh();
    TestConsumers::SetPace(1);
    Media* media = Media::GetInstance();
    QCOMPARE(media->Open(address, nullptr, Media::Source::ServiceOrLocal, QStringLiteral("a")), 0);
    QString text;
    media->Seek(4, text);
    TestConsumers::SetPace(0);
    QVERIFY(EngineTest::WaitUntil([] { return DataCenter::getInstance()->GetCurrentId() == "b"; }, 30000));
    QVERIFY(!media->StreamFailed());
    const QJsonArray sent = HistoryRequests();
    QCOMPARE(sent.size(), 1);
    const QJsonObject args = sent.first().toObject()["args"].toObject();
    QCOMPARE(args["watch_end"].toString(), QString("true"));
    QCOMPARE(args["time"].toString(), QString("4"));
}

void TestMediaEnd::brokenInputIsNoEnd_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("how");     // the host's transfer: "cut" (with a length) or "live" (without)
    QTest::addColumn<int>("missing");     // bytes missing at the end, 0: half of them
    QTest::addColumn<bool>("reset");      // the connection is reset rather than closed
    QTest::addColumn<bool>("gaveOut");    // no reopening goes on
    // The host announces the whole file but closes the connection at half
    // of its bytes (its index at the front).
    QTest::newRow("transfer cut off") << "h264_aac.mp4" << "cut" << 0 << false << false;
    // The same for a file whose header names 60 s while it holds 10: the
    // cut, not the header, makes it no end.
    QTest::newRow("transfer of a file naming more cut off") << "long_claim.mkv" << "cut" << 0 << false << false;
    // One byte short of the length announced is a cut too.
    QTest::newRow("transfer cut one byte short") << "h264_aac.mp4" << "cut" << 1 << false << false;
    QTest::newRow("transfer reset") << "h264_aac.mp4" << "cut" << 0 << true << false;
    // A live transcode's connection reset at half: no end, whatever its
    // length. Where its header names one past the place reached, the
    // session opens again there as for a transfer with a length.
    QTest::newRow("mkv sent without a length, reset") << "h264_aac.mkv" << "live" << 0 << true << false;
    QTest::newRow("mkv naming 60 s, sent without a length, reset") << "long_claim.mkv" << "live" << 0 << true << false;
    // Without a length named, nothing tells what is left: given out.
    QTest::newRow("ts sent without a length, reset") << "h264_aac.ts" << "live" << 0 << true << true;
}

// What was read plays out, then the session stops short of the end as
// broken off: the file is not reported watched and nothing moves, so the
// window opens it again at the place reached (or, given out, tells the user).
void TestMediaEnd::brokenInputIsNoEnd() {
    QFETCH(QString, file);
    QFETCH(QString, how);
    QFETCH(int, missing);
    QFETCH(bool, reset);
    QFETCH(bool, gaveOut);
    const QString path = TestMedia::Path(file);
    QVERIFY(!path.isEmpty());
    const qint64 size = QFileInfo(path).size();
    const qint64 at = missing > 0 ? size - missing : size / 2;
    QJsonObject end{{"at", at}, {"how", how}};
    if (reset)
        end.insert("reset", true);
    const QJsonObject script{{"path", "/media/" + file}, {"media_end", end}};
    QVERIFY(!m_service.Admin("POST", "script", QJsonDocument(script).toJson()).isEmpty());
    // A file of each row's own: the cuts of the rows before are none of its.
    const QString first = QStringLiteral("broken ") + QTest::currentDataTag();
    Fresh(first);
    Media* media = Media::GetInstance();
    QCOMPARE(media->Open(m_service.MediaUrl(file), nullptr, Media::Source::ServiceOrLocal, first), 0);
    QVERIFY(EngineTest::WaitUntil([&] { return media->GetState() == MEDIA_STATE_STOPPED; }, 30000));
    QVERIFY(media->StreamFailed());
    QCOMPARE(media->InputGaveOut(), gaveOut);
    int current = 0, total = 0;
    media->GetProgress(current, total);
    if (!gaveOut)
        QVERIFY2(current > 0 && current < total, qPrintable(QStringLiteral("%1 of %2").arg(current).arg(total)));
    QCOMPARE(DataCenter::getInstance()->GetCurrentId(), first);
    int time = 0;
    bool watched = false;
    DataCenter::getInstance()->GetWatchTime(first, time, watched);
    QVERIFY(!watched);
    QCOMPARE(HistoryRequests().size(), 0);
}

// A playlist whose one segment holds 6 s while the playlist names 20 s: its
// transfer tells nothing of the end (the segment is read through an input
// of the playlist's own), so that end short of the length is broken off. A
// session opened at the place reached, as the window opens a broken-off
// session again, ends there again: the playlist holds no more, so that end
// is its end, reported and moved on from, not one more reopen for ever.
void TestMediaEnd::shortEndAgainIsTheEnd() {
    QVERIFY(!TestMedia::Path("h264_aac.ts").isEmpty());
    const QString playlist = QStringLiteral(
        "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:20\n#EXT-X-MEDIA-SEQUENCE:0\n"
        "#EXTINF:20.000000,\n{base}/media/h264_aac.ts\n#EXT-X-ENDLIST\n");
    const QJsonObject script{
        {"path", "/media/claim.m3u8"}, {"body", playlist}, {"content_type", "application/vnd.apple.mpegurl"}};
    QVERIFY(!m_service.Admin("POST", "script", QJsonDocument(script).toJson()).isEmpty());
    const QString address = m_service.MediaUrl("claim.m3u8");
    Fresh();
    Media* media = Media::GetInstance();
    QCOMPARE(media->Open(address, nullptr, Media::Source::ServiceOrLocal, QStringLiteral("a")), 0);
    QVERIFY(EngineTest::WaitUntil([&] { return media->GetState() == MEDIA_STATE_STOPPED; }, 30000));
    QVERIFY(media->StreamFailed());
    int reached = 0, total = 0;
    media->GetProgress(reached, total);
    QVERIFY2(reached > 0 && reached < total, qPrintable(QStringLiteral("%1 of %2").arg(reached).arg(total)));

    QCOMPARE(media->Open(address, nullptr, Media::Source::ServiceOrLocal, QStringLiteral("a")), 0);
    QString text;
    media->Seek(reached, text);
    QVERIFY(EngineTest::WaitUntil([] { return DataCenter::getInstance()->GetCurrentId() == "b"; }, 30000));
    QVERIFY(!media->StreamFailed());
    const QJsonArray sent = HistoryRequests();
    QCOMPARE(sent.size(), 1);
    const QJsonObject args = sent.first().toObject()["args"].toObject();
    QCOMPARE(args["pick_code"].toString(), QString("pick_a"));
    QCOMPARE(args["watch_end"].toString(), QString("true"));
}

bool TestMediaEnd::CutAt(const QString& file, qint64 at) {
    m_service.Admin("DELETE", "script");
    const QJsonObject cut{{"path", "/media/" + file}, {"media_end", QJsonObject{{"at", at}, {"how", "cut"}}}};
    return !m_service.Admin("POST", "script", QJsonDocument(cut).toJson()).isEmpty();
}

bool TestMediaEnd::ReopenedSessionStops(const QString& address, const QString& item, int reached) {
    Media* media = Media::GetInstance();
    if (media->Open(address, nullptr, Media::Source::ServiceOrLocal, item, reached) != 0)
        return false;
    if (reached > 0 && media->OpenStart() != reached)
        return false;
    return SessionStops(-1);
}

bool TestMediaEnd::SessionStops(int seekTo) {
    Media* media = Media::GetInstance();
    const int serial = media->GetSerial();
    if (seekTo >= 0) {
        QString text;
        media->Seek(seekTo, text);
    }
    // The stop of this session's reads (a seek raises the serial first).
    return EngineTest::WaitUntil(
        [&] { return (seekTo < 0 || media->GetSerial() != serial) && media->GetState() == MEDIA_STATE_STOPPED; },
        30000);
}

// A host that cuts every transfer of a file at one byte, then further on.
// Its sessions are opened again at the place reached, starting there as
// the window opens them, after a pause that grows; a seek of a session
// makes a transfer of its own that is cut there too. A reopening whose
// media gets more than a second further than at the last cut is progress;
// one that gets no further (cut at that byte again, or resumed past it and
// bringing nothing) counts, and a seek's transfer adds no reopening. After
// three reopenings in a row that get no further, the session gives out,
// still broken off, never reported watched.
void TestMediaEnd::hostCuttingAtOneByte() {
    const QString file = QStringLiteral("h264_aac.mp4");
    const qint64 size = QFileInfo(TestMedia::Path(file)).size();
    QVERIFY(size > 1);
    const qint64 at = size / 2;
    const QString address = m_service.MediaUrl(file);
    // A file of its own: no cut of another test's sessions counts.
    const QString item = QStringLiteral("one byte");
    Fresh();
    Media* media = Media::GetInstance();
    int reached = 0;
    // Each step: the byte of the cut, whether the session is opened anew
    // (a reopening) or only sought back to 1 s in the session before,
    // whether the session then gives out, and the longest pause before the
    // next reopening.
    struct Step {
        qint64 byte;
        bool reopen;
        bool givesOut;
        int pauseMs;
    };
    const Step steps[] = {
        {at / 2, true, false, 1000},       // the first session cut: nothing to compare with
        {at, true, false, 1000},           // reopening 1 gets further: no count
        {at, false, false, 1000},          // its seek back, cut there again: no reopening
        {at, true, false, 2000},           // reopening 2 gets no further: 1
        {at, false, false, 2000},          // its seek back: no reopening
        {at / 2, true, false, 4000},       // reopening 3, resumed past the cut, brings nothing: 2
        {at * 3 / 2, true, false, 1000},   // reopening 4 further on: the count starts again
        {at * 3 / 2, true, false, 2000},   // no further: 1
        {at * 3 / 2, true, false, 4000},   // no further: 2
        {at * 3 / 2, true, true, 4000},    // no further: 3, the host gives no more
    };
    for (const Step& step : steps) {
        const QString where = QStringLiteral("cut at byte %1 of %2, %3 at %4 s")
                                  .arg(step.byte)
                                  .arg(size)
                                  .arg(step.reopen ? "reopened" : "sought back")
                                  .arg(reached);
        QVERIFY(CutAt(file, step.byte));
        if (step.reopen)
            QVERIFY2(ReopenedSessionStops(address, item, reached), qPrintable(where));
        else
            QVERIFY2(SessionStops(1), qPrintable(where));
        QVERIFY2(media->StreamFailed(), qPrintable(where));
        QVERIFY2(media->InputGaveOut() == step.givesOut, qPrintable(where));
        QVERIFY2(HistoryRequests().isEmpty(), qPrintable(where));
        QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QString("a"));
        // The pause before the next reopening: 1, 2, then 4 s at most, and
        // it passes.
        const int pause = media->ReopenDueInMs();
        QVERIFY2(pause <= step.pauseMs, qPrintable(QStringLiteral("%1: %2 ms").arg(where).arg(pause)));
        QVERIFY(EngineTest::WaitUntil([&] { return media->ReopenDueInMs() == 0; }, 10000));
        int total = 0;
        media->GetProgress(reached, total);
    }
}

// A host that cuts every transfer of a file, each time 2 KB further on
// than the last (a cut at another byte each time), while the session opened
// again at the place reached gets the media no more than a second further
// each time: after three such reopenings in a row the session gives out,
// never reported watched, instead of being opened again for ever.
void TestMediaEnd::hostCreepingOn() {
    const QString file = QStringLiteral("h264_aac.mp4");
    const qint64 size = QFileInfo(TestMedia::Path(file)).size();
    const QString address = m_service.MediaUrl(file);
    const QString item = QStringLiteral("creeping");
    Fresh();
    Media* media = Media::GetInstance();
    // The first session cut at a quarter; the first reopening gets further.
    QVERIFY(CutAt(file, size / 4));
    QVERIFY(ReopenedSessionStops(address, item, 0));
    int reached = 0;
    int total = 0;
    media->GetProgress(reached, total);
    for (int reopening = 0; reopening <= Media::kStuckReopenings; ++reopening) {
        const QString where = QStringLiteral("reopening %1 at %2 s").arg(reopening + 1).arg(reached);
        QVERIFY(CutAt(file, size / 2 + reopening * 2048));
        QVERIFY2(ReopenedSessionStops(address, item, reached), qPrintable(where));
        QVERIFY2(media->StreamFailed(), qPrintable(where));
        QVERIFY2(media->InputGaveOut() == (reopening == Media::kStuckReopenings), qPrintable(where));
        QVERIFY2(HistoryRequests().isEmpty(), qPrintable(where));
        QVERIFY(EngineTest::WaitUntil([&] { return media->ReopenDueInMs() == 0; }, 10000));
        media->GetProgress(reached, total);
    }
    QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QString("a"));
}

void TestMediaEnd::hostCuttingNearOneByte_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("how");    // "cut" (with a length) or "live" (without, reset)
    QTest::addColumn<int>("step");       // bytes the cut moves from one session to the next
    // A host whose transfers break a byte further on each time: no more of
    // the picture arrives, the place reached stays.
    QTest::newRow("cut one byte further each time") << "h264_aac.mp4" << "cut" << 1;
    // A live transcode (its header names 6 s, no byte ranges: each session
    // plays it from its start) that fails at about the same point of its
    // output each time, a few bytes apart.
    QTest::newRow("live transcode reset a little further each time") << "h264_aac.mkv" << "live" << 7;
}

// A host that breaks every transfer of file "a" at about one place, a few
// bytes apart each time, so that the place reached never moves: its
// sessions, opened again at the place reached as the window does, are
// given out after a bounded number of reopenings, as for a host that cuts
// at one byte, never reopened for ever and never reported watched.
void TestMediaEnd::hostCuttingNearOneByte() {
    QFETCH(QString, file);
    QFETCH(QString, how);
    QFETCH(int, step);
    const qint64 size = QFileInfo(TestMedia::Path(file)).size();
    QVERIFY(size > 1);
    const QString address = m_service.MediaUrl(file);
    Fresh();
    Media* media = Media::GetInstance();
    // The first session and the reopenings that get no further, and more:
    // the count is not one that a few more sessions would reach.
    constexpr int kSessions = 2 * (Media::kStuckReopenings + 1);
    int reached = 0;
    int sessions = 0;
    int firstReached = -1;
    while (sessions < kSessions && !media->InputGaveOut()) {
        m_service.Admin("DELETE", "script");
        QJsonObject end{{"at", size / 2 + sessions * step}, {"how", how}};
        if (how == QLatin1String("live"))
            end.insert("reset", true);
        const QJsonObject script{{"path", "/media/" + file}, {"media_end", end}};
        QVERIFY(!m_service.Admin("POST", "script", QJsonDocument(script).toJson()).isEmpty());
        ++sessions;
        QVERIFY2(ReopenedSessionStops(address, QStringLiteral("near ") + QTest::currentDataTag(), reached),
                 qPrintable(QStringLiteral("session %1").arg(sessions)));
        QVERIFY(media->StreamFailed());
        QVERIFY(HistoryRequests().isEmpty());
        int total = 0;
        media->GetProgress(reached, total);
        if (firstReached < 0)
            firstReached = reached;
        QVERIFY(EngineTest::WaitUntil([&] { return media->ReopenDueInMs() == 0; }, 10000));
    }
    QVERIFY2(media->InputGaveOut(), qPrintable(QStringLiteral("not given out after %1 sessions, the place reached "
                                                              "%2 s, first %3 s")
                                                   .arg(sessions)
                                                   .arg(reached)
                                                   .arg(firstReached)));
    QVERIFY2(sessions <= Media::kStuckReopenings + 1, qPrintable(QStringLiteral("%1 sessions").arg(sessions)));
    QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QString("a"));
}

void TestMediaEnd::localEndReportsNoCloudFile_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("whole file") << "audio_only.m4a";
    // Nothing would open it again: what it holds is its end.
    QTest::newRow("truncated file") << "truncated.mp4";
}

// A local file's session names no file: a cloud video chosen before its
// end is neither reported watched nor skipped, and the session ends as at
// an end (not stopped as broken off).
void TestMediaEnd::localEndReportsNoCloudFile() {
    QFETCH(QString, file);
    const QString path = TestMedia::Path(file);
    QVERIFY(!path.isEmpty());
    Fresh();
    // "b" chosen while the local file plays (chosen first: the end cannot
    // come before the choice); the local file's open names no file.
    DataCenter::getInstance()->SetCurrentId("b");
    Media* media = Media::GetInstance();
    QCOMPARE(media->Open(path), 0);
    QVERIFY(EngineTest::WaitUntil([&] { return media->GetState() == MEDIA_STATE_STOPPED; }, 30000));
    QTest::qWait(500);   // a move or a report would have come with the stop
    QVERIFY(!media->StreamFailed());
    QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QString("b"));
    int time = 0;
    bool end = false;
    DataCenter::getInstance()->GetWatchTime("b", time, end);
    QVERIFY(!end);
    QCOMPARE(time, -1);
    QCOMPARE(HistoryRequests().size(), 0);
}

void TestMediaEnd::seekDuringStall_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("seekTo");    // second; the host stalls at second 3
    QTest::addColumn<bool>("cutAfter");  // the host then cuts the transfers
    // Back before the stall: the transfer from there stalls again, then ends.
    QTest::newRow("mp4, back") << "h264_aac.mp4" << 1 << false;
    QTest::newRow("mkv, back") << "h264_aac.mkv" << 1 << false;
    QTest::newRow("ts, back") << "h264_aac.ts" << 1 << false;
    QTest::newRow("mkv, past the stall") << "h264_aac.mkv" << 5 << false;
    QTest::newRow("mp4, to the very end") << "h264_aac.mp4" << 6 << false;
    QTest::newRow("song, back") << "song_6s.m4a" << 1 << false;
    QTest::newRow("song, to the very end") << "song_6s.m4a" << 6 << false;
    QTest::newRow("mp4, cut after the seek") << "h264_aac.mp4" << 1 << true;
    QTest::newRow("mkv, cut after the seek") << "h264_aac.mkv" << 1 << true;
}

// The media host stalls a while at second 3 of the 6-s clip; a seek is
// asked for while the read waits there, so the read gives way to it. The
// real end after the seek is reported once and the next file becomes
// current; a transfer cut off after the seek is still no end.
void TestMediaEnd::seekDuringStall() {
    QFETCH(QString, file);
    QFETCH(int, seekTo);
    QFETCH(bool, cutAfter);
    const QString path = TestMedia::Path(file);
    QVERIFY(!path.isEmpty());
    const qint64 at = TestMedia::ByteAt(path, 3);
    QVERIFY(at > 0);
    // Long enough for the seek to come surely within the stall; a transfer
    // that passes the byte again waits as long.
    constexpr int kStallMs = 4000;
    const auto mediaEnd = [&](const QJsonObject& end) {
        const QJsonObject script{{"path", "/media/" + file}, {"media_end", end}};
        return !m_service.Admin("POST", "script", QJsonDocument(script).toJson()).isEmpty();
    };
    QVERIFY(mediaEnd(QJsonObject{{"at", at}, {"how", "stall"}, {"for_ms", kStallMs}}));
    Fresh();
    Media* media = Media::GetInstance();
    // A session of its own file where it is cut: a cut where the last cut of
    // the same file came, after a seek, would be its end.
    const QString item = cutAfter ? file : QStringLiteral("a");
    QCOMPARE(media->Open(m_service.MediaUrl(file), nullptr, Media::Source::Service, item), 0);
    // The read has waited a second or more (the watchdog's record counts
    // whole seconds).
    QVERIFY(EngineTest::WaitUntil([&] {
        const Runner runner = media->GetRunner();
        return runner.behavior == RUNNER_READ && QDateTime::currentSecsSinceEpoch() - runner.time >= 2;
    }, 30000));
    if (cutAfter) {
        m_service.Admin("DELETE", "script");
        QVERIFY(mediaEnd(QJsonObject{{"at", at}, {"how", "cut"}}));
    }
    QString text;
    media->Seek(seekTo, text);
    if (cutAfter) {
        QVERIFY(EngineTest::WaitUntil([&] { return media->GetState() == MEDIA_STATE_STOPPED; }, 30000));
        QVERIFY(media->StreamFailed());
        QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QString("a"));
        QCOMPARE(HistoryRequests().size(), 0);
    } else {
        QVERIFY(EngineTest::WaitUntil([] { return DataCenter::getInstance()->GetCurrentId() == "b"; }, 30000));
        QVERIFY(!media->StreamFailed());
        QTest::qWait(500);   // a second report would come now
        const QJsonArray sent = HistoryRequests();
        QCOMPARE(sent.size(), 1);
        const QJsonObject args = sent.first().toObject()["args"].toObject();
        QCOMPARE(args["pick_code"].toString(), QString("pick_a"));
        QCOMPARE(args["time"].toString(), QString("6"));
        QCOMPARE(args["watch_end"].toString(), QString("true"));
    }
}

// Left pressed while the open waits for a stalled host (the window's open
// thread runs Open; the key asks for a seek from the position of nothing):
// the session that opens plays its frames to its end.
void TestMediaEnd::seekDuringOpen() {
    const QString file = QStringLiteral("h264_aac.mp4");
    QVERIFY(!TestMedia::Path(file).isEmpty());
    // Long enough that the open surely still waits once the service's log
    // (slow on a loaded machine) shows the request.
    const QJsonObject script{{"path", "/media/" + file},
                             {"media_end", QJsonObject{{"at", 2000}, {"how", "stall"}, {"for_ms", 10000}}}};
    QVERIFY(!m_service.Admin("POST", "script", QJsonDocument(script).toJson()).isEmpty());
    Fresh();
    Media* media = Media::GetInstance();
    media->Close();
    std::atomic<int> result{1};
    std::thread open([&] {
        result = media->Open(m_service.MediaUrl(file), nullptr, Media::Source::Service, QStringLiteral("a"));
    });
    const auto mediaAsked = [&] {
        const QByteArray log = m_service.Admin("GET", "requests?path=/media/" + file);
        return !QJsonDocument::fromJson(log).object()["requests"].toArray().isEmpty();
    };
    const bool opening = EngineTest::WaitUntil(mediaAsked, 30000) && media->GetRunner().behavior == RUNNER_OPEN &&
                         !media->GetOpenFlag();
    media->ChangeProgress(-5);
    open.join();
    QVERIFY(opening);
    QCOMPARE(result.load(), 0);
    QVERIFY(EngineTest::WaitUntil([] { return DataCenter::getInstance()->GetCurrentId() == "b"; }, 30000));
    // 6 s at 25 frames a second, shown rather than dropped as stale.
    QVERIFY2(TestConsumers::Take().videoFrames > 100, qPrintable(QString::number(TestConsumers::Take().videoFrames)));
    const QJsonArray sent = HistoryRequests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().toObject()["args"].toObject()["time"].toString(), QString("6"));
}

void TestMediaEnd::seekDuringLivePause_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("seekTo");   // second; the transcode pauses at second 3
    QTest::addColumn<bool>("tls");
    QTest::newRow("mkv, forward") << "h264_aac.mkv" << 4 << false;
    QTest::newRow("mkv, forward, https") << "h264_aac.mkv" << 4 << true;
    QTest::newRow("mkv, back, https") << "h264_aac.mkv" << 1 << true;
    QTest::newRow("ts, forward, https") << "h264_aac.ts" << 4 << true;
}

// A live transcode (no length, no byte ranges; the mkv's header names 6 s)
// that pauses a while at its second 3, as one that cannot keep up; a seek
// asked while the read waits there makes the read give way to it. The
// session's own abort is no end of the transfer, over https as over http:
// the video is never reported watched before its real end (6 s), and what
// cannot go on stops as broken off, to be opened again.
void TestMediaEnd::seekDuringLivePause() {
    QFETCH(QString, file);
    QFETCH(int, seekTo);
    QFETCH(bool, tls);
    const QString path = TestMedia::Path(file);
    QVERIFY(!path.isEmpty());
    const qint64 at = TestMedia::ByteAt(path, 3);
    QVERIFY(at > 0);
    const QJsonObject script{{"path", "/media/" + file},
                             {"media_end", QJsonObject{{"at", at}, {"how", "live"}, {"for_ms", 4000}}}};
    QVERIFY(!m_service.Admin("POST", "script", QJsonDocument(script).toJson()).isEmpty());
    Fresh();
    Media* media = Media::GetInstance();
    const QString address = tls ? m_service.TlsMediaUrl(file) : m_service.MediaUrl(file);
    QCOMPARE(media->Open(address, nullptr, Media::Source::Service, QStringLiteral("a")), 0);
    QVERIFY(EngineTest::WaitUntil([&] {
        const Runner runner = media->GetRunner();
        return runner.behavior == RUNNER_READ && QDateTime::currentSecsSinceEpoch() - runner.time >= 2;
    }, 30000));
    QString text;
    media->Seek(seekTo, text);
    QVERIFY(EngineTest::WaitUntil(
        [&] { return DataCenter::getInstance()->GetCurrentId() == "b" || media->GetState() == MEDIA_STATE_STOPPED; },
        30000));
    QTest::qWait(500);   // a report would come now
    const QJsonArray sent = HistoryRequests();
    if (sent.isEmpty()) {
        QVERIFY(media->StreamFailed());
        QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QString("a"));
        return;
    }
    QCOMPARE(sent.size(), 1);
    const QJsonObject args = sent.first().toObject()["args"].toObject();
    QCOMPARE(args["time"].toString(), QString("6"));
    QCOMPARE(args["watch_end"].toString(), QString("true"));
}

QTEST_GUILESS_MAIN(TestMediaEnd)
#include "tst_mediaend.moc"
