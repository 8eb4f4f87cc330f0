// The stand-in cloud service, run as the tests of the client will run it:
// media with byte ranges, scripted replies, a request that is never
// answered, streamed bodies (sized, slow, without end), media files that
// end early (truncated, cut off, stalled, also with a reset connection),
// stall a while or come as a live transcode sends them (without a length or
// byte ranges), a host that refuses or holds byte ranges from a later byte,
// the request log,
// the play request through the encoding library, the TLS listener with its
// private authority, the second host on another loopback address, the
// static web pages and the thumbnail host's signed addresses.
#include "standinlib.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const int CLIP_SIZE = 300000;

QByteArray Clip() {
    QByteArray clip(CLIP_SIZE, '\0');
    for (int i = 0; i < CLIP_SIZE; ++i)
        clip[i] = char(i * 7 % 251);
    return clip;
}

struct Answer {
    int status = 0;   // 0: no HTTP answer
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QMap<QByteArray, QByteArray> headers;

    QJsonObject Json() const { return QJsonDocument::fromJson(body).object(); }
};
}   // namespace

class TestStandinService : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_service;
    QString m_base, m_tlsBase, m_base2;
    QNetworkAccessManager m_net;
    StandinLib m_lib;

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    static int ReadPort(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt() : 0;
    }

    // A GET whose transfer may break or stall: on a manager of its own (a
    // broken connection is not the other tests'), the body gathered as it
    // comes, a stalled transfer given up after 2 s.
    Answer SendBroken(QNetworkRequest request) {
        QNetworkAccessManager own;
        request.setTransferTimeout(2000);
        QNetworkReply* reply = own.get(request);
        Answer a;
        connect(reply, &QNetworkReply::readyRead, reply, [&]() { a.body += reply->readAll(); });
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!reply->isFinished())
            finished.wait(20000);
        a.body += reply->readAll();
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.error = reply->error();
        for (const auto& pair : reply->rawHeaderPairs())
            a.headers.insert(pair.first.toLower(), pair.second);
        delete reply;
        return a;
    }

    // Sends and waits for the whole answer (at most 20 s).
    Answer Send(QNetworkRequest request, const QByteArray& verb = "GET", const QByteArray& body = {},
                QHttpMultiPart* multipart = nullptr) {
        QNetworkReply* reply = multipart ? m_net.post(request, multipart)
                                         : m_net.sendCustomRequest(request, verb, body);
        if (multipart)
            multipart->setParent(reply);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!reply->isFinished())
            finished.wait(20000);
        Answer a;
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.error = reply->error();
        if (reply->isOpen())
            a.body = reply->readAll();
        for (const auto& pair : reply->rawHeaderPairs())
            a.headers.insert(pair.first.toLower(), pair.second);
        reply->deleteLater();
        return a;
    }

    Answer Admin(const QString& name, const QByteArray& verb = "GET", const QJsonValue& body = {}) {
        QByteArray text = body.isObject() ? QJsonDocument(body.toObject()).toJson()
                          : body.isArray() ? QJsonDocument(body.toArray()).toJson()
                                           : QByteArray();
        return Send(QNetworkRequest(QUrl(m_base + "/__admin/" + name)), verb, text);
    }

    void Script(const QJsonObject& script) { QCOMPARE(Admin("script", "POST", script).status, 200); }

    QJsonArray Logged(const QString& path) {
        return Admin("requests?path=" + path).Json().value("requests").toArray();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_lib.Load(), qPrintable(m_lib.lib.errorString()));
        QVERIFY(QDir().mkpath(Path("media")));
        QVERIFY(QDir().mkpath(Path("web/share")));
        QFile page(Path("web/share/page.html"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<a href=\"{base2}/x\">{base}</a>");
        page.close();
        QFile(Path("web/.hidden")).open(QIODevice::WriteOnly);
        QFile media(Path("media/clip.bin"));
        QVERIFY(media.open(QIODevice::WriteOnly));
        media.write(Clip());
        media.close();

        QJsonObject play{{"pk1", QJsonObject{{"user_def", 2},
                                             {"video_url", QJsonArray{QJsonObject{{"url", "{base}/media/clip.bin"},
                                                                                  {"definition", 2},
                                                                                  {"title", "高清"}}}}}},
                         {"pk409", QJsonObject{{"errno", 409}, {"error", "视频转码中"}}}};
        QJsonObject state{{"files", QJsonArray{QJsonObject{{"id", "11"}, {"pick", "pk1"}, {"sha1", "S1"},
                                                           {"name", "电影.mp4"}, {"parent", "5"}}}},
                          {"play", play}};
        QFile stateFile(Path("state.json"));
        QVERIFY(stateFile.open(QIODevice::WriteOnly));
        stateFile.write(QJsonDocument(state).toJson());
        stateFile.close();

        const QString python = QStandardPaths::findExecutable("python3");
        QVERIFY2(!python.isEmpty(), "python3 is needed");
        m_service.setProcessChannelMode(QProcess::ForwardedChannels);
        m_service.start(python, {qEnvironmentVariable("KESTU_SOURCE_DIR") + "/tools/service/kestu_service.py",
                                 "--port", "0", "--port-file", Path("port"), "--tls-port", "0", "--tls-port-file",
                                 Path("tls-port"), "--make-certs", Path("certs"), "--media", Path("media"), "--lib",
                                 StandinLib::Path(), "--state", Path("state.json"), "--hold-max", "30",
                                 "--second-host", "127.0.0.2", "--web", Path("web")});
        QVERIFY(m_service.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(ReadPort(Path("port")) > 0 && ReadPort(Path("tls-port")) > 0, 60000);
        m_base = QString("http://127.0.0.1:%1").arg(ReadPort(Path("port")));
        m_tlsBase = QString("https://127.0.0.1:%1").arg(ReadPort(Path("tls-port")));
        m_base2 = Admin("ping").Json().value("base2").toString();
    }

    void cleanupTestCase() {
        m_service.terminate();
        if (!m_service.waitForFinished(10000))
            m_service.kill();
    }

    void init() { QCOMPARE(Admin("reset", "POST").status, 200); }

    void range_data() {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::newRow("middle") << QByteArray("bytes=1000-1999") << 206 << 1000 << 1000;
        QTest::newRow("open end") << QByteArray("bytes=299990-") << 206 << 299990 << 10;
        QTest::newRow("suffix") << QByteArray("bytes=-5") << 206 << CLIP_SIZE - 5 << 5;
        QTest::newRow("end past the file") << QByteArray("bytes=299000-999999") << 206 << 299000 << 1000;
        QTest::newRow("whole file") << QByteArray() << 200 << 0 << CLIP_SIZE;
        QTest::newRow("outside the file") << QByteArray("bytes=300000-") << 416 << 0 << 0;
    }
    void range() {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(int, first);
        QFETCH(int, count);
        QNetworkRequest request(QUrl(m_base + "/media/clip.bin"));
        if (!range.isEmpty())
            request.setRawHeader("Range", range);
        const Answer a = Send(request);
        QCOMPARE(a.status, status);
        QCOMPARE(a.headers.value("accept-ranges"), QByteArray("bytes"));
        QCOMPARE(a.body, Clip().mid(first, count));
        QCOMPARE(a.headers.value("content-length").toInt(), count);
        if (status == 206)
            QCOMPARE(a.headers.value("content-range"),
                     QString("bytes %1-%2/%3").arg(first).arg(first + count - 1).arg(CLIP_SIZE).toLatin1());
    }

    void thumbnailHost_data() {
        QTest::addColumn<QString>("path");    // %1 the hash
        QTest::addColumn<QString>("signedHash");
        QTest::addColumn<qint64>("expiryOffset");   // seconds from now
        QTest::addColumn<QString>("query");  // %1 the signature, %2 the expiry
        QTest::addColumn<int>("status");
        const QString known = QString(40, QLatin1Char('c'));
        const QString path = QStringLiteral("/thumb/c/cc/cc/%1_800");
        QTest::newRow("signed") << path << known << qint64(3600) << "s=%1&t=%2" << 200;
        QTest::newRow("original") << "/thumb/c/cc/cc/%1_0" << known << qint64(3600) << "s=%1&t=%2" << 200;
        QTest::newRow("folders not the hash's") << "/thumb/c/cd/cc/%1_800" << known << qint64(3600) << "s=%1&t=%2"
                                                << 404;
        QTest::newRow("unknown picture") << "/thumb/d/dd/dd/%1_800" << QString(40, QLatin1Char('d')) << qint64(3600)
                                         << "s=%1&t=%2" << 404;
        QTest::newRow("other rendition") << "/thumb/c/cc/cc/%1_50" << known << qint64(3600) << "s=%1&t=%2" << 404;
        QTest::newRow("small thumbnail, unsigned") << "/thumb/c/cc/cc/%1_100.jpg" << known << qint64(3600) << ""
                                                   << 200;
        QTest::newRow("no expiry") << path << known << qint64(3600) << "s=%1" << 403;
        QTest::newRow("no signature") << path << known << qint64(3600) << "t=%2" << 403;
        QTest::newRow("expired") << path << known << qint64(-5) << "s=%1&t=%2" << 403;
        QTest::newRow("too far ahead") << path << known << qint64(3 * 3600) << "s=%1&t=%2" << 403;
        QTest::newRow("signed for another hash") << path << QString(40, QLatin1Char('e')) << qint64(3600)
                                                 << "s=%1&t=%2" << 403;
        QTest::newRow("padded signature") << path << known << qint64(3600) << "s=%1==&t=%2" << 403;
    }
    // The thumbnail host's signed addresses: MD5 of the salt (the default),
    // the hash and the expiry, in URL-safe Base64 without padding.
    void thumbnailHost() {
        QFETCH(QString, path);
        QFETCH(QString, signedHash);
        QFETCH(qint64, expiryOffset);
        QFETCH(QString, query);
        QFETCH(int, status);
        const QString known = QString(40, QLatin1Char('c'));
        QCOMPARE(Admin("state", "POST", QJsonObject{{"pictures", QJsonObject{{known, QJsonObject{
                                                         {"preview", "clip.bin"}, {"original", "clip.bin"}}}}}})
                     .status,
                 200);
        const QString expiry = QString::number(QDateTime::currentSecsSinceEpoch() + expiryOffset);
        const QByteArray digest =
            QCryptographicHash::hash(("680912" + signedHash + expiry).toLatin1(), QCryptographicHash::Md5);
        const QString signature =
            QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        const QString hash = path.contains(QLatin1String("/d/")) ? signedHash : known;
        const Answer a = Send(QNetworkRequest(QUrl(m_base + path.arg(hash) + "?" + query.arg(signature, expiry))));
        QCOMPARE(a.status, status);
        if (status == 200)
            QCOMPARE(a.body, Clip());
    }

    void mediaOutsideTheFolderIsRefused() {
        QFile(Path("secret")).open(QIODevice::WriteOnly);
        QCOMPARE(Send(QNetworkRequest(QUrl(m_base + "/media/..%2Fsecret"))).status, 404);
    }

    // A scripted status, body and delay for one request; the next request
    // gets the route's own answer again.
    void scriptedReply() {
        Script({{"path", "/api/1.0/pc/1.0/trans_code/check_transcode_job"}, {"status", 503},
                {"body", QJsonObject{{"state", false}, {"code", 911}}}, {"delay_ms", 300}, {"times", 1}});
        const QUrl url(m_base + "/api/1.0/pc/1.0/trans_code/check_transcode_job?sha1=S1");
        QElapsedTimer clock;
        clock.start();
        const Answer scripted = Send(QNetworkRequest(url));
        QVERIFY(clock.elapsed() >= 250);
        QCOMPARE(scripted.status, 503);
        QCOMPARE(scripted.Json().value("code").toInt(), 911);
        const Answer routed = Send(QNetworkRequest(url));
        QCOMPARE(routed.status, 200);
        QCOMPARE(routed.Json().value("status").toInt(), 2);
    }

    void scriptedRedirect() {
        Script({{"path", "/elsewhere"}, {"redirect", "{base}/media/clip.bin"}});
        QNetworkRequest request(QUrl(m_base + "/elsewhere"));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        const Answer a = Send(request);
        QCOMPARE(a.status, 200);
        QCOMPARE(a.body.size(), CLIP_SIZE);
    }

    // Streamed bodies: a given size with or without its length announced,
    // slowly, and one without end that the client ends.
    void streamedBody_data() {
        QTest::addColumn<QJsonObject>("stream");
        QTest::addColumn<int>("size");            // of the body received
        QTest::addColumn<bool>("announced");      // Content-Length sent
        QTest::addColumn<int>("atLeastMs");       // the shortest it can take
        QTest::newRow("sized") << QJsonObject{{"bytes", 200001}} << 200001 << true << 0;
        QTest::newRow("sized, end by closing") << QJsonObject{{"bytes", 70000}, {"length", false}} << 70000 << false
                                               << 0;
        QTest::newRow("dripped") << QJsonObject{{"bytes", 30}, {"chunk", 10}, {"interval_ms", 200}} << 30 << true
                                 << 350;
    }
    void streamedBody() {
        QFETCH(QJsonObject, stream);
        QFETCH(int, size);
        QFETCH(bool, announced);
        QFETCH(int, atLeastMs);
        Script({{"path", "/big"}, {"stream", stream}});
        QElapsedTimer clock;
        clock.start();
        const Answer a = Send(QNetworkRequest(QUrl(m_base + "/big")));
        QCOMPARE(a.status, 200);
        QCOMPARE(a.error, QNetworkReply::NoError);
        QCOMPARE(a.body.size(), size);
        QCOMPARE(a.body.count('x'), size);
        QCOMPARE(a.headers.contains("content-length"), announced);
        QVERIFY(clock.elapsed() >= atLeastMs);
    }
    void endlessBody() {
        Script({{"path", "/endless"}, {"stream", QJsonObject{{"bytes", QJsonValue()}, {"chunk", 4096}}}});
        QNetworkAccessManager own;   // the aborted connection is not the other tests'
        QNetworkReply* reply = own.get(QNetworkRequest(QUrl(m_base + "/endless")));
        qint64 received = 0;
        connect(reply, &QNetworkReply::readyRead, reply, [&]() {
            received += reply->readAll().size();
            if (received > 3 * 1024 * 1024)
                reply->abort();
        });
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(60000));
        QVERIFY(received > 3 * 1024 * 1024);
        QVERIFY(!reply->hasRawHeader("Content-Length"));
        reply->deleteLater();
        QCOMPARE(Admin("ping").status, 200);   // the service goes on
    }
    void badStreamIsRefused_data() {
        QTest::addColumn<QJsonObject>("stream");
        QTest::newRow("unknown field") << QJsonObject{{"size", 3}};
        QTest::newRow("negative size") << QJsonObject{{"bytes", -1}};
        QTest::newRow("empty chunk") << QJsonObject{{"chunk", 0}};
        QTest::newRow("length of no end") << QJsonObject{{"bytes", QJsonValue()}, {"length", true}};
        QTest::newRow("length not a flag") << QJsonObject{{"length", 1}};
    }
    void badStreamIsRefused() {
        QFETCH(QJsonObject, stream);
        QCOMPARE(Admin("script", "POST", QJsonObject{{"path", "/x"}, {"stream", stream}}).status, 400);
    }

    // A media file that ends early at byte 1000: served as if it were that
    // long, or as it is with its body stopping there, the connection then
    // closed or held without a word (the client gives up); or every
    // transfer stops 1000 bytes after its own first byte; or a Range is
    // ignored, the file sent from byte 0 all the same. The log tells the
    // body bytes sent.
    void mediaEnd_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QJsonObject>("more");   // further fields of the media_end
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");        // bytes received
        QTest::addColumn<int>("announced");    // Content-Length
        QTest::addColumn<bool>("complete");    // the body ended as announced
        const QJsonObject none;
        const QJsonObject each{{"per_transfer", true}};
        const QJsonObject unranged{{"ranges", false}};
        QTest::newRow("truncated") << "truncate" << none << QByteArray() << 200 << 0 << 1000 << 1000 << true;
        QTest::newRow("truncated, range") << "truncate" << none << QByteArray("bytes=900-") << 206 << 900 << 100 << 100
                                          << true;
        QTest::newRow("truncated, range past it") << "truncate" << none << QByteArray("bytes=1000-") << 416 << 0 << 0
                                                  << 0 << true;
        QTest::newRow("cut") << "cut" << none << QByteArray() << 200 << 0 << 1000 << CLIP_SIZE << false;
        QTest::newRow("cut, range") << "cut" << none << QByteArray("bytes=400-") << 206 << 400 << 600
                                    << CLIP_SIZE - 400 << false;
        QTest::newRow("cut, range past it") << "cut" << none << QByteArray("bytes=2000-2999") << 206 << 2000 << 0
                                            << 1000 << false;
        QTest::newRow("stalled") << "stall" << none << QByteArray() << 200 << 0 << 1000 << CLIP_SIZE << false;
        QTest::newRow("cut per transfer") << "cut" << each << QByteArray() << 200 << 0 << 1000 << CLIP_SIZE << false;
        QTest::newRow("cut per transfer, range") << "cut" << each << QByteArray("bytes=5000-") << 206 << 5000 << 1000
                                                 << CLIP_SIZE - 5000 << false;
        QTest::newRow("cut per transfer, short range") << "cut" << each << QByteArray("bytes=5000-5499") << 206 << 5000
                                                       << 500 << 500 << true;
        QTest::newRow("cut, range ignored") << "cut" << unranged << QByteArray("bytes=400-") << 200 << 0 << 1000
                                            << CLIP_SIZE << false;
        QTest::newRow("truncated, range ignored") << "truncate" << unranged << QByteArray("bytes=400-") << 200 << 0
                                                  << 1000 << 1000 << true;
    }
    void mediaEnd() {
        QFETCH(QString, how);
        QFETCH(QJsonObject, more);
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(int, announced);
        QFETCH(bool, complete);
        QJsonObject end{{"at", 1000}, {"how", how}};
        for (auto it = more.begin(); it != more.end(); ++it)
            end.insert(it.key(), it.value());
        Script({{"path", "/media/clip.bin"}, {"media_end", end}, {"times", 1}});
        QNetworkRequest request(QUrl(m_base + "/media/clip.bin"));
        if (!range.isEmpty())
            request.setRawHeader("Range", range);
        const Answer a = SendBroken(request);
        QCOMPARE(a.status, status);
        QCOMPARE(a.headers.value("content-length").toInt(), announced);
        QCOMPARE(a.headers.value("accept-ranges"), QByteArray("bytes"));
        QCOMPARE(a.body, Clip().mid(first, count));
        // Written once the answer ended: the bytes of its body; and the
        // connection it came on.
        QTRY_VERIFY(Logged("/media/clip.bin").first().toObject().contains("sent"));
        const QJsonObject logged = Logged("/media/clip.bin").first().toObject();
        QCOMPARE(logged.value("sent").toInt(), count);
        QVERIFY2(QUrl("http://" + logged.value("remote").toString()).port() > 0,
                 qPrintable(logged.value("remote").toString()));
        // A body cut short ends with the connection. Qt's client may take
        // the close for a lost connection and ask once more (seen under
        // load; the script is used up by then), and whether its reply calls
        // the close an error depends on when it sees it: the body's length
        // against the one announced tells.
        QCOMPARE(a.body.size() == announced, complete);
        if (complete)
            QVERIFY(a.error == QNetworkReply::NoError || status == 416);
        const int asked = Logged("/media/clip.bin").size();
        QVERIFY2(asked == 1 || (!complete && asked == 2), qPrintable(QString::number(asked)));
        // Used once: the next transfer is whole.
        QCOMPARE(Send(QNetworkRequest(QUrl(m_base + "/media/clip.bin"))).body, Clip());
    }
    // A host that stalls a while at byte 1000: a body that passes it waits
    // there and then comes whole; one that starts past it comes at once. A
    // host that trickles from 4 bytes before the file's end: a body that
    // passes that byte gets each byte from there 400 ms after the one
    // before, its length announced as usual.
    void mediaStallsAWhile_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("at");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("pauses");   // waited for; 0: sent at once
        const int last = CLIP_SIZE - 4;
        QTest::newRow("whole file") << "stall" << 1000 << QByteArray() << 1500 << 0 << 1;
        QTest::newRow("range from the byte") << "stall" << 1000 << QByteArray("bytes=1000-") << 1500 << 1000 << 1;
        QTest::newRow("range past the byte") << "stall" << 1000 << QByteArray("bytes=2000-") << 30000 << 2000 << 0;
        QTest::newRow("trickled, whole file") << "trickle" << last << QByteArray() << 400 << 0 << 4;
        QTest::newRow("trickled, range from the byte")
            << "trickle" << last << QByteArray("bytes=" + QByteArray::number(last) + "-") << 400 << last << 4;
    }
    void mediaStallsAWhile() {
        QFETCH(QString, how);
        QFETCH(int, at);
        QFETCH(QByteArray, range);
        QFETCH(int, pauseMs);
        QFETCH(int, first);
        QFETCH(int, pauses);
        Script({{"path", "/media/clip.bin"},
                {"media_end", QJsonObject{{"at", at}, {"how", how}, {"for_ms", pauseMs}}},
                {"times", 1}});
        QNetworkRequest request(QUrl(m_base + "/media/clip.bin"));
        if (!range.isEmpty())
            request.setRawHeader("Range", range);
        request.setTransferTimeout(60000);
        QElapsedTimer took;
        took.start();
        const Answer a = Send(request);
        QCOMPARE(a.error, QNetworkReply::NoError);
        QCOMPARE(a.headers.value("content-length").toInt(), CLIP_SIZE - first);
        QCOMPARE(a.body, Clip().mid(first));
        // The pause is the script's; a body sent at once does not wait
        // anywhere near the 30 s of the script it does not pass.
        if (pauses > 0)
            QVERIFY2(took.elapsed() >= pauses * pauseMs, qPrintable(QString::number(took.elapsed())));
        else
            QVERIFY2(took.elapsed() < pauseMs, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(Logged("/media/clip.bin").size(), 1);
    }
    // A media file sent as a live transcode sends it: whole from its start
    // (a Range is ignored), up to byte 1000 or its end, without a length or
    // byte ranges; the body ends when the connection closes. One that
    // pauses at byte 1000 (`for_ms`) then sends the rest of the file.
    void mediaLive_data() {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("pauseMs");   // -1: no pause
        QTest::addColumn<int>("count");     // bytes received
        QTest::newRow("ends early") << QByteArray() << 1000 << -1 << 1000;
        QTest::newRow("ends early, range ignored") << QByteArray("bytes=400-") << 1000 << -1 << 1000;
        QTest::newRow("whole") << QByteArray() << CLIP_SIZE << -1 << CLIP_SIZE;
        QTest::newRow("pauses") << QByteArray() << 1000 << 1500 << CLIP_SIZE;
        QTest::newRow("pauses, range ignored") << QByteArray("bytes=2000-") << 1000 << 1500 << CLIP_SIZE;
    }
    void mediaLive() {
        QFETCH(QByteArray, range);
        QFETCH(int, at);
        QFETCH(int, pauseMs);
        QFETCH(int, count);
        QJsonObject end{{"at", at}, {"how", "live"}};
        if (pauseMs >= 0)
            end["for_ms"] = pauseMs;
        // For every request: Qt's client may take the close that ends the
        // body for a lost connection and ask once more (seen under load).
        Script({{"path", "/media/clip.bin"}, {"media_end", end}});
        QNetworkRequest request(QUrl(m_base + "/media/clip.bin"));
        if (!range.isEmpty())
            request.setRawHeader("Range", range);
        request.setTransferTimeout(60000);
        QElapsedTimer took;
        took.start();
        const Answer a = Send(request);
        if (pauseMs >= 0)
            QVERIFY2(took.elapsed() >= pauseMs, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(a.status, 200);
        QCOMPARE(a.error, QNetworkReply::NoError);
        QVERIFY(!a.headers.contains("content-length"));
        QVERIFY(!a.headers.contains("accept-ranges"));
        QVERIFY(!a.headers.contains("content-range"));
        QCOMPARE(a.headers.value("connection"), QByteArray("close"));
        QCOMPARE(a.body, Clip().left(count));
        const int asked = Logged("/media/clip.bin").size();
        QVERIFY2(asked == 1 || asked == 2, qPrintable(QString::number(asked)));
    }
    // A cut or live body that ends with a reset connection: the client
    // reads every byte up to the end first, then the reset (ECONNRESET),
    // where a body without `reset` ends with a clean close.
    void mediaEndsWithReset_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("reset");
        QTest::newRow("cut") << "cut" << false;
        QTest::newRow("cut, reset") << "cut" << true;
        QTest::newRow("live") << "live" << false;
        QTest::newRow("live, reset") << "live" << true;
    }
    void mediaEndsWithReset() {
        QFETCH(QString, how);
        QFETCH(bool, reset);
        // The client reads slowly: what is still on its way when the host
        // resets would be lost, so the host waits until it has arrived.
        const int at = 200000;
        Script({{"path", "/media/clip.bin"}, {"media_end", QJsonObject{{"at", at}, {"how", how}, {"reset", reset}}}});
        const int port = QUrl(m_base).port();
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const QByteArray request = "GET /media/clip.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        QCOMPARE(::send(fd, request.constData(), request.size(), 0), ssize_t(request.size()));
        QByteArray received;
        int error = 0;
        char chunk[4096];
        for (;;) {
            if (received.size() < 50000)
                QThread::msleep(5);
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) {
                error = n < 0 ? errno : 0;
                break;
            }
            received.append(chunk, static_cast<int>(n));
        }
        ::close(fd);
        const int headerEnd = received.indexOf("\r\n\r\n");
        QVERIFY(headerEnd > 0);
        QCOMPARE(received.mid(headerEnd + 4), Clip().left(at));
        QCOMPARE(error, reset ? ECONNRESET : 0);
    }
    // A live body that stalls: sent without a length up to byte 1000, then
    // held without a word until the client gives up.
    void mediaLiveStalls() {
        Script({{"path", "/media/clip.bin"}, {"media_end", QJsonObject{{"at", 1000}, {"how", "live"}, {"stall", true}}}});
        const Answer a = SendBroken(QNetworkRequest(QUrl(m_base + "/media/clip.bin")));
        QCOMPARE(a.error, QNetworkReply::OperationCanceledError);
        QVERIFY(!a.headers.contains("content-length"));
        QCOMPARE(a.body, Clip().left(1000));
    }
    void badMediaEndIsRefused_data() {
        QTest::addColumn<QJsonObject>("script");
        QTest::newRow("not a media path") << QJsonObject{{"path", "/pc/video/play"},
                                                         {"media_end", QJsonObject{{"at", 1}, {"how", "cut"}}}};
        QTest::newRow("negative offset") << QJsonObject{{"path", "/media/clip.bin"},
                                                        {"media_end", QJsonObject{{"at", -1}, {"how", "cut"}}}};
        QTest::newRow("unknown ending") << QJsonObject{{"path", "/media/clip.bin"},
                                                       {"media_end", QJsonObject{{"at", 1}, {"how", "drop"}}}};
        QTest::newRow("no offset") << QJsonObject{{"path", "/media/clip.bin"}, {"media_end", QJsonObject{{"how", "cut"}}}};
        QTest::newRow("trickle without its pace") << QJsonObject{{"path", "/media/clip.bin"},
                                                                 {"media_end", QJsonObject{{"at", 1}, {"how", "trickle"}}}};
        QTest::newRow("a cut that lasts") << QJsonObject{{"path", "/media/clip.bin"},
                                                         {"media_end", QJsonObject{{"at", 1}, {"how", "cut"}, {"for_ms", 5}}}};
        QTest::newRow("negative stall") << QJsonObject{{"path", "/media/clip.bin"},
                                                       {"media_end", QJsonObject{{"at", 1}, {"how", "stall"}, {"for_ms", -5}}}};
        QTest::newRow("a stall reset") << QJsonObject{{"path", "/media/clip.bin"},
                                                      {"media_end", QJsonObject{{"at", 1}, {"how", "stall"}, {"reset", true}}}};
        QTest::newRow("reset not true or false") << QJsonObject{{"path", "/media/clip.bin"},
                                                                {"media_end", QJsonObject{{"at", 1}, {"how", "cut"}, {"reset", 1}}}};
        QTest::newRow("a cut held") << QJsonObject{{"path", "/media/clip.bin"},
                                                   {"media_end", QJsonObject{{"at", 1}, {"how", "cut"}, {"stall", true}}}};
        QTest::newRow("live held and reset") << QJsonObject{
            {"path", "/media/clip.bin"}, {"media_end", QJsonObject{{"at", 1}, {"how", "live"}, {"stall", true}, {"reset", true}}}};
        QTest::newRow("a stall per transfer") << QJsonObject{
            {"path", "/media/clip.bin"}, {"media_end", QJsonObject{{"at", 1}, {"how", "stall"}, {"per_transfer", true}}}};
        QTest::newRow("per transfer not true or false") << QJsonObject{
            {"path", "/media/clip.bin"}, {"media_end", QJsonObject{{"at", 1}, {"how", "cut"}, {"per_transfer", "yes"}}}};
        QTest::newRow("live without ranges") << QJsonObject{
            {"path", "/media/clip.bin"}, {"media_end", QJsonObject{{"at", 1}, {"how", "live"}, {"ranges", false}}}};
        QTest::newRow("ranges not true or false") << QJsonObject{
            {"path", "/media/clip.bin"}, {"media_end", QJsonObject{{"at", 1}, {"how", "cut"}, {"ranges", 0}}}};
        QTest::newRow("later ranges answered 200") << QJsonObject{{"path", "/media/clip.bin"}, {"later_ranges", 200}};
        QTest::newRow("later ranges answered otherwise") << QJsonObject{{"path", "/media/clip.bin"},
                                                                      {"later_ranges", "drop"}};
        QTest::newRow("later ranges not of a media file") << QJsonObject{{"path", "/pc/video/play"},
                                                                       {"later_ranges", 416}};
        QTest::newRow("unannounced not of a media file") << QJsonObject{{"path", "/pc/video/play"},
                                                                      {"unannounced", true}};
    }
    // A host that sends a file from byte 0 but answers a range from a later
    // byte with an error, with its headers and no body, or not at all
    // (the client gives up); the file from its start, whole or as a range,
    // comes as usual, or whole without its length (unannounced), byte
    // ranges announced in every answer.
    void laterRanges_data() {
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<bool>("unannounced");   // the file from byte 0 sent without its length
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");         // 0: no answer
        QTest::addColumn<QByteArray>("contentRange");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");          // bytes received
        const QByteArray whole = "bytes */" + QByteArray::number(CLIP_SIZE);
        QTest::newRow("416") << QJsonValue(416) << false << QByteArray("bytes=400-") << 416 << whole << 0 << 0;
        QTest::newRow("503") << QJsonValue(503) << false << QByteArray("bytes=400-") << 503 << QByteArray() << 0 << 0;
        QTest::newRow("416, from byte 0") << QJsonValue(416) << false << QByteArray("bytes=0-") << 206
                                          << "bytes 0-" + QByteArray::number(CLIP_SIZE - 1) + "/" +
                                                 QByteArray::number(CLIP_SIZE)
                                          << 0 << CLIP_SIZE;
        QTest::newRow("416, whole") << QJsonValue(416) << false << QByteArray() << 200 << QByteArray() << 0 << CLIP_SIZE;
        QTest::newRow("headers") << QJsonValue("headers") << false << QByteArray("bytes=400-") << 206
                                 << "bytes 400-" + QByteArray::number(CLIP_SIZE - 1) + "/" +
                                        QByteArray::number(CLIP_SIZE)
                                 << 400 << 0;
        QTest::newRow("416, unannounced, from byte 0")
            << QJsonValue(416) << true << QByteArray("bytes=0-") << 200 << QByteArray() << 0 << CLIP_SIZE;
        QTest::newRow("416, unannounced, whole")
            << QJsonValue(416) << true << QByteArray() << 200 << QByteArray() << 0 << CLIP_SIZE;
        QTest::newRow("416, unannounced, later") << QJsonValue(416) << true << QByteArray("bytes=400-") << 416 << whole
                                                 << 0 << 0;
        QTest::newRow("unannounced alone, from byte 0")
            << QJsonValue() << true << QByteArray("bytes=0-") << 200 << QByteArray() << 0 << CLIP_SIZE;
        QTest::newRow("unannounced alone, later")
            << QJsonValue() << true << QByteArray("bytes=400-") << 206
            << "bytes 400-" + QByteArray::number(CLIP_SIZE - 1) + "/" + QByteArray::number(CLIP_SIZE) << 400
            << CLIP_SIZE - 400;
        QTest::newRow("silence") << QJsonValue("silence") << false << QByteArray("bytes=400-") << 0 << QByteArray() << 0 << 0;
    }
    void laterRanges() {
        QFETCH(QJsonValue, answer);
        QFETCH(bool, unannounced);
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(QByteArray, contentRange);
        QFETCH(int, first);
        QFETCH(int, count);
        // A body without a length ends with the close, which Qt's client
        // may take for a lost connection and ask once more (seen under
        // load): the script then stands for every request.
        const bool closes = unannounced && status == 200;
        QJsonObject script{{"path", "/media/clip.bin"}};
        if (!closes)
            script.insert("times", 1);
        if (!answer.isNull())
            script.insert("later_ranges", answer);
        if (unannounced)
            script.insert("unannounced", true);
        Script(script);
        QNetworkRequest request(QUrl(m_base + "/media/clip.bin"));
        if (!range.isEmpty())
            request.setRawHeader("Range", range);
        const Answer a = SendBroken(request);
        QCOMPARE(a.status, status);
        QCOMPARE(a.body, Clip().mid(first, count));
        if (status != 0)
            QCOMPARE(a.headers.value("accept-ranges"), QByteArray("bytes"));
        QCOMPARE(a.headers.value("content-range"), contentRange);
        QCOMPARE(a.headers.contains("content-length"), status != 0 && !closes);
        const int asked = Logged("/media/clip.bin").size();
        QVERIFY2(asked == 1 || (closes && asked == 2), qPrintable(QString::number(asked)));
    }
    void badMediaEndIsRefused() {
        QFETCH(QJsonObject, script);
        QCOMPARE(Admin("script", "POST", script).status, 400);
    }

    // The client gives up by itself; the service keeps serving others.
    void neverAnswer() {
        Script({{"path", "/pc/video/play"}, {"never_answer", true}});
        QNetworkRequest request(QUrl(m_base + "/pc/video/play"));
        request.setTransferTimeout(500);
        const Answer a = Send(request, "POST", "data=x");
        QCOMPARE(a.status, 0);
        QVERIFY(a.error != QNetworkReply::NoError);
        QCOMPARE(Logged("/pc/video/play").size(), 1);
        QCOMPARE(Admin("ping").status, 200);
    }

    // Multipart parts, form fields and headers are logged; admin calls are not.
    void requestLog() {
        auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const auto& field : {qMakePair(QByteArray("data"), QByteArray("0a1b2c")),
                                  qMakePair(QByteArray("user_id"), QByteArray("1001"))}) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"" + field.first + "\"");
            part.setBody(field.second);
            form->append(part);
        }
        QNetworkRequest request(QUrl(m_base + "/pc/somewhere?a=1&b=%E4%B8%AD"));
        request.setRawHeader("cookie", "UID=1001_A1; CID=xyz");
        QCOMPARE(Send(request, "POST", {}, form).status, 404);

        const QJsonArray log = Admin("requests").Json().value("requests").toArray();
        QCOMPARE(log.size(), 1);
        const QJsonObject entry = log.at(0).toObject();
        QCOMPARE(entry.value("method").toString(), QString("POST"));
        QCOMPARE(entry.value("path").toString(), QString("/pc/somewhere"));
        QCOMPARE(entry.value("args").toObject().value("b").toString(), QString("中"));
        QCOMPARE(entry.value("headers").toObject().value("cookie").toString(), QString("UID=1001_A1; CID=xyz"));
        QCOMPARE(entry.value("reply_status").toInt(), 404);
        const QJsonArray parts = entry.value("multipart").toArray();
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.at(0).toObject().value("name").toString(), QString("data"));
        QCOMPARE(parts.at(0).toObject().value("body").toString(), QString("0a1b2c"));
        QCOMPARE(entry.value("form").toObject().value("user_id").toString(), QString("1001"));

        QCOMPARE(Admin("requests", "DELETE").status, 200);
        QCOMPARE(Admin("requests").Json().value("requests").toArray().size(), 0);
    }

    // The same service answers on the second loopback address; each log
    // entry names the address the request came in on.
    void secondHost() {
        if (m_base2.isEmpty())
            QSKIP("no second loopback address on this machine");
        QVERIFY(m_base2.startsWith("http://127.0.0.2:"));
        Script({{"path", "/hop"}, {"redirect", "{base2}/there"}});
        const Answer hop = Send(QNetworkRequest(QUrl(m_base + "/hop")));
        QCOMPARE(hop.status, 302);
        QCOMPARE(hop.headers.value("location"), (m_base2 + "/there").toLatin1());
        QCOMPARE(Send(QNetworkRequest(QUrl(m_base2 + "/there"))).status, 404);

        const QString port2 = QUrl(m_base2).authority();
        QCOMPARE(Logged("/hop").at(0).toObject().value("local").toString(), QUrl(m_base).authority());
        const QJsonObject there = Logged("/there").at(0).toObject();
        QCOMPARE(there.value("local").toString(), port2);
        QCOMPARE(there.value("headers").toObject().value("host").toString(), port2);
    }

    // Pages of the web folder with the service's addresses filled in;
    // nothing outside the folder or hidden.
    void webPages() {
        const Answer page = Send(QNetworkRequest(QUrl(m_base + "/web/share/page.html")));
        QCOMPARE(page.status, 200);
        QCOMPARE(page.headers.value("content-type"), QByteArray("text/html; charset=utf-8"));
        QCOMPARE(page.body, QString("<a href=\"%1/x\">%2</a>").arg(m_base2, m_base).toUtf8());
        for (const char* path : {"/web/share/none.html", "/web/.hidden", "/web/share/..%2F..%2Fstate.json",
                                 "/web/%2E%2E/state.json"})
            QCOMPARE(Send(QNetworkRequest(QUrl(m_base + path))).status, 404);
    }

    // The player's encoded request in, an encoded play parameter (or a
    // refusal) out, both through the encoding library.
    void playRequest_data() {
        QTest::addColumn<QString>("pick");
        QTest::addColumn<int>("errNo");   // 0: a play parameter
        QTest::newRow("play parameter") << "pk1" << 0;
        QTest::newRow("still transcoding") << "pk409" << 409;
        QTest::newRow("unknown pick code") << "nothing" << 50003;
    }
    void playRequest() {
        QFETCH(QString, pick);
        QFETCH(int, errNo);
        const QByteArray ask = QString("{\"format\":\"app\",\"user_id\":\"1001\",\"pickcode\":\"%1\","
                                       "\"definition_filter\":\"1\", \"appversion\":\"2.0\"}")
                                   .arg(pick)
                                   .toLatin1();
        auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"data\"");
        part.setBody(m_lib.EncodeRequest(ask));
        form->append(part);
        const Answer a = Send(QNetworkRequest(QUrl(m_base + "/pc/video/play")), "POST", {}, form);
        QCOMPARE(a.status, 200);
        const QJsonObject reply = a.Json();
        QCOMPARE(Logged("/pc/video/play").at(0).toObject().value("decoded").toString(), QString::fromLatin1(ask));
        if (errNo) {
            QCOMPARE(reply.value("state").toBool(true), false);
            QCOMPARE(reply.value("errno").toInt(), errNo);
            return;
        }
        QVERIFY(reply.value("state").toBool());
        const QByteArray text = m_lib.DecodeParam(reply.value("data").toString().toLatin1());
        const QJsonObject param = QJsonDocument::fromJson(text).object();
        QCOMPARE(param.value("file_name").toString(), QString("电影.mp4"));
        QCOMPARE(param.value("user_def").toInt(), 2);
        const QJsonObject definition = param.value("video_url").toArray().at(0).toObject();
        QCOMPARE(definition.value("url").toString(), m_base + "/media/clip.bin");
        QCOMPARE(definition.value("definition").toInt(), 2);
        QCOMPARE(definition.value("title").toString(), QString("高清"));
    }

    void badPlayDataIsRefused() {
        const Answer a = Send(QNetworkRequest(QUrl(m_base + "/pc/video/play")), "POST", "data=0123abcd");
        QCOMPARE(a.status, 200);
        QCOMPARE(a.Json().value("state").toBool(true), false);
        QCOMPARE(a.Json().value("errno").toInt(), 1001);
    }

    void malformedRequestGets400() {
        QNetworkRequest request(QUrl(m_base + "/pc/video/play"));
        request.setRawHeader("Content-Type", "multipart/form-data; boundary=nowhere");
        QCOMPARE(Send(request, "POST", "no parts at all").status, 400);
        QCOMPARE(Admin("ping").status, 200);
    }

    void tls_data() {
        QTest::addColumn<bool>("tlsPort");   // else TLS on the plain port
        QTest::addColumn<QString>("ca");     // empty: the system's authorities only
        QTest::addColumn<bool>("trusted");
        QTest::newRow("own authority") << true << "ca.pem" << true;
        QTest::newRow("own authority, plain port") << false << "ca.pem" << true;
        QTest::newRow("system authorities") << true << "" << false;
        QTest::newRow("unrelated authority") << true << "other-ca.pem" << false;
    }
    void tls() {
        QFETCH(bool, tlsPort);
        QFETCH(QString, ca);
        QFETCH(bool, trusted);
        const QString base = tlsPort ? m_tlsBase : QString(m_base).replace("http://", "https://");
        QNetworkRequest request(QUrl(base + "/media/clip.bin"));
        request.setRawHeader("Range", "bytes=0-9");
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!ca.isEmpty())
            ssl.setCaCertificates(QSslCertificate::fromPath(Path("certs/" + ca)));
        request.setSslConfiguration(ssl);
        m_net.clearConnectionCache();
        const Answer a = Send(request);
        if (trusted) {
            QCOMPARE(a.status, 206);
            QCOMPARE(a.body, Clip().left(10));
            QVERIFY(Logged("/media/clip.bin").at(0).toObject().value("tls").toBool());
        } else {
            QCOMPARE(a.error, QNetworkReply::SslHandshakeFailedError);
            QCOMPARE(a.status, 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestStandinService)
#include "tst_standin_service.moc"
