// The service client against the stand-in service: URL rewrite, the logged
// requests of each operation and what is stored from the replies, transport
// failures, TLS, redirects and the account states.
#include "datacenter.h"
#include "dirnode.h"
#include "eckestu.h"
#include "filenode.h"
#include "playerror.h"
#include "requester.h"
#include "requesthttps.h"
#include "serviceconfig.h"
#include "standinservice.h"
#include "supervisionrecord.h"
#include "workerthread.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {
// This value must match the cookie seeded for user 1001 in initTestCase; the tests compare the
// cookie headers that are sent against it.
const QString kCookie = QStringLiteral("UID=1001_A1; CID=abc");

// The app version set here is the "appversion" that playParam expects in the sent request. Setting
// 0 turns off the https and test-environment bits that configUrl exercises.
void Login() {
    CLoginInfor login;
    login.m_cookie.insert(QStringLiteral("cookie"), kCookie);
    login.m_userId = QStringLiteral("1001");
    DataCenter::getInstance()->SetLoginInfor(login);
    DataCenter::getInstance()->SetMainAppVersion(QStringLiteral("30.2.0"));
    DataCenter::getInstance()->SetSetting(0);
}

// A play list of three files with pick codes, the second one current.
void Folder() {
    // Files 11 to 13 get the pick codes pk11 to pk13 and the hashes S11 to S13. Only file 12
    // (pk12, S12) is seeded on the service, so the play and transcode tests use id "12".
    CDirNode dir;
    dir.SetId(QStringLiteral("5"));
    for (int i = 1; i <= 3; ++i) {
        CFileNode f;
        f.SetId(QString::number(10 + i));
        f.SetPickCode(QStringLiteral("pk%1").arg(10 + i));
        f.SetHash(QStringLiteral("S%1").arg(10 + i));
        f.SetName(QStringLiteral("v%1.mp4").arg(i));
        dir.AppendChild(&f);
    }
    DataCenter::getInstance()->SetDir(dir);
}

QString Arg(const QJsonObject& logged, const char* key) {
    // A missing key or missing "args" yields an empty string, so a request that was never logged
    // fails the comparison instead of crashing.
    return logged.value(QLatin1String("args")).toObject().value(QLatin1String(key)).toString();
}
// A field of a logged form body, percent-decoded.
QString Form(const QJsonObject& logged, const char* key) {
    const QString raw = logged.value(QLatin1String("form")).toObject().value(QLatin1String(key)).toString();
    return QUrl::fromPercentEncoding(raw.toUtf8());
}
QString Header(const QJsonObject& logged, const char* key) {
    return logged.value(QLatin1String("headers")).toObject().value(QLatin1String(key)).toString();
}
}   // namespace

class TestRequester : public QObject {
    Q_OBJECT

    StandinService m_service;

    // Returns the newest logged request for the path. An empty object when there is none keeps the
    // value lookups of the callers harmless.
    QJsonObject Last(const QString& path) {
        const QJsonArray all = m_service.Requests(path);
        return all.isEmpty() ? QJsonObject() : all.last().toObject();
    }

private slots:
    void initTestCase();
    void init();
    void configUrl_data();
    void configUrl();
    void serviceUrl_data();
    void serviceUrl();
    void playParam();
    void playRefusals_data();
    void playRefusals();
    void playWithoutPickCode();
    void transcodeOperations();
    void untranscodedIds();
    void watchProcess();
    void transportFailures();
    void neverAnswered();
    void stopWhileWaiting();
    void redirectKeepsLoginHome();
    void tls();
    void redirectToApiSetsNoAccountState_data();
    void redirectToApiSetsNoAccountState();
    void accountStates();
};

