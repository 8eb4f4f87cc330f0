// The options of one request against the stand-in service: the programs'
// presets and the account-state checks, redirects on and off, the login
// left behind on a redirect to the second host, the cookie jar, the URL
// rewrite, the methods of the five-argument send, the time-out and the
// stop of the caller's thread.
#include "clientfixture.h"
#include "requesthttps.h"
#include "serviceconfig.h"
#include "workerthread.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace ClientFixture;

namespace {
// Login header map shared by most sends; the redirect tests compare the cookie header the service
// logged against kCookie to see where the login travelled.
const QMap<QString, QString> kLogin{{QStringLiteral("cookie"), kCookie}};

using Options = CRequestHttps::Options;
}   // namespace

// Each slot drives a CRequestHttps against one StandinService started once for the whole run, and
// init resets the service and the data-center setting before every slot.
class TestRequestOptions : public QObject {
    Q_OBJECT

    StandinService m_service;

    // Returns the service's record of the latest request to path; the slots read its headers,
    // method, tls flag and local address.
    QJsonObject Last(const QString& path) { return ClientFixture::Last(m_service, path); }
    // Absolute URL on the service's first base address.
    QString Url(const QString& path) const { return m_service.Base() + path; }

private slots:
    void initTestCase();
    void init();
    void accountChecks_data();
    void accountChecks();
    void redirects();
    void loginStaysOnItsHost();
    void cookieJar();
    void rewrite();
    void methods_data();
    void methods();
    void ownTimeout();
    void stopWhileWaiting();
};

void TestRequestOptions::initTestCase() {
    // Every later slot needs the running service, so a failed start reports the service's own
    // error text.
    QVERIFY2(m_service.Start(), qPrintable(m_service.Error()));
    // Sets the configured time-out to a minute, so ownTimeout and stopWhileWaiting can tell
    // whether something else ended the wait well before it.
    QVERIFY(m_service.UseForClient({QStringLiteral("timeout_ms=60000")}));
    DataCenter::getInstance()->SetMainAppVersion(QStringLiteral("30.2.0"));
}

void TestRequestOptions::init() {
    // Clears scripts and logged requests so each slot sees only its own traffic.
    QVERIFY(m_service.Reset());
    // Setting 0 is restored before each slot because rewrite sets 2 and DataCenter keeps it
    // process-wide.
    DataCenter::getInstance()->SetSetting(0);
}

// Rows in this order: the states stay set for the rest of the process.
void TestRequestOptions::accountChecks_data() {
    QTest::addColumn<int>("preset");
    QTest::addColumn<bool>("checked");
    // The three unchecked presets run before video, so the states are still unset when they are
    // compared and a skipped check shows as false.
    QTest::newRow("music") << 0 << false;
    QTest::newRow("photo") << 1 << false;
    QTest::newRow("document") << 2 << false;
    QTest::newRow("video") << 3 << true;
}

void TestRequestOptions::accountChecks() {
    QFETCH(int, preset);
    QFETCH(bool, checked);
    // Indexed by the preset column, so 0 to 3 pick music, photo, document and video in that order.
    const Options options[] = {Options::Music(), Options::Photo(), Options::Document(), Options::Video()};
    // A reply carrying both marks: the account flagged, the user logged out.
    const QJsonObject marked{{"state", false}, {"code", 911}, {"errno", 99}, {"error", "请重新登录"},
                             {"data", QJsonObject{{"url", "https://web.kestu.example/appeal"}}}};
    QVERIFY(m_service.Script({{"path", "/acct"}, {"body", marked}}));
    CRequestHttps http(options[preset]);
    QByteArray body;
    // The send returns 0 and the body passes through unchanged whatever the preset; only the
    // data-center state below differs.
    QCOMPARE(http.SendRequest(Url("/acct"), 0, kLogin, {}, body), 0);
    QCOMPARE(QJsonDocument::fromJson(body).object(), marked);
    CUserAbnoramlInfor abnormal;
    CLogoutInfor logout;
    DataCenter::getInstance()->GetUserAbnormalData(abnormal);
    DataCenter::getInstance()->GetLogoutInfor(logout);
    // Both the abnormal flag and the logout status must equal the row's checked value.
    QCOMPARE(abnormal.abnormal, checked);
    QCOMPARE(logout.m_status, checked);
}

