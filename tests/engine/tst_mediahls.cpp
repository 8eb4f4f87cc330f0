// An HLS master playlist of 100 variants, made at test time and served by
// the stand-in service over loopback: the session plays one variant and
// the demuxer discards the streams of all the others, so that beyond the
// first segment each variant's probe reads at open, only the played
// variant's segments are fetched. Outside sanitizer builds the memory the
// process held at its peak is bounded too. A segment whose transfer breaks
// off half-way is asked again from where it broke (or whole, of a host
// that then ignores byte ranges) before playback moves on: every frame
// plays, and the video ends at its real end, reported watched there. A
// segment that is cut however often it is asked again is given up after
// the spaced tries: the session gives out after what came before it, never
// reported watched, the next file not opened. A segment's AES-128 key
// that cannot be had is asked again as a segment is, and once given up no
// segment that needs it is fetched.
#include "datacenter.h"
#include "dirnode.h"
#include "engineglobals.h"
#include "enginetestconsumers.h"
#include "enginetestmedia.h"
#include "enginetestserver.h"
#include "enginetestsupport.h"
#include "filenode.h"
#include "media.h"
#include "resumedinput.h"
#include "serviceconfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
constexpr int kVariants = 100;
// Of 1 s each: more than FFmpeg's stream probe looks at (5 s), which at
// the end of a shorter stream opens decoders for the discarded streams too.
constexpr int kSegments = 10;
constexpr int kFrameMs = 40;   // 25 frames a second
// A playlist of the same length whose segments hold a noise picture (some
// 800 KB each), and its segment the host cuts.
const QString kCutPlaylist = QStringLiteral("cut.m3u8");
const QString kCutSegment = QStringLiteral("cut004.ts");

// Peak memory of this process so far (VmHWM), in kB; -1 unknown.
qint64 PeakKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Segments seg000.ts... of a small clip with sound, and per variant a
// playlist vNN.m3u8 of its own names for them (links), under master.m3u8;
// and the noise clip's cut.m3u8 of cut000.ts...
bool MakePlaylists(const QString& dir) {
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(dir);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                  QStringLiteral("testsrc2=s=320x180:r=25:d=%1").arg(kSegments), "-f", "lavfi", "-i",
                  QStringLiteral("sine=f=440:r=44100:d=%1").arg(kSegments), "-c:v", "libx264", "-preset", "ultrafast",
                  "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "64k", "-f", "hls", "-hls_time", "1",
                  "-hls_list_size", "0", "-hls_segment_filename", "seg%03d.ts", "base.m3u8"});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        qWarning("ffmpeg failed: %s", ffmpeg.readAllStandardError().constData());
        return false;
    }
    QByteArray master = "#EXTM3U\n#EXT-X-VERSION:3\n";
    for (int v = 0; v < kVariants; ++v) {
        QByteArray playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n";
        for (int s = 0; s < kSegments; ++s) {
            const QString name = QString::asprintf("v%02d_%03d.ts", v, s);
            const QString segment = QDir(dir).filePath(QString::asprintf("seg%03d.ts", s));
            if (!QFile::exists(segment) || !QFile::link(segment, QDir(dir).filePath(name)))
                return false;
            playlist += "#EXTINF:1.000000,\n" + name.toUtf8() + "\n";
        }
        playlist += "#EXT-X-ENDLIST\n";
        QFile file(QDir(dir).filePath(QString::asprintf("v%02d.m3u8", v)));
        if (!file.open(QIODevice::WriteOnly) || file.write(playlist) != playlist.size())
            return false;
        master += QString::asprintf("#EXT-X-STREAM-INF:BANDWIDTH=%d,RESOLUTION=320x180\nv%02d.m3u8\n",
                                    2000000 - v * 1000, v)
                      .toUtf8();
    }
    QFile file(QDir(dir).filePath(QStringLiteral("master.m3u8")));
    if (!file.open(QIODevice::WriteOnly) || file.write(master) != master.size())
        return false;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                  QStringLiteral("nullsrc=s=320x180:r=25:d=%1,geq=random(1)*255:128:128").arg(kSegments), "-f",
                  "lavfi", "-i", QStringLiteral("sine=f=440:r=44100:d=%1").arg(kSegments), "-c:v", "libx264",
                  "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "64k", "-f", "hls",
                  "-hls_time", "1", "-hls_list_size", "0", "-hls_segment_filename", "cut%03d.ts", kCutPlaylist});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return false;
    // 12 s in six segments encrypted with AES-128 (enc000.ts...), their key
    // named "KEY_URI" in enc.m3u8, for each test to put an address there.
    if (!TestMedia::MakeEncryptedPlaylist(dir, QStringLiteral("enc"), 12, 2, "KEY_URI", '\x5a'))
        return false;
    // The same 12 s under another key (rot000.ts...): rot.m3u8 plays the
    // first 6 s of enc under enc.key, the rest of rot under rot.key.
    if (!TestMedia::MakeEncryptedPlaylist(dir, QStringLiteral("rot"), 12, 2, "KEY_URI", '\x6b'))
        return false;
    QFile first(QDir(dir).filePath(QStringLiteral("enc.m3u8")));
    QFile second(QDir(dir).filePath(QStringLiteral("rot.m3u8")));
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = first.readAll().replace("KEY_URI", "enc.key");
    const QByteArray tail = second.readAll().replace("KEY_URI", "rot.key");
    const int split = head.indexOf("enc003.ts");
    const int keyLine = tail.indexOf("#EXT-X-KEY");
    const int from = tail.indexOf("#EXTINF", tail.indexOf("rot002.ts"));
    if (split < 0 || keyLine < 0 || from < 0)
        return false;
    const QByteArray rotated = head.left(head.lastIndexOf("#EXTINF", split)) +
                               tail.mid(keyLine, tail.indexOf('\n', keyLine) + 1 - keyLine) + tail.mid(from);
    second.close();
    return second.open(QIODevice::WriteOnly | QIODevice::Truncate) && second.write(rotated) == rotated.size();
}

