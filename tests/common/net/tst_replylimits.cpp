// The limits of one request against the stand-in service: a body over its
// use's cap (announced or not, endless, with an error status), a body that
// drips past the deadline or stops between drips, and a deadline that spans
// redirect hops all end in -1 within their limits, the caller's buffer
// untouched and a log line naming the host and the limit; bodies at a cap
// are taken whole; the memory a request holds stays near its cap however
// large the body, also when the body is compressed; a reply cut short by
// the program quitting is no answer.
#include "clientfixture.h"
#include "requester.h"
#include "requesthttps.h"
#include "stderrcapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <QtTest>
#include <unistd.h>

using namespace ClientFixture;

namespace {
using Options = CRequestHttps::Options;
const QMap<QString, QString> kLogin{{QStringLiteral("cookie"), kCookie}};
constexpr qint64 kMiB = 1024 * 1024;

// The request options of a use: the API calls, the photo viewer's pictures,
// the video player's subtitle files.
Options ForUse(const QString& use) {
    if (use == QLatin1String("picture"))
        return Options::Photo().ForPicture();
    if (use == QLatin1String("subtitle"))
        return Options::Video().ForSubtitle();
    return Options::Video();
}

// The process's resident memory in bytes.
qint64 Resident() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}
}   // namespace

class TestReplyLimits : public QObject {
    Q_OBJECT

    StandinService m_service;

    QString Url(const QString& path) const { return m_service.Base() + path; }

private slots:
    void initTestCase() {
        QVERIFY2(m_service.Start({{"users", Users()}}), qPrintable(m_service.Error()));
        // A minute without data before the idle time-out: only the limits
        // under test end a request here.
        QVERIFY(m_service.UseForClient({QStringLiteral("timeout_ms=60000")}));
        Login();
    }
    void init() { QVERIFY(m_service.Reset()); }

    void memoryStaysNearTheCap();
    void compressedBodies_data();
    void compressedBodies();
    void encodingNames_data();
    void encodingNames();
    void limits_data();
    void limits();
    void deadlineSpansRedirects();
    void quitCutsReply();
};

// A 512 MiB body without a length: the request ends at the API cap of
// 8 MiB, and the memory sampled while it runs never grows by much more
// (the margin is wide enough for what a sanitizer build keeps of freed read
// buffers: 73 MiB was seen on a loaded machine; a body read whole grows by
// 512 MiB and more).
void TestReplyLimits::memoryStaysNearTheCap() {
    QVERIFY(m_service.Script({{"path", "/huge"}, {"stream", QJsonObject{{"bytes", 512 * kMiB}, {"length", false}}}}));
    const qint64 before = Resident();
    qint64 peak = before;
    QTimer sample;
    connect(&sample, &QTimer::timeout, [&peak]() { peak = qMax(peak, Resident()); });
    sample.start(10);   // runs in the request's own event loop
    CRequestHttps http(Options::Video());
    QByteArray body = "untouched";
    QCOMPARE(http.SendRequest(Url("/huge"), 0, kLogin, {}, body), -1);
    sample.stop();
    peak = qMax(peak, Resident());
    QCOMPARE(body, QByteArray("untouched"));
    QVERIFY2(peak - before < Options::kApiReplyBytes + 128 * kMiB,
             qPrintable(QStringLiteral("grew by %1 MiB").arg((peak - before) / kMiB)));
}

void TestReplyLimits::compressedBodies_data() {
    QTest::addColumn<QString>("use");
    QTest::addColumn<QJsonObject>("stream");
    // A GiB of zeros packed into about a MiB: unpacked, far past every cap.
    const QJsonObject gzip{{"encoding", "gzip"}, {"unpacked", 1024 * kMiB}};
    const QJsonObject deflate{{"encoding", "deflate"}, {"unpacked", 1024 * kMiB}};
    const QJsonObject drip{{"chunk", 16 * 1024}, {"interval_ms", 20}};
    auto with = [](QJsonObject o, const QJsonObject& more) {
        for (auto it = more.begin(); it != more.end(); ++it)
            o.insert(it.key(), it.value());
        return o;
    };
    const QJsonObject whole{{"length", false}};   // the body ends with the connection
    for (const QString& use : {QStringLiteral("api"), QStringLiteral("picture")}) {
        QTest::addRow("%s: gzip, whole", qPrintable(use)) << use << with(gzip, whole);
        QTest::addRow("%s: gzip, announced", qPrintable(use)) << use << gzip;
        QTest::addRow("%s: gzip, dripped", qPrintable(use)) << use << with(gzip, drip);
        QTest::addRow("%s: deflate, whole", qPrintable(use)) << use << with(deflate, whole);
        QTest::addRow("%s: deflate, dripped", qPrintable(use)) << use << with(deflate, drip);
    }
}

