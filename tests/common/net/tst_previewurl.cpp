// The document viewer's preview address: the reply parser as a table, and
// the request against the stand-in service (the pick code as a query value,
// the login, the "being made" answers, refusals, a broken connection and a
// thread asked to stop).
#include "clientfixture.h"
#include "requester.h"
#include "workerthread.h"

#include <QtTest>

// Each slot runs against the one service that initTestCase starts and seeds, and Qt runs the slots
// in their declared order. The service's document states and request log are shared, so
// generatingThenAddress must be the only slot that asks for pkGen, and the slots that inspect the
// log clear it first.
class TestPreviewUrl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void parse_data();
    void parse();
    void request();
    void generatingThenAddress();
    void refusedAndUnknown();
    void transportFailureTouchesNothing();
    void interruptedRequestGivesUp();

private:
    // Started once in initTestCase and kept for the whole run. Its log holds every request the
    // client made, and its scripts last until they are deleted or used up.
    StandinService m_service;
};

void TestPreviewUrl::initTestCase() {
    // The service replaces "{base}" with its own base address, as the comparisons against Base()
    // show. pkGen's "generating" count of 2 gives two "being made" answers before its address.
    // pkNoUrl answers with neither an address nor a message. pkNone is left out of the table on
    // purpose, so the service answers it as an unknown document.
    QJsonObject state{{"users", ClientFixture::Users()},
                      {"documents", QJsonObject{{"pk 1/é", QJsonObject{{"prew_url", "{base}/web/p.html?a=1&b=2"}}},
                                                {"pkGen", QJsonObject{{"prew_url", "{base}/web/g.html"},
                                                                      {"generating", 2}}},
                                                {"pkBad", QJsonObject{{"code", 500}, {"message", "文件已被删除"}}},
                                                {"pkNoUrl", QJsonObject{}}}}};
    // Error() is printed only when the start fails, so a broken service shows its reason instead
    // of a bare failed check.
    QVERIFY2(m_service.Start(state), qPrintable(m_service.Error()));
    QVERIFY(m_service.UseForClient());
    // The login must be in place before any request slot runs, because request() expects the
    // fixture's cookie in the headers.
    ClientFixture::Login();
}