void TestRequester::initTestCase() {
    // Seeds one definition for pk12 (user_def 2) and the transcode job for S12 (status 1, count 3,
    // time 120). playParam and transcodeOperations read these values back.
    QJsonObject play{{"pk12", QJsonObject{{"user_def", 2},
                                          {"video_url", QJsonArray{QJsonObject{{"url", "{base}/media/a.mp4"},
                                                                               {"definition", 2},
                                                                               {"title", "高清"}}}}}}};
    QJsonObject state{{"users", QJsonArray{QJsonObject{{"user_id", "1001"}, {"cookie", kCookie}}}},
                      {"files", QJsonArray{QJsonObject{{"id", "12"}, {"pick", "pk12"}, {"sha1", "S12"},
                                                       {"name", "v2.mp4"}, {"parent", "5"}}}},
                      {"play", play},
                      {"transcode", QJsonObject{{"S12", QJsonObject{{"status", 1}, {"count", 3}, {"time", 120},
                                                                    {"priority", 0}, {"result", 0}}}}}};
    QVERIFY2(m_service.Start(state, QString(), true), qPrintable(m_service.Error()));
    // A 1500 ms time-out keeps neverAnswered well under its 10 s limit. stopWhileWaiting and tls
    // restore this value after changing it.
    QVERIFY(m_service.UseForClient({QStringLiteral("timeout_ms=1500")}));
    Login();
    Folder();
}

// Before each slot, the service scripts and log are reset, and so are the setting bits and the
// last play error. Each slot therefore starts from the same client state.
void TestRequester::init() {
    QVERIFY(m_service.Reset());
    DataCenter::getInstance()->SetSetting(0);
    DataCenter::getInstance()->SetLastError(PLAY_ERROR_NONE, QString());
}

// Bit 2 turns http into https whatever the scheme's case and makes ConfigUrl return true. Bit 1
// renames "kestu" to "kestutest" only where it is the second label ("a.kestu.kestu.example"
// changes once, a bare "kestu.example" not at all). With both bits (3) the address stays http and
// the result is false. An address that cannot be parsed is left as it is.
void TestRequester::configUrl_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("setting");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("https");
    const QString api = QStringLiteral("http://webapi.kestu.example/pc/video/play?a=1");
    QTest::newRow("no bits") << api << 0 << api << false;
    QTest::newRow("https bit") << api << 2 << "https://webapi.kestu.example/pc/video/play?a=1" << true;
    QTest::newRow("https bit, capital scheme") << "HTTP://webapi.kestu.example/x" << 2
                                               << "https://webapi.kestu.example/x" << true;
    QTest::newRow("already https") << "https://webapi.kestu.example/x" << 2 << "https://webapi.kestu.example/x"
                                   << true;
    QTest::newRow("test env keeps http") << api << 3 << "http://webapi.kestutest.example/pc/video/play?a=1"
                                         << false;
    QTest::newRow("test env, first label only") << "http://a.kestu.kestu.example/" << 1
                                                << "http://a.kestutest.kestu.example/" << false;
    QTest::newRow("test env, other domain") << "http://cdn.other.example/v" << 1 << "http://cdn.other.example/v"
                                            << false;
    QTest::newRow("test env, bare domain") << "http://kestu.example/v" << 1 << "http://kestu.example/v" << false;
    QTest::newRow("unparseable") << "http://[::1/x" << 2 << "http://[::1/x" << false;
}

void TestRequester::configUrl() {
    QFETCH(QString, url);
    QFETCH(int, setting);
    QFETCH(QString, expected);
    QFETCH(bool, https);
    // ConfigUrl rewrites url in place; its return value says whether the rewritten address is
    // https.
    QCOMPARE(CRequestHttps::ConfigUrl(url, setting, QStringLiteral("kestu"), QStringLiteral("kestutest")), https);
    QCOMPARE(url, expected);
}

// Host and port decide what counts as the service; the scheme does not. https on the service's
// port still matches, while "localhost" on the same port does not.
void TestRequester::serviceUrl_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("service");
    const QUrl base(m_service.Base());
    QTest::newRow("api host") << m_service.Base() + "/pc/video/play" << true;
    QTest::newRow("upgraded to https") << "https://127.0.0.1:" + QString::number(base.port()) + "/x" << true;
    QTest::newRow("other port") << "http://127.0.0.1:1/x" << false;
    QTest::newRow("other host") << "http://localhost:" + QString::number(base.port()) + "/x" << false;
    QTest::newRow("not a url") << "::" << false;
}