// A compressed body is asked for as it is and refused when it comes
// compressed all the same: nothing is unpacked, so memory stays within the
// cap and a small margin, every time.
void TestReplyLimits::compressedBodies() {
    QFETCH(QString, use);
    QFETCH(QJsonObject, stream);
    const Options options = ForUse(use);
    qint64 most = 0;
    for (int run = 0; run < 10; ++run) {
        QVERIFY(m_service.Script({{"path", "/packed"}, {"stream", stream}, {"times", 1}}));
        const qint64 before = Resident();
        qint64 peak = before;
        QTimer sample;
        connect(&sample, &QTimer::timeout, [&peak]() { peak = qMax(peak, Resident()); });
        sample.start(5);   // runs in the request's own event loop
        StderrCapture log;
        CRequestHttps http(options);
        QByteArray body = "untouched";
        QCOMPARE(http.SendRequest(Url("/packed"), 0, kLogin, {}, body), -1);
        sample.stop();
        peak = qMax(peak, Resident());
        QCOMPARE(body, QByteArray("untouched"));
        QVERIFY2(peak - before < options.maxReplyBytes + 32 * kMiB,
                 qPrintable(QStringLiteral("run %1 grew by %2 MiB").arg(run).arg((peak - before) / kMiB)));
        most = qMax(most, peak - before);
        const QString text = log.Text();
        QVERIFY2(text.contains(QStringLiteral("compressed")) && text.contains(QStringLiteral("127.0.0.1")),
                 qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("/packed")), qPrintable(text));
    }
    qInfo("resident memory grew by at most %lld KiB in 10 runs", static_cast<long long>(most / 1024));
    // Asked for as it is.
    const QJsonObject asked = ClientFixture::Last(m_service, QStringLiteral("/packed"));
    QCOMPARE(ClientFixture::Header(asked, "accept-encoding"), QStringLiteral("identity"));
}

void TestReplyLimits::encodingNames_data() {
    QTest::addColumn<QStringList>("lines");   // the reply's Content-Encoding header lines
    QTest::addColumn<bool>("taken");          // the body taken as it came, else refused
    QTest::newRow("identity first, then gzip") << QStringList{"identity, gzip"} << false;
    QTest::newRow("gzip, then identity") << QStringList{"gzip, identity"} << false;
    QTest::newRow("gzip in capitals") << QStringList{"GZIP"} << false;
    QTest::newRow("x-gzip") << QStringList{"x-gzip"} << false;
    QTest::newRow("identity twice, then gzip") << QStringList{"identity, identity, gzip"} << false;
    QTest::newRow("identity and gzip on two lines") << QStringList{"identity", "gzip"} << false;
    QTest::newRow("identity in other case") << QStringList{"IdEnTiTy"} << true;
    QTest::newRow("identity on two lines") << QStringList{"identity", "identity"} << true;
    QTest::newRow("identity twice on one line") << QStringList{"identity, identity"} << true;
    QTest::newRow("identity twice, cases and spaces") << QStringList{"IDENTITY ,  Identity"} << true;
}