// A port of this machine nothing listens on (taken and given back).
int ClosedPort() {
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost) ? server.serverPort() : 0;
}
}   // namespace

class TestMediaHls : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_config;
    TestServer m_service;

    // Files "a" and "b" in the play list, "a" current; no requests logged,
    // the consumers cleared and unpaced.
    void Fresh() {
        CDirNode dir;
        dir.SetId("folder");
        dir.SetTotal(2);
        for (const char* id : {"a", "b"}) {
            CFileNode file;
            file.SetId(id);
            file.SetName(QString(id) + ".m3u8");
            file.SetPickCode(QString("pick_") + id);
            file.SetParent("folder");
            dir.AppendChild(&file);
        }
        DataCenter::getInstance()->SetDir(dir);
        DataCenter::getInstance()->SetCurrentId("a");
        m_service.Admin("POST", "requests/clear");
        TestConsumers::Clear();
        TestConsumers::SetPace(0);
    }

    QJsonArray Requests(const QString& path) {
        return QJsonDocument::fromJson(m_service.Admin("GET", "requests?path=" + path)).object()["requests"].toArray();
    }

    qint64 CutSize() const { return QFileInfo(QDir(m_dir.path()).filePath(kCutSegment)).size(); }

    // The host's transfers of the cut segment: ended at byte `at` ("cut",
    // or with "reset"), the first `times` of them (0: every one).
    QJsonObject CutScript(qint64 at, bool reset, int times) const {
        QJsonObject script{{"path", "/media/" + kCutSegment},
                           {"media_end", QJsonObject{{"at", at}, {"how", "cut"}, {"reset", reset}}}};
        if (times > 0)
            script.insert("times", times);
        return script;
    }

    // The host's answers to the cut segment (or the file `name`): refused
    // (503), the first `times` of them (0: every one).
    QJsonObject RefusedScript(int times, const QString& name = kCutSegment) const {
        QJsonObject script{{"path", "/media/" + name}, {"status", 503}, {"body", "busy"}};
        if (times > 0)
            script.insert("times", times);
        return script;
    }