void TestRequestOptions::redirects() {
    // The service expands {base} to its own address, so /from redirects to /to on the same host.
    QVERIFY(m_service.Script({{"path", "/from"}, {"redirect", "{base}/to"}, {"body", "moved"}}));
    QVERIFY(m_service.Script({{"path", "/to"}, {"body", "arrived"}}));
    QByteArray body;
    CRequestHttps follow(Options::Music());
    // Music follows the redirect: the final body replaces the redirect's, and the login cookie
    // reaches /to because the host is unchanged.
    QCOMPARE(follow.SendRequest(Url("/from"), 0, kLogin, {}, body), 0);
    QCOMPARE(body, QByteArray("arrived"));
    QCOMPARE(Header(Last(QStringLiteral("/to")), "cookie"), kCookie);

    // Not followed: the redirect itself is the answer, a failure.
    m_service.ClearRequests();
    // Copies the preset and switches off only following.
    Options stay = Options::Music();
    stay.followRedirects = false;
    CRequestHttps http(stay);
    QCOMPARE(http.SendRequest(Url("/from"), 0, kLogin, {}, body), -1);
    QCOMPARE(body, QByteArray("moved"));
    // /to is never requested once following is off.
    QVERIFY(m_service.Requests(QStringLiteral("/to")).isEmpty());
}

void TestRequestOptions::loginStaysOnItsHost() {
    // The second host needs a second loopback address; without one the slot skips rather than
    // fails.
    if (m_service.Base2().isEmpty())
        QSKIP("no second loopback address on this machine");
    QVERIFY(m_service.Script({{"path", "/away"}, {"redirect", "{base2}/there"}}));
    QVERIFY(m_service.Script({{"path", "/there"}, {"body", "there"}}));
    // For every preset, the first host gets the cookie and the second never does.
    for (const Options& options : {Options::Video(), Options::Music(), Options::Photo(), Options::Document()}) {
        m_service.ClearRequests();
        CRequestHttps http(options);
        QByteArray body;
        QCOMPARE(http.SendRequest(Url("/away"), 0, kLogin, {}, body), 0);
        QCOMPARE(body, QByteArray("there"));
        QCOMPARE(Header(Last(QStringLiteral("/away")), "cookie"), kCookie);
        const QJsonObject there = Last(QStringLiteral("/there"));
        // The local field shows /there arrived on the second address, not the first.
        QCOMPARE(there.value("local").toString(), QUrl(m_service.Base2()).authority());
        QVERIFY(!HasHeader(there, "cookie"));
    }
}

void TestRequestOptions::cookieJar() {
    QVERIFY(m_service.Script({{"path", "/jar"}, {"headers", QJsonObject{{"Set-Cookie", "sid=42; Path=/"}}}}));
    QByteArray body;
    CRequestHttps music(Options::Music());
    QCOMPARE(music.SendRequest(Url("/jar"), 0, {}, {}, body), 0);
    // Music stores the Set-Cookie reply in its jar as one entry named sid.
    QCOMPARE(music.getCookies().size(), 1);
    QCOMPARE(music.getCookies().first().name(), QByteArray("sid"));
    CRequestHttps document(Options::Document());
    QCOMPARE(document.SendRequest(Url("/jar"), 0, {}, {}, body), 0);
    // Document leaves its jar empty for the same reply.
    QVERIFY(document.getCookies().isEmpty());
}