// However the reply names its encoding, a body is never unpacked: one named
// anything but the identity encoding is refused, one named only that (on
// one header line or several) is taken byte for byte as it came (here gzip
// bytes all the same).
void TestReplyLimits::encodingNames() {
    QFETCH(QStringList, lines);
    QFETCH(bool, taken);
    const QByteArray packed = QByteArray::fromBase64("H4sIAAAAAAACA6tWKi5JLElVsiopKk3VUcrLB7GVSvMKEpOzU1OUagHnn+IxIAAAAA==");
    QVERIFY(m_service.Script({{"path", "/named"},
                              {"body_base64", QString::fromLatin1(packed.toBase64())},
                              {"headers", QJsonObject{{"Content-Encoding", QJsonArray::fromStringList(lines)}}},
                              {"times", 1}}));
    CRequestHttps http(ForUse(QStringLiteral("api")));
    QByteArray body = "untouched";
    QCOMPARE(http.SendRequest(Url("/named"), 0, kLogin, {}, body), taken ? 0 : -1);
    QCOMPARE(body, taken ? packed : QByteArray("untouched"));
}

void TestReplyLimits::limits_data() {
    QTest::addColumn<QString>("use");
    QTest::addColumn<int>("status");          // of the scripted reply
    QTest::addColumn<QJsonObject>("stream");  // its body (see the service's "stream")
    QTest::addColumn<int>("idleMs");          // the idle time-out; 0: the configured minute
    QTest::addColumn<int>("deadlineMs");      // 0: the use's
    QTest::addColumn<qint64>("size");         // of the body taken; -1: the request fails
    QTest::addColumn<QString>("logged");      // what the failure's log line says

    const qint64 api = Options::kApiReplyBytes;
    const qint64 picture = Options::kPictureBytes;
    const qint64 subtitle = Options::kSubtitleBytes;
    const QString tooLarge = QStringLiteral("larger than its cap of %1 bytes");
    const QString late = QStringLiteral("within its deadline of %1 ms");
    QTest::newRow("api: at its cap") << "api" << 200 << QJsonObject{{"bytes", api}} << 0 << 0 << api << "";
    QTest::newRow("api: one byte over, announced")
        << "api" << 200 << QJsonObject{{"bytes", api + 1}} << 0 << 0 << qint64(-1) << tooLarge.arg(api);
    QTest::newRow("api: one byte over, not announced")
        << "api" << 200 << QJsonObject{{"bytes", api + 1}, {"length", false}} << 0 << 0 << qint64(-1)
        << tooLarge.arg(api);
    QTest::newRow("api: error status over the cap")
        << "api" << 500 << QJsonObject{{"bytes", api + 1}, {"length", false}} << 0 << 0 << qint64(-1)
        << tooLarge.arg(api);
    QTest::newRow("api: endless")
        << "api" << 200 << QJsonObject{{"bytes", QJsonValue()}} << 0 << 0 << qint64(-1) << tooLarge.arg(api);
    // A drip well inside the idle time-out never lets it fire: only the
    // deadline ends the request.
    QTest::newRow("api: dripped past the deadline")
        << "api" << 200 << QJsonObject{{"bytes", QJsonValue()}, {"chunk", 16}, {"interval_ms", 200}} << 0 << 2000
        << qint64(-1) << late.arg(2000);
    QTest::newRow("api: a drip that stops past the idle time-out")
        << "api" << 200 << QJsonObject{{"bytes", 64}, {"chunk", 16}, {"interval_ms", 3000}} << 700 << 0
        << qint64(-1) << QString();
    QTest::newRow("picture: far over the api cap, under its own")
        << "picture" << 200 << QJsonObject{{"bytes", 40 * kMiB}, {"length", false}} << 0 << 0 << 40 * kMiB << "";
    QTest::newRow("picture: one byte over, not announced")
        << "picture" << 200 << QJsonObject{{"bytes", picture + 1}, {"length", false}} << 0 << 0 << qint64(-1)
        << tooLarge.arg(picture);
    QTest::newRow("subtitle: one byte over, announced")
        << "subtitle" << 200 << QJsonObject{{"bytes", subtitle + 1}} << 0 << 0 << qint64(-1)
        << tooLarge.arg(subtitle);
}

