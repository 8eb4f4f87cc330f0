// The media session's https transfers check their host as the service
// client's requests do: the host's certificate must chain to the system's
// authorities or to those of the service configuration's ca_file, and name
// the host asked. A host that fails the check is an open that failed:
// nothing of it is decoded, and the log says why. The address a redirect
// leads to and the segments a playlist names are checked as the address
// itself is; what an https address leads to or names never comes over
// plain http, where nothing could be checked: a plain host its redirect
// names gets not a byte. The authorities are written
// for each session to a file of its own, readable by its owner only and
// gone with the session.
#include "countinghost.h"
#include "engineglobals.h"
#include "enginetestconsumers.h"
#include "enginetestmedia.h"
#include "enginetestsupport.h"
#include "log.h"
#include "media.h"
#include "peercheck.h"
#include "standinservice.h"
#include "stderrcapture.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavutil/dict.h>
}

namespace {
const QString kUntrusted = QStringLiteral("Peer certificate failed verification");
const QString kOtherName = QStringLiteral("does not match hostname");
const QString kLeftHttps = QStringLiteral("which is not https");
const QString kPlainNamed = QStringLiteral("Protocol 'http' not on whitelist");

// A 3-s clip in 1-s segments seg000.ts... under local.m3u8 (named relative
// to it), and as tail.mp4 (and its copy tail2.mp4).
bool MakeSegments(const QString& dir) {
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(dir);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                  "testsrc2=s=160x90:r=25:d=3", "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt",
                  "yuv420p", "-f", "hls", "-hls_time", "1", "-hls_list_size", "0", "-hls_segment_filename",
                  "seg%03d.ts", "local.m3u8"});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return false;
    // A clip whose index comes after its media (tail.mp4), a noise picture
    // (some megabytes): the open seeks to the index, past what it has read.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                  "nullsrc=s=320x180:r=25:d=3,geq=random(1)*255:128:128", "-c:v", "libx264", "-preset", "ultrafast",
                  "-pix_fmt", "yuv420p", "tail.mp4"});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return false;
    // The 3-s clip encrypted with AES-128 (enc000.ts...) under enc.m3u8, its
    // key named key.bin beside it.
    return TestMedia::MakeEncryptedPlaylist(dir, QStringLiteral("enc"), 3, 1, "key.bin", '\x33') &&
           QFile::copy(QDir(dir).filePath(QStringLiteral("enc.key")), QDir(dir).filePath(QStringLiteral("key.bin")));
}

bool WriteFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}
}   // namespace

class TestMediaTls : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    StandinService m_service;

    // Opens `address` as the service's media, the log's warnings put in
    // `text`: 0, or the open's error.
    static int OpenLogged(const QString& address, QString& text) {
        LogManager* logger = LogManager::GetInstance();
        const int level = logger->Level();
        logger->SetLevel(3);
        int ret = 0;
        {
            StderrCapture log;
            ret = Media::GetInstance()->Open(address, nullptr, Media::Source::Service);
            text = log.Text();
        }
        logger->SetLevel(level);
        return ret;
    }