void TestRequestOptions::rewrite() {
    // The https bit turns the plain address into one the plain-only service
    // cannot answer, unless the rewrite is off.
    DataCenter::getInstance()->SetSetting(2);
    QByteArray body;
    Options plain = Options::Photo();
    plain.rewriteUrl = false;
    CRequestHttps kept(plain);
    // With the rewrite off, the URL goes out plain; the service receives it without TLS, and its
    // 404 makes the send return -1.
    QCOMPARE(kept.SendRequest(Url("/plain"), 0, {}, {}, body), -1);   // 404 of the service
    QCOMPARE(Last(QStringLiteral("/plain")).value("tls").toBool(), false);
    m_service.ClearRequests();
    CRequestHttps rewritten(Options::Photo());
    // With the rewrite on, the send also fails, but no /plain request reaches the service log.
    QCOMPARE(rewritten.SendRequest(Url("/plain"), 0, {}, {}, body), -1);
    QVERIFY(m_service.Requests(QStringLiteral("/plain")).isEmpty());
}

void TestRequestOptions::methods_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("sent");
    // Method codes 0, 1, 3 and 4 map to GET, POST, HEAD and DELETE; 2 and -1 send nothing.
    QTest::newRow("GET") << 0 << "GET";
    QTest::newRow("POST") << 1 << "POST";
    QTest::newRow("HEAD") << 3 << "HEAD";
    QTest::newRow("DELETE") << 4 << "DELETE";
    QTest::newRow("2: none") << 2 << "";
    QTest::newRow("-1: none") << -1 << "";
}

void TestRequestOptions::methods() {
    QFETCH(int, method);
    QFETCH(QString, sent);
    QVERIFY(m_service.Script({{"path", "/m"}, {"body", "ok"}}));
    CRequestHttps http(Options::Document());
    QByteArray body = "untouched";
    // Expects -1 for codes that send nothing and 0 otherwise; the body starts as "untouched" to
    // show whether the send wrote it.
    QCOMPARE(http.SendRequest(Url("/m"), method, kLogin, "a=1", body), sent.isEmpty() ? -1 : 0);
    const QJsonArray log = m_service.Requests(QStringLiteral("/m"));
    if (sent.isEmpty()) {
        QVERIFY(log.isEmpty());
        QCOMPARE(body, QByteArray("untouched"));
        return;
    }
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0).toObject().value("method").toString(), sent);
    // The send overwrites the body with an empty one for HEAD, though the service scripted "ok";
    // the other methods get "ok".
    QCOMPARE(body, method == 3 ? QByteArray() : QByteArray("ok"));
}

void TestRequestOptions::ownTimeout() {
    // The configured time-out is a minute; the request's own ends it first.
    QVERIFY(m_service.Script({{"path", "/hang"}, {"never_answer", true}}));
    Options quick = Options::Document();
    // 500 ms own time-out against the 60000 ms configured one.
    quick.timeoutMs = 500;
    CRequestHttps http(quick);
    QByteArray body = "untouched";
    QElapsedTimer t;
    t.start();
    QCOMPARE(http.SendRequest(Url("/hang"), 0, {}, {}, body), -1);
    // 30 s leaves slack for scheduling yet stays well under the minute, so passing means the
    // request's own time-out fired.
    QVERIFY2(t.elapsed() < 30000, "the request's time-out ends the wait");
    // A timed-out send leaves the caller's body as it was.
    QCOMPARE(body, QByteArray("untouched"));
}

void TestRequestOptions::stopWhileWaiting() {
    QVERIFY(m_service.Script({{"path", "/hang"}, {"never_answer", true}}));
    // Captured by reference and read only after wait returns, when the worker's write is complete.
    int result = 0;
    QThread* worker = new WorkerThread([&]() {
        CRequestHttps http(Options::Music());
        QByteArray body;
        result = http.SendRequest(Url("/hang"), 1, kLogin, "x=1", body);
    });
    worker->start();
    // Waits until the service has logged the request, so the interruption lands while the send is
    // waiting for an answer rather than before it starts.
    QTRY_COMPARE_WITH_TIMEOUT(m_service.Requests(QStringLiteral("/hang")).size(), 1, 60000);
    // Sets the thread's interruption flag; the send must notice it and return -1.
    worker->requestInterruption();
    QVERIFY(worker->wait(30000));   // far below the minute's time-out
    QCOMPARE(result, -1);
    // Deleted only after wait has confirmed the thread finished.
    delete worker;
}

QTEST_GUILESS_MAIN(TestRequestOptions)
#include "tst_requestoptions.moc"