void TestRequester::serviceUrl() {
    QFETCH(QString, url);
    QFETCH(bool, service);
    QCOMPARE(ServiceConfig::Current().IsServiceUrl(QUrl(url)), service);
}

void TestRequester::playParam() {
    QString param, message;
    // Setting a stale error first proves that a successful call resets the last error to
    // PLAY_ERROR_NONE with empty text.
    DataCenter::getInstance()->SetLastError(PLAY_ERROR_TRANSCODING, QStringLiteral("old"));
    Requester::getInstance()->GetPlayParam(QStringLiteral("12"), param, message);
    QVERIFY(!param.isEmpty());
    QString msg;
    QCOMPARE(DataCenter::getInstance()->GetLastError(msg), int(PLAY_ERROR_NONE));
    QVERIFY(msg.isEmpty());

    // The request: a multipart form with the encoded request text.
    const QJsonObject logged = Last(QStringLiteral("/pc/video/play"));
    QCOMPARE(logged.value("method").toString(), QStringLiteral("POST"));
    QCOMPARE(Header(logged, "cookie"), kCookie);
    QCOMPARE(Header(logged, "user-agent"), DataCenter::getInstance()->GetUserAgent());
    // The service logs the request text already decoded, so the test can compare the JSON fields
    // the client sent.
    const QJsonObject sent = QJsonDocument::fromJson(logged.value("decoded").toString().toUtf8()).object();
    QCOMPARE(sent.value("user_id").toString(), QStringLiteral("1001"));
    QCOMPARE(sent.value("pickcode").toString(), QStringLiteral("pk12"));
    QCOMPARE(sent.value("format").toString(), QStringLiteral("app"));
    QCOMPARE(sent.value("appversion").toString(), QStringLiteral("30.2.0"));

    // The parameter decodes to the definitions.
    uint8_t keyout[16];
    // keyout is only an output buffer for the call; the test uses just the decoded text.
    const QString text = get_mkestu_decode(param, keyout);
    const QJsonObject defs = QJsonDocument::fromJson(text.toUtf8()).object();
    QCOMPARE(defs.value("user_def").toInt(), 2);
    QCOMPARE(defs.value("video_url").toArray().size(), 1);
}

void TestRequester::playRefusals_data() {
    QTest::addColumn<int>("errnum");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // The errno values map as follows: 409 gives TRANSCODING, 2002 and 2003 give FORBIDDEN, and
    // any other value gives MESSAGE.
    QTest::newRow("transcoding") << 409 << int(PLAY_ERROR_TRANSCODING) << "不能播放 <b>409</b>";
    QTest::newRow("blocked 2002") << 2002 << int(PLAY_ERROR_FORBIDDEN) << "不能播放 <b>2002</b>";
    QTest::newRow("blocked 2003") << 2003 << int(PLAY_ERROR_FORBIDDEN) << "不能播放 <b>2003</b>";
    QTest::newRow("other") << 500 << int(PLAY_ERROR_MESSAGE) << "不能播放 <b>500</b>";
    // A blocked file's text is read as a content-check record: one that
    // looks like an appealable record stays the plain text it is.
    QTest::newRow("blocked 2002, text mimicking a record") << 2002 << int(PLAY_ERROR_FORBIDDEN)
                                                           << "违规@@@2003@@@12@@@S12@@@forged@@@L";
    QTest::newRow("other, text with the separator") << 500 << int(PLAY_ERROR_MESSAGE) << "a@@@b";
}

void TestRequester::playRefusals() {
    QFETCH(int, errnum);
    QFETCH(int, code);
    QFETCH(QString, text);
    QVERIFY(m_service.Script({{"path", "/pc/video/play"},
                              {"body", QJsonObject{{"state", false}, {"errno", errnum}, {"error", text}}}}));
    QString param = QStringLiteral("kept"), message;
    Requester::getInstance()->GetPlayParam(QStringLiteral("12"), param, message);
    // On a refusal param keeps its old value and message receives the service's "error" text.
    QCOMPARE(param, QStringLiteral("kept"));
    QCOMPARE(message, text);
    QString msg;
    QCOMPARE(DataCenter::getInstance()->GetLastError(msg), code);
    if (code != PLAY_ERROR_FORBIDDEN) {
        QCOMPARE(msg, text);
        return;
    }
    // A FORBIDDEN error stores its text as a supervision record. A forged text must parse as
    // incomplete and not appealable, with the whole text kept as its message.
    const SupervisionRecord record = SupervisionRecord::Parse(msg);
    QCOMPARE(record.message, text);
    QVERIFY(!record.complete);
    QVERIFY(!record.Appealable());
}