private slots:
    void initTestCase() {
        EngineTest::Init();
        QVERIFY(m_dir.isValid());
        const QString clip = TestMedia::Path(QStringLiteral("h264_aac.mp4"));
        QVERIFY(!clip.isEmpty());
        QVERIFY(QFile::copy(clip, m_dir.filePath(QStringLiteral("clip.mp4"))));
        QVERIFY(MakeSegments(m_dir.path()));
        QVERIFY2(m_service.Start({}, m_dir.path(), true), qPrintable(m_service.Error()));
        // The same playlist with its segments on the second host, which
        // speaks TLS with the certificate of the first.
        QFile local(m_dir.filePath(QStringLiteral("local.m3u8")));
        QFile remote(m_dir.filePath(QStringLiteral("remote.m3u8")));
        QVERIFY(local.open(QIODevice::ReadOnly) && remote.open(QIODevice::WriteOnly));
        QString second = m_service.Base2();
        second.replace(QLatin1String("http://"), QLatin1String("https://"));
        const QByteArray list = local.readAll();
        const QByteArray moved = QByteArray(list).replace("seg0", (second + QStringLiteral("/media/seg0")).toUtf8());
        QVERIFY(remote.write(moved) == moved.size());
        // The same playlist naming its segments on the plain port, and one
        // naming segments that the host redirects there (hop000.ts...).
        QVERIFY(WriteFile(m_dir.filePath(QStringLiteral("plain.m3u8")),
                          QByteArray(list).replace("seg0", (m_service.Base() + QStringLiteral("/media/seg0")).toUtf8())));
        QVERIFY(WriteFile(m_dir.filePath(QStringLiteral("hop.m3u8")), QByteArray(list).replace("seg0", "hop0")));
        QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("tail.mp4")), m_dir.filePath(QStringLiteral("tail2.mp4"))));
        // A master playlist of one variant, and the plain playlist once more
        // under names of its own (jump000.ts...), each to be redirected.
        QVERIFY(WriteFile(m_dir.filePath(QStringLiteral("master.m3u8")),
                          "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=100000,RESOLUTION=160x90\nvariant.m3u8\n"));
        QVERIFY(WriteFile(m_dir.filePath(QStringLiteral("jump.m3u8")), QByteArray(list).replace("seg0", "jump0")));
    }

    void init() {
        TestConsumers::Clear();
        TestConsumers::SetPace(0);
    }

    void cleanup() {
        Media::GetInstance()->Close();
        m_service.Admin(QStringLiteral("script"), "DELETE");
        QVERIFY(m_service.UseForClient());
    }

    void mediaHostChecked_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("caFile");   // the configuration's ca_file
        QTest::addColumn<QString>("refused");   // why, as the log says; "" plays
        const QString tls = m_service.TlsBase() + QStringLiteral("/media/");
        QString second = m_service.Base2();
        second.replace(QLatin1String("http://"), QLatin1String("https://"));
        const QString own = m_service.CaFile();
        QTest::newRow("authority not trusted") << tls + "clip.mp4" << QString() << kUntrusted;
        QTest::newRow("authority in ca_file") << tls + "clip.mp4" << own << QString();
        QTest::newRow("another authority in ca_file") << tls + "clip.mp4" << m_service.OtherCaFile() << kUntrusted;
        if (!m_service.Base2().isEmpty())
            QTest::newRow("certificate of another host") << second + "/media/clip.mp4" << own << kOtherName;
        QTest::newRow("redirected to a host not trusted")
            << m_service.Base() + "/media/moved.mp4" << QString() << kUntrusted;
        QTest::newRow("redirected to a trusted host") << m_service.Base() + "/media/moved.mp4" << own << QString();
        QTest::newRow("playlist and segments trusted") << tls + "local.m3u8" << own << QString();
        if (!m_service.Base2().isEmpty())
            QTest::newRow("segments on a host whose certificate is another's")
                << tls + "remote.m3u8" << own << kOtherName;
        QTest::newRow("redirected from https to http") << tls + "down.mp4" << own << kLeftHttps;
        QTest::newRow("redirected from https to http at a byte range")
            << tls + "tail.mp4" << own << kLeftHttps;
        QTest::newRow("playlist over https naming segments over http") << tls + "plain.m3u8" << own << kPlainNamed;
        QTest::newRow("segments redirected from https to http") << tls + "hop.m3u8" << own << kLeftHttps;
    }

    void mediaHostChecked() {
        QFETCH(QString, address);
        QFETCH(QString, caFile);
        QFETCH(QString, refused);
        QVERIFY(m_service.Script(QJsonObject{{"path", "/media/moved.mp4"}, {"redirect", "{tls_base}/media/clip.mp4"}}));
        QVERIFY(m_service.Script(QJsonObject{{"path", "/media/down.mp4"}, {"redirect", "{base}/media/clip.mp4"}}));
        for (int n = 0; n < 3; ++n) {
            const QString segment = QStringLiteral("/media/seg%1.ts").arg(n, 3, 10, QLatin1Char('0'));
            QVERIFY(m_service.Script(QJsonObject{{"path", QString(segment).replace("seg", "hop")},
                                                 {"redirect", "{base}" + segment}}));
        }
        // Sent from its start over https, then redirected to the plain port
        // (the clip's index lies at its end: the open asks a byte range).
        const qint64 tail = QFileInfo(m_dir.filePath(QStringLiteral("tail.mp4"))).size();
        QVERIFY(m_service.Script(QJsonObject{{"path", "/media/tail.mp4"},
                                             {"media_end", QJsonObject{{"at", tail}, {"how", "truncate"}}},
                                             {"times", 1}}));
        QVERIFY(m_service.Script(QJsonObject{{"path", "/media/tail.mp4"}, {"redirect", "{base}/media/tail2.mp4"}}));
        QVERIFY(m_service.UseForClient({QStringLiteral("ca_file=") + caFile}));
        Media* media = Media::GetInstance();
        QString text;
        const int ret = OpenLogged(address, text);
        if (refused.isEmpty()) {
            QCOMPARE(ret, 0);
            QVERIFY(EngineTest::WaitUntil([] { return TestConsumers::Take().videoFrames > 10; }, 30000));
            return;
        }
        QVERIFY2(ret < 0, qPrintable(QString::number(ret)));
        QCOMPARE(g_error, -1);
        QVERIFY(!media->GetOpenFlag());
        QVERIFY2(text.contains(refused), qPrintable(text.right(3000)));
        QTest::qWait(200);
        QCOMPARE(TestConsumers::Take().videoFrames + TestConsumers::Take().audioFrames, 0);
    }

    void plainHostGetsNothing_data() {
        QTest::addColumn<QString>("name");      // asked over https
        QTest::addColumn<QStringList>("moved");   // redirected to the plain host, "name>target"
        QTest::addColumn<QString>("unfetched");   // a path of which nothing may be fetched
        QTest::newRow("at the open") << "clip.mp4" << QStringList{"clip.mp4>clip.mp4"} << QString();
        // Sent from its start over https; its index, at its end, is asked
        // with a byte range.
        QTest::newRow("at a byte range") << "tail.mp4" << QStringList{"tail.mp4>tail2.mp4"} << QString();
        QTest::newRow("a playlist") << "local.m3u8" << QStringList{"local.m3u8>local.m3u8"} << "/media/seg0";
        QTest::newRow("a variant") << "master.m3u8" << QStringList{"variant.m3u8>local.m3u8"} << "/media/seg0";
        QTest::newRow("a segment") << "jump.m3u8"
                                   << QStringList{"jump000.ts>seg000.ts", "jump001.ts>seg001.ts", "jump002.ts>seg002.ts"}
                                   << QString();
        QTest::newRow("a key") << "enc.m3u8" << QStringList{"key.bin>key.bin"} << "/media/enc0";
        QTest::newRow("a chain over https") << "clip.mp4"
                                            << QStringList{"clip.mp4>{tls_base}/media/hop1.mp4",
                                                           "hop1.mp4>{tls_base}/media/hop2.mp4", "hop2.mp4>clip.mp4"}
                                            << QString();
    }

    // An https address, or a part it names, whose host redirects it to a
    // plain http host: the redirect's target is checked before it is
    // followed, so the plain host gets not a byte (no request line, no
    // address, nothing read in the clear); the open fails, the reason
    // logged, not tried again, and no segment that needed a key it could
    // not have is fetched.
    void plainHostGetsNothing() {
        QFETCH(QString, name);
        QFETCH(QStringList, moved);
        QFETCH(QString, unfetched);
        CountingHost plain;
        QVERIFY(plain.Start());
        const QString target = QStringLiteral("http://127.0.0.1:%1/media/").arg(plain.Port());
        if (name == QLatin1String("tail.mp4")) {
            const qint64 tail = QFileInfo(m_dir.filePath(name)).size();
            QVERIFY(m_service.Script(QJsonObject{{"path", "/media/tail.mp4"},
                                                 {"media_end", QJsonObject{{"at", tail}, {"how", "truncate"}}},
                                                 {"times", 1}}));
        }
        for (const QString& hop : moved) {
            // A target of the service's own ("{tls_base}/...") is kept.
            const QString to = hop.section('>', 1);
            QVERIFY(m_service.Script(QJsonObject{{"path", "/media/" + hop.section('>', 0, 0)},
                                                 {"redirect", to.startsWith('{') ? to : target + to}}));
        }
        QVERIFY(m_service.UseForClient({QStringLiteral("ca_file=") + m_service.CaFile()}));
        QVERIFY(m_service.ClearRequests());
        QString text;
        const int ret = OpenLogged(m_service.TlsBase() + "/media/" + name, text);
        QVERIFY2(plain.Bytes() == 0, qPrintable(QStringLiteral("the plain host received %1 bytes on %2 connections")
                                                    .arg(plain.Bytes())
                                                    .arg(plain.Connections())));
        QVERIFY2(ret < 0, qPrintable(QString::number(ret)));
        QVERIFY2(text.contains(kLeftHttps), qPrintable(text.right(3000)));
        // Asked once: the open is not tried again.
        QCOMPARE(m_service.Requests("/media/" + name).size(), name == QLatin1String("tail.mp4") ? 2 : 1);
        if (!unfetched.isEmpty()) {
            for (const QJsonValue& r : m_service.Requests())
                QVERIFY2(!r.toObject()["path"].toString().startsWith(unfetched),
                         qPrintable(r.toObject()["path"].toString()));
        }
    }

    // Each check writes the authorities to a file of its own, which only its
    // owner may read or write, names it to FFmpeg's TLS reader, and removes
    // it when it ends. Where no file can be written, hosts are still
    // checked, against the authorities FFmpeg's TLS reader takes from the
    // system, never against a file named by anyone else.
    void authoritiesFile() {
        QFile ca(m_service.CaFile());
        QVERIFY(ca.open(QIODevice::ReadOnly));
        const QByteArray pem = ca.readAll();
        QString first, second;
        {
            const PeerCheck a(pem), b(pem);
            first = QFile::decodeName(a.File());
            second = QFile::decodeName(b.File());
            QVERIFY(!first.isEmpty() && !second.isEmpty());
            QVERIFY(first != second);
            QFile file(first);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), pem);
            QCOMPARE(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            AVDictionary* options = nullptr;
            av_dict_set(&options, "ca_file", "/etc/elsewhere.pem", 0);
            a.AddTo(&options);
            QCOMPARE(QString(av_dict_get(options, "tls_verify", nullptr, 0)->value), QString("1"));
            QCOMPARE(QString(av_dict_get(options, "ca_file", nullptr, 0)->value), first);
            av_dict_free(&options);
        }
        QVERIFY(!QFile::exists(first));
        QVERIFY(!QFile::exists(second));

        const bool tempSet = qEnvironmentVariableIsSet("TMPDIR");
        const QByteArray temp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_dir.filePath(QStringLiteral("missing")).toUtf8());
        const PeerCheck unwritten(pem);
        if (tempSet)
            qputenv("TMPDIR", temp);
        else
            qunsetenv("TMPDIR");
        QVERIFY(unwritten.File().isEmpty());
        AVDictionary* options = nullptr;
        av_dict_set(&options, "ca_file", "/etc/elsewhere.pem", 0);
        unwritten.AddTo(&options);
        QCOMPARE(QString(av_dict_get(options, "tls_verify", nullptr, 0)->value), QString("1"));
        QVERIFY(!av_dict_get(options, "ca_file", nullptr, 0));
        av_dict_free(&options);
    }
};

QTEST_GUILESS_MAIN(TestMediaTls)
#include "tst_mediatls.moc"