// Result 1 means an address was found and -1 means anything else. keep equals the value that
// parse() puts in both outputs beforehand, so a row expecting keep proves that ParsePreviewURL
// never wrote that output.
void TestPreviewUrl::parse_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("message");
    const QString keep = QStringLiteral("<before>");
    QTest::newRow("address") << QByteArray(R"({"code":0,"data":{"prew_url":"https://p.example/v?x=1"}})") << 1
                             << "https://p.example/v?x=1" << keep;
    QTest::newRow("no code counts as 0") << QByteArray(R"({"data":{"prew_url":"https://p.example/"}})") << 1
                                         << "https://p.example/" << keep;
    QTest::newRow("refusal") << QByteArray(R"({"code":500,"message":"文件已被删除"})") << -1 << keep
                             << QStringLiteral("文件已被删除");
    QTest::newRow("being made") << QByteArray(R"({"code":1,"message":"正在生成预览，请稍候"})") << -1 << keep
                                << QStringLiteral("正在生成预览，请稍候");
    // A refusal overwrites message even when the body has none: the expected value is an empty
    // string, not keep.
    QTest::newRow("refusal without message") << QByteArray(R"({"code":7})") << -1 << keep << QString();
    // Code 0 without an address shows nothing: a failure, nothing touched.
    QTest::newRow("code 0, no address") << QByteArray(R"({"code":0,"data":{}})") << -1 << keep << keep;
    // An empty address counts the same as no address: -1 with both outputs unwritten.
    QTest::newRow("code 0, empty address") << QByteArray(R"({"code":0,"data":{"prew_url":""}})") << -1 << keep
                                           << keep;
    QTest::newRow("code 0, no data") << QByteArray(R"({"code":0})") << -1 << keep << keep;
    // A body that is not a JSON object (HTML, an array, or no bytes at all) fails before any field
    // is read.
    QTest::newRow("not json") << QByteArray("<html>502</html>") << -1 << keep << keep;
    QTest::newRow("array") << QByteArray("[1]") << -1 << keep << keep;
    QTest::newRow("empty") << QByteArray() << -1 << keep << keep;
}

void TestPreviewUrl::parse() {
    QFETCH(QByteArray, body);
    QFETCH(int, result);
    QFETCH(QString, url);
    QFETCH(QString, message);
    // Both outputs start as the sentinel the rows call keep; that is what lets a row tell "left
    // alone" apart from "cleared".
    QString gotUrl = QStringLiteral("<before>");
    QString gotMessage = QStringLiteral("<before>");
    QCOMPARE(Requester::ParsePreviewURL(body, gotUrl, gotMessage), result);
    QCOMPARE(gotUrl, url);
    QCOMPARE(gotMessage, message);
}

void TestPreviewUrl::request() {
    // Clearing the log makes Last() return this call's request and not one from initTestCase or an
    // earlier slot.
    QVERIFY(m_service.ClearRequests());
    QString url, message;
    QCOMPARE(Requester::GetPreviewURL(QStringLiteral("pk 1/é"), url, message), 1);
    QCOMPARE(url, m_service.Base() + QStringLiteral("/web/p.html?a=1&b=2"));
    const QJsonObject logged = ClientFixture::Last(m_service, QStringLiteral("/pc/ufile/document"));
    QCOMPARE(logged.value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
    // The pick code is one query value, whatever it holds.
    QCOMPARE(logged.value(QStringLiteral("query")).toString(), QStringLiteral("pickcode=pk%201%2F%C3%A9"));
    // Decoded, the argument gives back the exact pick code, so the space, the slash and the
    // accented letter all survive the trip.
    QCOMPARE(ClientFixture::Arg(logged, "pickcode"), QStringLiteral("pk 1/é"));
    QCOMPARE(ClientFixture::Header(logged, "cookie"), ClientFixture::kCookie);
    QCOMPARE(ClientFixture::Header(logged, "user-agent"), DataCenter::getInstance()->GetUserAgent());
}

void TestPreviewUrl::generatingThenAddress() {
    QString url, message;
    // Two rounds match the seeded count of 2. Each one returns -1 with the service's text, and url
    // stays empty because a refusal writes only message.
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(Requester::GetPreviewURL(QStringLiteral("pkGen"), url, message), -1);
        QVERIFY(message.contains(QStringLiteral("正在生成预览")));
        QVERIFY(url.isEmpty());
    }
    QCOMPARE(Requester::GetPreviewURL(QStringLiteral("pkGen"), url, message), 1);
    QCOMPARE(url, m_service.Base() + QStringLiteral("/web/g.html"));
}

void TestPreviewUrl::refusedAndUnknown() {
    QString url, message;
    QCOMPARE(Requester::GetPreviewURL(QStringLiteral("pkBad"), url, message), -1);
    QCOMPARE(message, QStringLiteral("文件已被删除"));
    // message is cleared between calls so that each check sees only the text of the call just
    // made.
    message.clear();
    QCOMPARE(Requester::GetPreviewURL(QStringLiteral("pkNone"), url, message), -1);
    QCOMPARE(message, QStringLiteral("文件不存在"));
    message.clear();
    // A document with no address and no message returns -1 and writes neither output.
    QCOMPARE(Requester::GetPreviewURL(QStringLiteral("pkNoUrl"), url, message), -1);
    QVERIFY(url.isEmpty());
    QVERIFY(message.isEmpty());
    // Another login: the service refuses it (403), a transport failure.
    ClientFixture::Logout();
    QCOMPARE(Requester::GetPreviewURL(QStringLiteral("pk 1/é"), url, message), -1);
    // Logging in again gives the later slots the login they expect.
    ClientFixture::Login();
}

void TestPreviewUrl::transportFailureTouchesNothing() {
    // A gateway's error page, even one that looks like an answer, is no answer.
    QVERIFY(m_service.Script(QJsonObject{{"path", "/pc/ufile/document"},
                                         {"status", 502},
                                         {"body", QJsonObject{{"code", 0}, {"data", QJsonObject{{"prew_url", "x"}}}}},
                                         {"times", 1}}));
    // The outputs start at "u" and "m" so that any write to them during a failed request would
    // show up.
    QString url = QStringLiteral("u"), message = QStringLiteral("m");
    QCOMPARE(Requester::GetPreviewURL(QStringLiteral("pk 1/é"), url, message), -1);
    QCOMPARE(url, QStringLiteral("u"));
    QCOMPARE(message, QStringLiteral("m"));
    // A connection closed without an answer (again when retried).
    QVERIFY(m_service.Script(QJsonObject{{"path", "/pc/ufile/document"}, {"drop", true}, {"times", 3}}));
    QCOMPARE(Requester::GetPreviewURL(QStringLiteral("pk 1/é"), url, message), -1);
    QCOMPARE(url, QStringLiteral("u"));
    QCOMPARE(message, QStringLiteral("m"));
    // Removing the scripts leaves normal answers for the slots that follow.
    QVERIFY(m_service.Admin(QStringLiteral("script"), "DELETE").value(QStringLiteral("ok")).toBool());
}

void TestPreviewUrl::interruptedRequestGivesUp() {
    QVERIFY(m_service.ClearRequests());
    // This request is accepted but never answered, so the worker can only end by being
    // interrupted.
    QVERIFY(m_service.Script(QJsonObject{{"path", "/pc/ufile/document"}, {"never_answer", true}, {"times", 1}}));
    int result = 0;
    QThread* thread = new WorkerThread([&result] {
        QString url, message;
        result = Requester::GetPreviewURL(QStringLiteral("pk 1/é"), url, message);
    });
    thread->start();
    // The test waits until the service has logged the request, so the interruption lands while the
    // client is waiting for an answer and not before it has sent anything.
    QTRY_COMPARE_WITH_TIMEOUT(ClientFixture::Count(m_service, QStringLiteral("/pc/ufile/document")) > 0, true, 20000);
    thread->requestInterruption();
    // result is read only after wait() returns, when the worker has finished writing it. The
    // thread is deleted only after that as well.
    QVERIFY(thread->wait(10000));
    QCOMPARE(result, -1);
    delete thread;
}

QTEST_GUILESS_MAIN(TestPreviewUrl)
#include "tst_previewurl.moc"
