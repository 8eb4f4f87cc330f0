// An HLS master playlist of 100 variants, made at test time and served by
// the stand-in service over loopback: the session plays one variant and
// the demuxer discards the streams of all the others, so that beyond the
// first segment each variant's probe reads at open, only the played
// variant's segments are fetched. Outside sanitizer builds the memory the
// process held at its peak is bounded too.
#include "engineglobals.h"
#include "enginetestconsumers.h"
#include "enginetestserver.h"
#include "enginetestsupport.h"
#include "media.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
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
// playlist vNN.m3u8 of its own names for them (links), under master.m3u8.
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
    return file.open(QIODevice::WriteOnly) && file.write(master) == master.size();
}
}   // namespace

class TestMediaHls : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    TestServer m_service;

private slots:
    void initTestCase() {
        EngineTest::Init();
        QVERIFY(m_dir.isValid());
        QVERIFY(MakePlaylists(m_dir.path()));
        QVERIFY(m_service.StartService(m_dir.path()));
    }

    void cleanup() {
        Media::GetInstance()->Close();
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
};

QTEST_GUILESS_MAIN(TestMediaHls)
#include "tst_mediahls.moc"