void TestReplyLimits::limits() {
    QFETCH(QString, use);
    QFETCH(int, status);
    QFETCH(QJsonObject, stream);
    QFETCH(int, idleMs);
    QFETCH(int, deadlineMs);
    QFETCH(qint64, size);
    QFETCH(QString, logged);
    QVERIFY(m_service.Script({{"path", "/body"}, {"status", status}, {"stream", stream}}));
    Options options = ForUse(use);
    if (idleMs)
        options.timeoutMs = idleMs;
    if (deadlineMs)
        options.deadlineMs = deadlineMs;

    StderrCapture log;
    QElapsedTimer clock;
    clock.start();
    CRequestHttps http(options);
    QByteArray body = "untouched";
    const int rc = http.SendRequest(Url("/body"), 0, kLogin, {}, body);
    const qint64 took = clock.elapsed();
    if (size >= 0) {
        QCOMPARE(rc, 0);
        QCOMPARE(qint64(body.size()), size);
        return;
    }
    QCOMPARE(rc, -1);
    QCOMPARE(body, QByteArray("untouched"));
    // Within the deadline (with room for a slow machine), and for a drip
    // not before it.
    QVERIFY2(took < options.deadlineMs + 30000, qPrintable(QString::number(took)));
    if (deadlineMs)
        QVERIFY2(took >= deadlineMs - 100, qPrintable(QString::number(took)));
    const QString text = log.Text();
    if (!logged.isEmpty()) {
        QVERIFY2(text.contains(logged), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("127.0.0.1")), qPrintable(text));
    }
    QVERIFY2(!text.contains(kCookie), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("/body")), qPrintable(text));
}

// Three hops of 900 ms each: a deadline of 2 s ends the request in the
// third, one of 20 s lets it arrive.
void TestReplyLimits::deadlineSpansRedirects() {
    QVERIFY(m_service.Script({{"path", "/hop1"}, {"delay_ms", 900}, {"redirect", "{base}/hop2"}}));
    QVERIFY(m_service.Script({{"path", "/hop2"}, {"delay_ms", 900}, {"redirect", "{base}/hop3"}}));
    QVERIFY(m_service.Script({{"path", "/hop3"}, {"delay_ms", 900}, {"body", "arrived"}}));
    Options quick = Options::Music();
    quick.deadlineMs = 2000;
    CRequestHttps late(quick);
    QByteArray body = "untouched";
    QCOMPARE(late.SendRequest(Url("/hop1"), 0, kLogin, {}, body), -1);
    QCOMPARE(body, QByteArray("untouched"));

    Options patient = Options::Music();
    patient.deadlineMs = 20000;
    CRequestHttps http(patient);
    QCOMPARE(http.SendRequest(Url("/hop1"), 0, kLogin, {}, body), 0);
    QCOMPARE(body, QByteArray("arrived"));
}

// The program quits while a request on its own thread reads a 200 body:
// the wait ends with the event loops, and the part read is no answer, so
// no subtitle file is written; a request made while it quits fails at once
// without one. (Last: it ends the application's loops for a moment.)
void TestReplyLimits::quitCutsReply() {
    Requester* requester = Requester::getInstance();
    QVERIFY(m_service.Script({{"path", "/whole.srt"}, {"body", "1\n00:00:01,000 --> 00:00:02,000\nx\n"}}));
    const QString stored = requester->SaveSubtitle(Url(QStringLiteral("/whole.srt")));
    QVERIFY(!stored.isEmpty());
    QVERIFY(QFile::remove(stored));

    const QString url = Url(QStringLiteral("/cut.srt"));
    QVERIFY(m_service.Script(
        {{"path", "/cut.srt"}, {"stream", QJsonObject{{"bytes", 64 * 1024}, {"chunk", 512}, {"interval_ms", 100}}}}));
    QTimer::singleShot(1500, [] { QCoreApplication::exit(0); });
    QCOMPARE(requester->SaveSubtitle(url), QString());
    QCOMPARE(requester->SaveSubtitle(url), QString());   // still quitting
    QVERIFY(!QFile::exists(stored));
    // The application's loop once more, to end the quitting.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    QCOMPARE(requester->SaveSubtitle(Url(QStringLiteral("/whole.srt"))), stored);
}

QTEST_GUILESS_MAIN(TestReplyLimits)
#include "tst_replylimits.moc"