void TestRequester::playWithoutPickCode() {
    QString param = QStringLiteral("p"), message = QStringLiteral("m");
    DataCenter::getInstance()->SetLastError(PLAY_ERROR_NETWORK, QStringLiteral("e"));
    // An id missing from the folder has no pick code, so nothing is sent. param, message and the
    // earlier NETWORK error all stay as they were.
    Requester::getInstance()->GetPlayParam(QStringLiteral("no-such-id"), param, message);
    QCOMPARE(param, QStringLiteral("p"));
    QCOMPARE(message, QStringLiteral("m"));
    QString msg;
    QCOMPARE(DataCenter::getInstance()->GetLastError(msg), int(PLAY_ERROR_NETWORK));
    QVERIFY(m_service.Requests(QStringLiteral("/pc/video/play")).isEmpty());
}

void TestRequester::transcodeOperations() {
    int count = -1, time = -1, priority = -1, status = -1, result = -1;
    QCOMPARE(Requester::getInstance()->GetVideoTransCode(QStringLiteral("S12"), count, time, priority, status, result),
             0);
    QCOMPARE(status, 1);
    QCOMPARE(count, 3);
    QCOMPARE(time, 120);
    QCOMPARE(Arg(Last(QStringLiteral("/api/1.0/pc/1.0/trans_code/check_transcode_job")), "sha1"),
             QStringLiteral("S12"));

    QVERIFY(Requester::getInstance()->PushTranscode(QStringLiteral("pk12")));
    const QJsonObject push = Last(QStringLiteral("/pc/ufile/video_push"));
    QCOMPARE(Form(push, "op"), QStringLiteral("vip_push"));
    QCOMPARE(Form(push, "pickcode"), QStringLiteral("pk12"));
    QCOMPARE(Form(push, "user_id"), QStringLiteral("1001"));
    QCOMPARE(Header(push, "content-type"), QStringLiteral("application/x-www-form-urlencoded"));

    QStringList ids{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QVERIFY(Requester::getInstance()->PushToTranscodeQueue(ids));
    QCOMPARE(Form(Last(QStringLiteral("/pc/video/batch_push")), "file_ids"), QStringLiteral("a,b,c"));

    // A reply that is not JSON is a failure; the outputs stay.
    QVERIFY(m_service.Script({{"path", "/api/1.0/pc/1.0/trans_code/check_transcode_job"}, {"body", "<html>"}}));
    // With a reply that is not JSON the call still returns 0, but it writes none of the outputs,
    // so status keeps its 77.
    status = 77;
    QCOMPARE(Requester::getInstance()->GetVideoTransCode(QStringLiteral("S12"), count, time, priority, status, result),
             0);
    QCOMPARE(status, 77);
    // Status 500 fails the push even though the body says state true: the HTTP status is checked
    // before the body.
    QVERIFY(m_service.Script({{"path", "/pc/ufile/video_push"}, {"status", 500}, {"body", "{\"state\":true}"}}));
    QVERIFY(!Requester::getInstance()->PushTranscode(QStringLiteral("pk12")));
}

void TestRequester::untranscodedIds() {
    // Out of the five mixed entries the list ends as the single "123". The reported count of 9 is
    // taken as given, not counted from the list.
    QVERIFY(m_service.Script({{"path", "/pc/video/is_transcoded"},
                              {"body", QJsonObject{{"state", 1}, {"count", 9},
                                                   {"data", QJsonArray{123, "123", "", 1e30, -1e300}}}},
                              {"times", 1}}));
    int total = -1;
    QStringList ids;
    QCOMPARE(Requester::getInstance()->GetNoTranscodedIds(QStringLiteral("12"), total, ids), 0);
    QCOMPARE(total, 9);
    QCOMPARE(ids, QStringList{QStringLiteral("123")});
    QCOMPARE(Form(Last(QStringLiteral("/pc/video/is_transcoded")), "fid"), QStringLiteral("12"));

    // With state 0, total and ids keep their previous values (42, and the one "123" from the first
    // call).
    QVERIFY(m_service.Script({{"path", "/pc/video/is_transcoded"},
                              {"body", QJsonObject{{"state", 0}, {"count", 4}, {"data", QJsonArray{"x"}}}}}));
    total = 42;
    QCOMPARE(Requester::getInstance()->GetNoTranscodedIds(QStringLiteral("12"), total, ids), 0);
    QCOMPARE(total, 42);
    QCOMPARE(ids.size(), 1);
}

void TestRequester::watchProcess() {
    // A time of -1 sends nothing at all, yet the call still returns 0.
    QCOMPARE(Requester::getInstance()->UpdateWatchProcess(QStringLiteral("pk12"), -1, false), 0);
    QVERIFY(m_service.Requests(QStringLiteral("/pc/history")).isEmpty());
    QVERIFY(m_service.Script({{"path", "/pc/history"}, {"body", QJsonObject{{"state", true}}}}));
    // The space and "&" in the pick code check that the value stays one query argument.
    QCOMPARE(Requester::getInstance()->UpdateWatchProcess(QStringLiteral("pk 12&x"), 0, true), 0);
    const QJsonObject logged = Last(QStringLiteral("/pc/history"));
    QCOMPARE(Arg(logged, "time"), QStringLiteral("0"));
    QCOMPARE(Arg(logged, "watch_end"), QStringLiteral("true"));
    QCOMPARE(Arg(logged, "action"), QStringLiteral("update"));
    // A value cannot add parameters of its own.
    QCOMPARE(Arg(logged, "pick_code"), QStringLiteral("pk 12&x"));
    QVERIFY(!logged.value("args").toObject().contains("x"));
}

void TestRequester::transportFailures() {
    // An error status: -1 with the body; no account check runs on it.
    const QByteArray flagged = R"({"state":false,"code":911,"data":{"url":"http://x.example/appeal"}})";
    QVERIFY(m_service.Script({{"path", "/fail"}, {"status", 500}, {"body", QString::fromUtf8(flagged)}}));
    CRequestHttps http;
    QByteArray body = "untouched";
    QCOMPARE(http.SendRequest(m_service.Base() + "/fail", 0, {}, {}, body, nullptr), -1);
    QCOMPARE(body, flagged);
    CUserAbnoramlInfor abnormal;
    DataCenter::getInstance()->GetUserAbnormalData(abnormal);
    QVERIFY(!abnormal.abnormal);

    // A closed port: -1, body unchanged.
    body = "untouched";
    CRequestHttps closed;
    QCOMPARE(closed.SendRequest(QStringLiteral("http://127.0.0.1:1/x"), 0, {}, {}, body, nullptr), -1);
    QCOMPARE(body, QByteArray("untouched"));

    // An unsupported method sends nothing.
    CRequestHttps bad;
    // Method 7 is refused before any connection is made: the service logs nothing for "/x".
    QCOMPARE(bad.SendRequest(m_service.Base() + "/x", 7, {}, {}, body, nullptr), -1);
    QVERIFY(m_service.Requests(QStringLiteral("/x")).isEmpty());

    // The data center's User-Agent replaces the caller's; the cookie goes
    // out only to the service.
    CRequestHttps ua;
    QMap<QString, QString> header{{QStringLiteral("User-Agent"), QStringLiteral("mine")},
                                  {QStringLiteral("cookie"), kCookie}};
    ua.SendRequest(m_service.Base() + "/ua", 0, header, {}, body, nullptr);
    QCOMPARE(Header(Last(QStringLiteral("/ua")), "user-agent"), DataCenter::getInstance()->GetUserAgent());
    QCOMPARE(Header(Last(QStringLiteral("/ua")), "cookie"), kCookie);
    CRequestHttps foreign;
    // "localhost" reaches the same server but does not count as the service, so the cookie is
    // dropped from the request.
    foreign.SendRequest(QStringLiteral("http://localhost:%1/ua2").arg(QUrl(m_service.Base()).port()), 0, header, {},
                        body, nullptr);
    QVERIFY(!Last(QStringLiteral("/ua2")).value("headers").toObject().contains("cookie"));
}

void TestRequester::neverAnswered() {
    QVERIFY(m_service.Script({{"path", "/hang"}, {"never_answer", true}}));
    QElapsedTimer t;
    t.start();
    CRequestHttps http;
    QByteArray body;
    QCOMPARE(http.SendRequest(m_service.Base() + "/hang", 0, {}, {}, body, nullptr), -1);
    QVERIFY2(t.elapsed() < 10000, "the transfer time-out ends the wait");
}

void TestRequester::stopWhileWaiting() {
    QVERIFY(m_service.Script({{"path", "/hang"}, {"never_answer", true}}));
    // The time-out is raised to 60 s so that only the interruption can end the worker's wait
    // within the 20 s allowed below.
    QVERIFY(m_service.UseForClient({QStringLiteral("timeout_ms=60000")}));
    int result = 0;
    QThread* worker = new WorkerThread([&]() {
        CRequestHttps http;
        QByteArray body;
        result = http.SendRequest(m_service.Base() + "/hang", 0, {}, {}, body, nullptr);
    });
    worker->start();
    // The test waits until the request is logged, so the interruption hits a request that is
    // already waiting for its answer.
    QTRY_COMPARE(m_service.Requests(QStringLiteral("/hang")).size(), 1);
    QElapsedTimer t;
    t.start();
    worker->requestInterruption();
    QVERIFY(worker->wait(20000));   // far from the 60 s time-out
    QVERIFY(t.elapsed() < 20000);
    QCOMPARE(result, -1);
    delete worker;
    QVERIFY(m_service.UseForClient({QStringLiteral("timeout_ms=1500")}));
}

void TestRequester::redirectKeepsLoginHome() {
    const int port = QUrl(m_service.Base()).port();
    QMap<QString, QString> header{{QStringLiteral("cookie"), kCookie}};
    QByteArray body;

    // Same host: followed with the login.
    QVERIFY(m_service.Script({{"path", "/r1"}, {"redirect", "{base}/same"}}));
    QVERIFY(m_service.Script({{"path", "/same"}, {"body", "here"}}));
    CRequestHttps same;
    // The last argument true selects the redirect-following send; the other slots pass nullptr and
    // do not follow redirects.
    QCOMPARE(same.SendRequest(m_service.Base() + "/r1", 0, header, {}, body, true), 0);
    QCOMPARE(body, QByteArray("here"));
    QCOMPARE(Header(Last(QStringLiteral("/same")), "cookie"), kCookie);

    // Another host: followed without it.
    QVERIFY(m_service.Script({{"path", "/r2"}, {"redirect", QStringLiteral("http://localhost:%1/away").arg(port)}}));
    QVERIFY(m_service.Script({{"path", "/away"}, {"body", "there"}}));
    CRequestHttps away;
    QCOMPARE(away.SendRequest(m_service.Base() + "/r2", 0, header, {}, body, true), 0);
    QCOMPARE(body, QByteArray("there"));
    QVERIFY(!Last(QStringLiteral("/away")).value("headers").toObject().contains("cookie"));

    // A loop ends.
    QVERIFY(m_service.Script({{"path", "/loop"}, {"redirect", "{base}/loop"}}));
    CRequestHttps loop;
    QCOMPARE(loop.SendRequest(m_service.Base() + "/loop", 0, header, {}, body, true), -1);
    // The loop of redirects ends after at most kMaxRedirects requests and returns -1.
    QVERIFY(m_service.Requests(QStringLiteral("/loop")).size() <= CRequestHttps::kMaxRedirects);
}

void TestRequester::tls() {
    QByteArray body;
    QVERIFY(m_service.Script({{"path", "/secure"}, {"body", "ok"}}));
    CRequestHttps trusted;
    // TlsBase answers over TLS with the authority configured for the client, so verification
    // succeeds.
    QCOMPARE(trusted.SendRequest(m_service.TlsBase() + "/secure", 0, {}, {}, body, nullptr), 0);
    QCOMPARE(body, QByteArray("ok"));

    // The https bit upgrades a plain service URL; verification stays on.
    DataCenter::getInstance()->SetSetting(2);
    QString url = m_service.TlsBase() + "/secure";
    url.replace(QStringLiteral("https:"), QStringLiteral("http:"));
    CRequestHttps upgraded;
    // With bit 2 set, the plain http form of the TLS address is upgraded and still verified. The
    // setting is cleared again right after.
    QCOMPARE(upgraded.SendRequest(url, 0, {}, {}, body, nullptr), 0);
    DataCenter::getInstance()->SetSetting(0);

    // With an unrelated authority the service's certificate is refused.
    QVERIFY(m_service.UseForClient({QStringLiteral("timeout_ms=1500"), "ca_file=" + m_service.OtherCaFile()}));
    body = "untouched";
    CRequestHttps untrusted;
    QCOMPARE(untrusted.SendRequest(m_service.TlsBase() + "/secure", 0, {}, {}, body, nullptr), -1);
    QCOMPARE(body, QByteArray("untouched"));
    QVERIFY(m_service.UseForClient({QStringLiteral("timeout_ms=1500")}));
}

void TestRequester::redirectToApiSetsNoAccountState_data() {
    QTest::addColumn<bool>("subtitle");   // the subtitle download, else the redirect-following send
    QTest::newRow("subtitle download") << true;
    QTest::newRow("redirect-following send") << false;
}

// A host that is not the API's (a subtitle host, plain http: anyone on the
// path) sends the request on to an address of the API host. The request
// arrives there without the login (it never went to the other host), so
// the API answers it as it answers any caller without a login, "log in
// again" (the script stands for that answer): no state of this user's
// account.
void TestRequester::redirectToApiSetsNoAccountState() {
    QFETCH(bool, subtitle);
    DataCenter* dc = DataCenter::getInstance();
    // The logout state is cleared first so the check at the end sees only what this request set.
    dc->SetLogoutInfor(CLogoutInfor());
    const QString other = QStringLiteral("http://localhost:%1").arg(QUrl(m_service.Base()).port());
    QVERIFY(m_service.Script({{"path", "/elsewhere.srt"}, {"redirect", "{base}/pc/video/subtitle"}}));
    QVERIFY(m_service.Script({{"path", "/pc/video/subtitle"},
                              {"body", QJsonObject{{"state", false}, {"errno", 99}, {"error", "请重新登录"}}},
                              {"times", 1}}));
    if (subtitle) {
        (void)Requester::getInstance()->SaveSubtitle(other + "/elsewhere.srt");
    } else {
        CRequestHttps http;
        QByteArray out;
        QCOMPARE(http.SendRequest(other + "/elsewhere.srt", 0, {{QStringLiteral("cookie"), kCookie}}, {}, out, true),
                 0);
    }
    const QJsonObject atApi = Last(QStringLiteral("/pc/video/subtitle"));
    QVERIFY2(!atApi.isEmpty(), "the request did not reach the API host");
    QVERIFY(!atApi.value("headers").toObject().contains("cookie"));
    CLogoutInfor logout;
    dc->GetLogoutInfor(logout);
    // The state is cleared before the check so that later slots start without it even if the check
    // fails.
    dc->SetLogoutInfor(CLogoutInfor());
    QVERIFY(!logout.m_status);
}

// Last: the account states stay set for the rest of the process.
void TestRequester::accountStates() {
    // Scripts one reply on "/acct" at the given base and requires the send to return 0. The
    // account state is then read from the data center.
    auto replyFrom = [this](const QString& base, const QJsonObject& body) {
        QVERIFY(m_service.Script({{"path", "/acct"}, {"body", body}, {"times", 1}}));
        CRequestHttps http;
        QByteArray out;
        QCOMPARE(http.SendRequest(base + "/acct", 0, {}, {}, out, nullptr), 0);
    };
    auto reply = [&](const QJsonObject& body) { replyFrom(m_service.Base(), body); };
    DataCenter* dc = DataCenter::getInstance();
    CUserAbnoramlInfor abnormal;
    CLogoutInfor logout;

    // Another host (a subtitle's, a picture's; the same service on another
    // name, and the API's name on another scheme) sets no account state,
    // neither through the redirect-following send nor through the download
    // of a subtitle file, which keeps the reply as its file.
    const QJsonObject loggedOut{{"state", false}, {"errno", 99}, {"error", "请重新登录"}};
    const QJsonObject flagged{{"state", false}, {"code", 911}, {"data", QJsonObject{{"url", "https://x.example/a"}}}};
    const QString otherName = QStringLiteral("http://localhost:%1").arg(QUrl(m_service.Base()).port());
    // TlsBase is the API's host name on another scheme; otherName is the same server on another
    // name.
    for (const QString& other : {otherName, m_service.TlsBase()}) {
        replyFrom(other, loggedOut);
        replyFrom(other, flagged);
    }
    for (const QJsonObject& body : {loggedOut, flagged}) {
        QVERIFY(m_service.Script({{"path", "/sub.srt"}, {"body", body}, {"times", 1}}));
        // The subtitle download keeps the reply as its file, so a path comes back and neither
        // refusal is read as an account state.
        QVERIFY(!Requester::getInstance()->SaveSubtitle(otherName + "/sub.srt").isEmpty());
    }
    dc->GetUserAbnormalData(abnormal);
    dc->GetLogoutInfor(logout);
    QVERIFY(!abnormal.abnormal);
    QVERIFY(!logout.m_status);

    // "state" true, or a refusal without the phrase: nothing.
    reply({{"state", true}, {"code", 911}, {"data", QJsonObject{{"url", "http://x.example/a"}}}});
    // An empty "error" with errno 99 does not count, even though "error_msg" holds the phrase.
    reply({{"state", false}, {"errno", 99}, {"error", ""}, {"error_msg", "请重新登录"}});
    dc->GetUserAbnormalData(abnormal);
    dc->GetLogoutInfor(logout);
    QVERIFY(!abnormal.abnormal);
    QVERIFY(!logout.m_status);

    // A play refusal after a logged-out reply keeps the last error.
    reply({{"state", false}, {"errNo", 990001}, {"error_msg", "请重新登录"}});
    dc->GetLogoutInfor(logout);
    QVERIFY(logout.m_status);
    QVERIFY(m_service.Script({{"path", "/pc/video/play"},
                              {"body", QJsonObject{{"state", false}, {"errno", 409}, {"error", "E"}}}}));
    // After the logged-out state the play refusal still returns its text in message, but the last
    // error stays NONE instead of becoming TRANSCODING.
    dc->SetLastError(PLAY_ERROR_NONE, QString());
    QString param, message, msg;
    Requester::getInstance()->GetPlayParam(QStringLiteral("12"), param, message);
    QCOMPARE(message, QStringLiteral("E"));
    QCOMPARE(dc->GetLastError(msg), int(PLAY_ERROR_NONE));

    // Flagged, with an address that is not a web page: flagged, no address.
    reply({{"state", false}, {"errcode", 911}, {"data", QJsonObject{{"url", "file:///etc/passwd"}}}});
    dc->GetUserAbnormalData(abnormal);
    QVERIFY(abnormal.abnormal);
    QVERIFY(abnormal.url.isEmpty());
    // state 0 counts as a refusal, and an https address is stored as it is.
    reply({{"state", 0}, {"code", 911}, {"data", QJsonObject{{"url", "https://x.example/appeal"}}}});
    dc->GetUserAbnormalData(abnormal);
    QCOMPARE(abnormal.url, QStringLiteral("https://x.example/appeal"));
}

QTEST_GUILESS_MAIN(TestRequester)
#include "tst_requester.moc"