private slots:
    void initTestCase() {
        EngineTest::Init();
        QVERIFY(m_dir.isValid());
        QVERIFY(MakePlaylists(m_dir.path()));
        QVERIFY(m_service.StartService(m_dir.path()));
        // The stand-in service takes the watch reports.
        const QString ini = m_config.path() + "/service.conf";
        {
            QSettings settings(ini, QSettings::IniFormat);
            settings.setValue("api_base", m_service.Base());
            settings.setValue("timeout_ms", 5000);
        }
        QVERIFY(ServiceConfig::Load(ini));
    }

    void cleanup() {
        Media::GetInstance()->Close();
        m_service.Admin("DELETE", "script");
    }

    void oneVariantRead() {
        TestConsumers::Clear();
        TestConsumers::SetPace(0);
        Media* media = Media::GetInstance();
        m_service.Admin("POST", "requests/clear");
        const qint64 peakBefore = PeakKb();
        QCOMPARE(media->Open(m_service.MediaUrl(QStringLiteral("master.m3u8"))), 0);
        QCOMPARE(g_W, 320);
        QVERIFY(g_vs >= 0 && g_as >= 0);

        // Every stream but the two played is discarded in the demuxer.
        AVFormatContext* fc = nullptr;
        media->GetAVFormatContext(fc);
        QVERIFY(fc);
        QCOMPARE(int(fc->nb_streams), 2 * kVariants);
        for (unsigned i = 0; i < fc->nb_streams; ++i) {
            const bool played = int(i) == g_vs || int(i) == g_as;
            QVERIFY2((fc->streams[i]->discard == AVDISCARD_ALL) != played, qPrintable(QString::number(i)));
        }

        // Played into the last segment.
        QVERIFY(EngineTest::WaitUntil(
            [] {
                const TestConsumers::Stats s = TestConsumers::Take();
                return s.videoFrames > 0 && s.lastVideoPts - s.firstVideoPts >= (kSegments - 1) * 1000 + 200;
            },
            60000));
        const qint64 peakAfter = PeakKb();

        // Segments fetched, per variant.
        const QJsonArray requests =
            QJsonDocument::fromJson(m_service.Admin("GET", "requests")).object().value("requests").toArray();
        const QRegularExpression segment(QStringLiteral("^/media/v(\\d\\d)_(\\d\\d\\d)\\.ts$"));
        QMap<int, QSet<int>> fetched;
        for (const QJsonValue& r : requests) {
            const QRegularExpressionMatch m = segment.match(r.toObject().value("path").toString());
            if (m.hasMatch())
                fetched[m.captured(1).toInt()].insert(m.captured(2).toInt());
        }
        QList<int> readOn;   // variants read past their first segment
        for (auto it = fetched.cbegin(); it != fetched.cend(); ++it) {
            if (it.value() != QSet<int>{0})
                readOn << it.key();
        }
        QVERIFY2(readOn.size() == 1, qPrintable(QStringLiteral("%1 variants read on").arg(readOn.size())));
        QSet<int> all;
        for (int i = 0; i < kSegments; ++i)
            all.insert(i);
        QCOMPARE(fetched.value(readOn.first()), all);

        qInfo("peak memory grew by %lld kB", peakAfter - peakBefore);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // One variant's decoders and buffers, not a hundred (each a few MB).
        if (peakBefore > 0 && peakAfter > 0)
            QVERIFY2(peakAfter - peakBefore < 120 * 1024,
                     qPrintable(QStringLiteral("peak grew by %1 kB").arg(peakAfter - peakBefore)));
#endif
    }

    void segmentCutPlaysOn_data() {
        QTest::addColumn<QJsonArray>("scripts");   // the host's answers, in order
        const qint64 size = CutSize();
        QTest::newRow("cut at half") << QJsonArray{CutScript(size / 2, false, 1)};
        QTest::newRow("reset at half") << QJsonArray{CutScript(size / 2, true, 1)};
        // The first try, from half-way, brings nothing either.
        QTest::newRow("cut at half, then nothing from there") << QJsonArray{CutScript(size / 2, false, 2)};
        // Asked again from half-way, the host sends the whole segment
        // (without a length, as a live transcode).
        const QJsonObject whole{{"path", "/media/" + kCutSegment},
                                {"media_end", QJsonObject{{"at", size}, {"how", "live"}}}};
        QTest::newRow("cut at half, then byte ranges ignored") << QJsonArray{CutScript(size / 2, false, 1), whole};
        // Every transfer gets a sixth further than the one before: more
        // cuts than tries, each try bringing more.
        QJsonArray sixths;
        for (int i = 1; i < 6; ++i)
            sixths.append(CutScript(size * i / 6, false, 1));
        QTest::newRow("cut every sixth") << sixths;
        // The host refuses the segment the first time it is asked (busy).
        QTest::newRow("refused once") << QJsonArray{RefusedScript(1)};
    }

    // Segment 4 of 10 (1 s each) breaks off: it is asked again
    // before playback moves on, every frame of the 10 s plays, none left
    // out, and the video ends at 10 s, reported watched there.
    void segmentCutPlaysOn() {
        QFETCH(QJsonArray, scripts);
        for (const QJsonValue& script : scripts)
            QVERIFY(!m_service.Admin("POST", "script", QJsonDocument(script.toObject()).toJson()).isEmpty());
        Fresh();
        Media* media = Media::GetInstance();
        QCOMPARE(media->Open(m_service.MediaUrl(kCutPlaylist), nullptr, Media::Source::Service, "a"), 0);
        QVERIFY2(EngineTest::WaitUntil([] { return DataCenter::getInstance()->GetCurrentId() == "b"; }, 60000),
                 "the video did not end");
        const TestConsumers::Stats stats = TestConsumers::Take();
        QCOMPARE(stats.videoFrames, kSegments * 1000 / kFrameMs);
        QVERIFY2(stats.longestVideoStep <= kFrameMs, qPrintable(QString::number(stats.longestVideoStep)));
        QVERIFY(Requests("/media/" + kCutSegment).size() >= 2);
        const QJsonArray sent = Requests(QStringLiteral("/pc/history"));
        QCOMPARE(sent.size(), 1);
        const QJsonObject args = sent.first().toObject()["args"].toObject();
        QCOMPARE(args["time"].toString(), QString::number(kSegments));
        QCOMPARE(args["watch_end"].toString(), QString("true"));
    }

    void segmentNeverHad_data() {
        QTest::addColumn<QJsonObject>("script");   // the host's answer to segment 4
        QTest::addColumn<int>("playedMs");          // what plays before it at least
        QTest::newRow("cut half-way") << CutScript(CutSize() / 2, false, 0) << 4000;
        QTest::newRow("refused") << RefusedScript(0) << 3900;
    }

    // Segment 4 is cut half-way (or refused) however often it is asked:
    // after the tries paced 1, 2 and 4 s apart it is given up, and what came
    // before it plays out; the session then stops as broken off, given out
    // (no reopening), never reported watched, the next file not made current.
    void segmentNeverHad() {
        QFETCH(QJsonObject, script);
        QFETCH(int, playedMs);
        QVERIFY(!m_service.Admin("POST", "script", QJsonDocument(script).toJson()).isEmpty());
        Fresh();
        Media* media = Media::GetInstance();
        QCOMPARE(media->Open(m_service.MediaUrl(kCutPlaylist), nullptr, Media::Source::Service, "a"), 0);
        QVERIFY2(EngineTest::WaitUntil([&] { return media->StreamFailed() || !Requests("/pc/history").isEmpty(); },
                                       60000),
                 "the session did not stop");
        QVERIFY(media->InputGaveOut());
        QVERIFY(Requests(QStringLiteral("/pc/history")).isEmpty());
        QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QString("a"));
        const TestConsumers::Stats stats = TestConsumers::Take();
        const qint64 played = stats.lastVideoPts - stats.firstVideoPts;
        QVERIFY2(played >= playedMs && played < 5000, qPrintable(QString::number(played)));
        QVERIFY2(stats.longestVideoStep <= kFrameMs, qPrintable(QString::number(stats.longestVideoStep)));
        // The first transfer and the tries, a whole one beside each at most;
        // nothing of the segments after it.
        const int asked = Requests("/media/" + kCutSegment).size();
        QVERIFY2(asked >= 1 + ResumedInput::kTries && asked <= 1 + 2 * ResumedInput::kTries,
                 qPrintable(QString::number(asked)));
        QVERIFY(Requests(QStringLiteral("/media/cut005.ts")).isEmpty());
    }

    void keyNeverHad_data() {
        QTest::addColumn<QString>("key");   // the key's address
        QTest::newRow("refused (404)") << m_service.MediaUrl(QStringLiteral("gone.key"));
        QTest::newRow("on a closed port") << QStringLiteral("http://127.0.0.1:%1/enc.key").arg(ClosedPort());
    }

    // A playlist of six encrypted segments whose key cannot be had: the key
    // is asked again after spaced pauses, as a segment is, and once it is
    // given up no segment that needs it is fetched; the open fails, and is
    // not tried again (the playlist fetched once).
    void keyNeverHad() {
        QFETCH(QString, key);
        QFile source(QDir(m_dir.path()).filePath(QStringLiteral("enc.m3u8")));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray list = source.readAll().replace("KEY_URI", key.toUtf8());
        QVERIFY(list.contains("METHOD=AES-128"));
        QFile file(QDir(m_dir.path()).filePath(QStringLiteral("nokey.m3u8")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(list) == list.size());
        file.close();
        Fresh();
        Media* media = Media::GetInstance();
        const int ret = media->Open(m_service.MediaUrl(QStringLiteral("nokey.m3u8")), nullptr, Media::Source::Service,
                                    "a");
        QVERIFY2(ret < 0, qPrintable(QString::number(ret)));
        int segments = 0;
        QList<double> keys;
        const QJsonArray all = QJsonDocument::fromJson(m_service.Admin("GET", "requests")).object()["requests"].toArray();
        for (const QJsonValue& r : all) {
            const QString path = r.toObject()["path"].toString();
            segments += path.startsWith(QLatin1String("/media/enc0")) ? 1 : 0;
            if (path == QLatin1String("/media/gone.key"))
                keys << r.toObject()["time"].toDouble();
        }
        QVERIFY2(segments == 0, qPrintable(QStringLiteral("%1 segments fetched").arg(segments)));
        QCOMPARE(Requests(QStringLiteral("/media/nokey.m3u8")).size(), 1);
        if (key.startsWith(m_service.Base())) {
            // Asked, then again after 1, 2 and 4 s.
            QCOMPARE(keys.size(), 1 + ResumedInput::kTries);
            for (int i = 1; i < keys.size(); ++i)
                QVERIFY2(keys[i] - keys[i - 1] >= 0.9, qPrintable(QString::number(keys[i] - keys[i - 1])));
        }
    }

    void keyRefused_data() {
        QTest::addColumn<QString>("key");   // the key the host refuses (503)
        QTest::addColumn<int>("times");     // how often, 0: always
        QTest::newRow("the first key, once") << "enc.key" << 1;
        QTest::newRow("the second key, once") << "rot.key" << 1;
        QTest::newRow("the second key, twice") << "rot.key" << 2;
        QTest::newRow("the second key, always") << "rot.key" << 0;
    }

    // A playlist of six encrypted segments, the first three under one key
    // and the last three under another, one of whose keys its host refuses
    // (busy) a few times: the key is asked again after the spaced pauses and
    // every frame of the 12 s plays, the video reported watched to its end.
    // The second key refused for good: the first 6 s play, then the session
    // stops as given out, none of the segments that need it fetched, the
    // video never reported watched.
    void keyRefused() {
        QFETCH(QString, key);
        QFETCH(int, times);
        QVERIFY(!m_service.Admin("POST", "script", QJsonDocument(RefusedScript(times, key)).toJson()).isEmpty());
        Fresh();
        Media* media = Media::GetInstance();
        QCOMPARE(media->Open(m_service.MediaUrl(QStringLiteral("rot.m3u8")), nullptr, Media::Source::Service, "a"), 0);
        QVERIFY2(EngineTest::WaitUntil([&] { return media->StreamFailed() || !Requests("/pc/history").isEmpty(); },
                                       60000),
                 "the session did not stop");
        const TestConsumers::Stats stats = TestConsumers::Take();
        const int asked = Requests("/media/" + key).size();
        if (times > 0) {
            QVERIFY2(!media->StreamFailed(), qPrintable(QStringLiteral("%1 frames played, the key asked %2 times")
                                                            .arg(stats.videoFrames)
                                                            .arg(asked)));
            QCOMPARE(stats.videoFrames, 12 * 1000 / kFrameMs);
            QCOMPARE(asked, times + 1);
            const QJsonArray sent = Requests(QStringLiteral("/pc/history"));
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.first().toObject()["args"].toObject()["watch_end"].toString(), QString("true"));
            return;
        }
        QVERIFY(media->InputGaveOut());
        QVERIFY(Requests(QStringLiteral("/pc/history")).isEmpty());
        const qint64 played = stats.lastVideoPts - stats.firstVideoPts;
        QVERIFY2(played >= 5900 && played < 6100, qPrintable(QString::number(played)));
        QCOMPARE(asked, 1 + ResumedInput::kTries);
        for (const char* segment : {"/media/rot003.ts", "/media/rot004.ts", "/media/rot005.ts"})
            QVERIFY2(Requests(QString::fromLatin1(segment)).isEmpty(), segment);
    }

    // A playlist none of whose 30 segments its host gives (404): the open
    // fails after asking for a few of them, spaced, never for the whole
    // list at full speed at each of its attempts.
    void refusedSegmentsAtOpen() {
        QByteArray list = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n";
        for (int n = 0; n < 30; ++n)
            list += QStringLiteral("#EXTINF:1.0,\ngone%1.ts\n").arg(n, 3, 10, QLatin1Char('0')).toUtf8();
        list += "#EXT-X-ENDLIST\n";
        QFile file(QDir(m_dir.path()).filePath(QStringLiteral("gone.m3u8")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(list) == list.size());
        file.close();
        Fresh();
        Media* media = Media::GetInstance();
        media->SetIoTimeout(5);   // the open's time limit, all its attempts together
        const int ret = media->Open(m_service.MediaUrl(QStringLiteral("gone.m3u8")), nullptr, Media::Source::Service,
                                    "a");
        media->SetIoTimeout(30);
        QVERIFY2(ret < 0, qPrintable(QString::number(ret)));
        QList<double> times;
        const QJsonArray all = QJsonDocument::fromJson(m_service.Admin("GET", "requests")).object()["requests"].toArray();
        for (const QJsonValue& r : all)
            if (r.toObject()["path"].toString().startsWith(QLatin1String("/media/gone0")))
                times << r.toObject()["time"].toDouble();
        QVERIFY(!times.isEmpty());
        for (int i = 3; i < times.size(); ++i)
            QVERIFY2(times[i] - times[i - 3] >= 1.0,
                     qPrintable(QStringLiteral("%1 segments asked, 4 of them within %2 s")
                                    .arg(times.size())
                                    .arg(times[i] - times[i - 3])));
    }
};

QTEST_GUILESS_MAIN(TestMediaHls)
#include "tst_mediahls.moc"
