// The document viewer's rules for what pages ask of it, without the web
// engine: play pages and their pick codes, the frame filter, the report
// page and its list-data statement, the cookies a download carries and the
// "download" cookie's origin, the download record and identity, safe and
// unique download names, and the page's task lists and upload parameters.
#include "common.h"
#include "downloadname.h"
#include "downloadrecord.h"
#include "jsinterface.h"
#include "mainrecord.h"
#include "pagecookies.h"
#include "pickcode.h"
#include "playpage.h"
#include "reportpage.h"
#include "serviceconfig.h"
#include "twebengineurlrequestinterceptor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The defaults: web host www.kestu.example, web domain kestu.example,
// video host v.kestu.example, second web domain kestushare.example.
ServiceConfig Config() {
    // Each test takes a fresh copy of the defaults with webDomain set explicitly. A test that
    // changes a field, such as webBase in serviceCookieDomain, affects only its own copy.
    ServiceConfig c = ServiceConfig::Defaults();
    c.webDomain = QStringLiteral("kestu.example");
    return c;
}

// Builds a cookie with its domain kept exactly as given, so tests can tell a dotted domain
// (".kestu.example") from a bare one ("kestu.example"). The path defaults to "/" and the cookie is
// not secure unless asked.
QNetworkCookie Cookie(const char* name, const char* value, const QString& domain, const QString& path = "/",
                      bool secure = false) {
    QNetworkCookie c(name, value);
    c.setDomain(domain);
    c.setPath(path);
    c.setSecure(secure);
    return c;
}

// Wraps the entries as {"list": items} in compact JSON, the shape BuildDownload reads in taskList.
// An empty array gives {"list":[]}.
QString TaskList(const QJsonArray& items) {
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"list", items}}).toJson(QJsonDocument::Compact));
}

}   // namespace

// QtTest runs each slot that has a matching _data slot once per row that the _data slot adds,
// fetching the columns by name with QFETCH.
class TestDocRequests : public QObject {
    Q_OBJECT

private slots:
    void playPage_data();
    void playPage();
    void frameFilter_data();
    void frameFilter();
    void reportPage_data();
    void reportPage();
    void listDataStatement_data();
    void listDataStatement();
    void downloadCookies();
    void serviceCookieDomain_data();
    void serviceCookieDomain();
    void downloadRecord();
    void downloadRecordLimits();
    void downloadNames_data();
    void downloadNames();
    void uniqueDownloadName();
    void taskList_data();
    void taskList();
    void uploadParameter_data();
    void uploadParameter();
};

// Two things are checked apart: PlayPage::Is decides from the URL's host and query, and
// PlayPage::PickCode extracts the code whatever the host is. That is why several rows that are not
// play pages still expect a pick code.
void TestDocRequests::playPage_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("play");
    QTest::addColumn<QString>("pick");
    QTest::newRow("web host play page") << "https://www.kestu.example/?ct=play&pickcode=abc123" << true << "abc123";
    // The order of query items does not matter; ct=play is found as an item, not by position.
    QTest::newRow("pick first") << "https://www.kestu.example/?pickcode=abc123&ct=play" << true << "abc123";
    QTest::newRow("web domain play page") << "https://kestu.example/?ct=play&pickcode=x1" << true << "x1";
    // On the video host and the second domain, any path with a pickcode counts, with no ct=play
    // needed; on the web host and web domain, ct=play is needed and the path must be "/".
    QTest::newRow("video host") << "https://v.kestu.example/s/?pickcode=V9&t=1" << true << "V9";
    QTest::newRow("second domain") << "https://kestushare.example/s/p?pickcode=S1" << true << "S1";
    QTest::newRow("under the second domain") << "https://www.kestushare.example/?pickcode=S2" << true << "S2";
    QTest::newRow("web host without ct=play") << "https://www.kestu.example/?pickcode=abc" << false << "abc";
    QTest::newRow("play page elsewhere on the path") << "https://www.kestu.example/x/?ct=play&pickcode=a" << false
                                                     << "a";
    QTest::newRow("no pick code") << "https://v.kestu.example/s/" << false << "";
    // The host is evil.example; the service names appear only in the path and in a query value, so
    // this is not a play page, though the pickcode item is still read.
    QTest::newRow("hosts only in the text") << "https://evil.example/v.kestu.example/?pickcode=a&u=kestushare.example"
                                            << false << "a";
    // Is stays true here because it does not depend on the code, but PickCode returns empty:
    // "..%2Fa" decodes to "../a", and the next row decodes to text holding '&' and '=', neither of
    // them a plain code.
    QTest::newRow("pick code with a path") << "https://v.kestu.example/?pickcode=..%2Fa" << true << "";
    QTest::newRow("pick code with extra text") << "https://v.kestu.example/?pickcode=a%26ids%3Db" << true << "";
    // A code of 32 characters is returned empty, so accepted codes are shorter than that.
    QTest::newRow("pick code too long") << "https://v.kestu.example/?pickcode=" + QString(32, 'a') << true << "";
    // With a repeated pickcode item, only the first value is used.
    QTest::newRow("first pick code counts") << "https://v.kestu.example/?pickcode=A1&pickcode=B2" << true << "A1";
}

// The last check ties the two helpers together: for every row, a non-empty result of PickCode
// passes IsPlainPickCode and an empty one fails it.
void TestDocRequests::playPage() {
    QFETCH(QString, url);
    QFETCH(bool, play);
    QFETCH(QString, pick);
    QCOMPARE(PlayPage::Is(QUrl(url), Config()), play);
    QCOMPARE(PlayPage::PickCode(QUrl(url)), pick);
    QCOMPARE(IsPlainPickCode(pick), !pick.isEmpty());
}

// The resource type is stored as an int in its column and cast back to ResourceType in
// frameFilter.
void TestDocRequests::frameFilter_data() {
    using Info = QWebEngineUrlRequestInfo;
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("blocked");
    // On the second domain only documents are blocked, whether main frame or sub frame; its images
    // and scripts load.
    QTest::newRow("second domain page") << int(Info::ResourceTypeMainFrame) << "https://kestushare.example/s/a" << true;
    QTest::newRow("second domain frame") << int(Info::ResourceTypeSubFrame) << "https://kestushare.example/" << true;
    QTest::newRow("second domain image") << int(Info::ResourceTypeImage) << "https://kestushare.example/a.png"
                                         << false;
    QTest::newRow("second domain script") << int(Info::ResourceTypeScript) << "https://kestushare.example/a.js"
                                          << false;
    // A play page URL on the web host is blocked as a frame or main frame even without a pickcode,
    // so blocking follows the URL's form, not the presence of a code.
    QTest::newRow("play page frame") << int(Info::ResourceTypeSubFrame)
                                     << "https://www.kestu.example/?ct=play&pickcode=a" << true;
    QTest::newRow("play page without pick") << int(Info::ResourceTypeMainFrame) << "https://www.kestu.example/?ct=play"
                                            << true;
    QTest::newRow("web host page") << int(Info::ResourceTypeMainFrame) << "https://www.kestu.example/?ct=file" << false;
    // The second domain named in a query value does not count; only the request's own host is
    // matched.
    QTest::newRow("domain only in the query") << int(Info::ResourceTypeMainFrame)
                                              << "https://www.kestu.example/?u=kestushare.example" << false;
    QTest::newRow("play marker only in the text") << int(Info::ResourceTypeMainFrame)
                                                  << "https://evil.example/www.kestu.example/?ct=play" << false;
    // The video host URL is accepted by PlayPage::Is in playPage, yet it is not blocked here, so
    // the filter is narrower than the play page test.
    QTest::newRow("video host") << int(Info::ResourceTypeMainFrame) << "https://v.kestu.example/?pickcode=a" << false;
}

// Blocks is a static check on the type, URL and config, so it can be exercised without a web
// engine request.
void TestDocRequests::frameFilter() {
    QFETCH(int, type);
    QFETCH(QString, url);
    QFETCH(bool, blocked);
    QCOMPARE(TWebEngineUrlRequestInterceptor::Blocks(QWebEngineUrlRequestInfo::ResourceType(type), QUrl(url), Config()),
             blocked);
}

// A report page needs all three query items, ct=public_report, ac=report_H5 and channel=shareFile,
// in any order and with other items allowed, over https on the web host or web domain at the
// default port.
void TestDocRequests::reportPage_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("report");
    QTest::newRow("report page") << "https://www.kestu.example/?ct=public_report&ac=report_H5&channel=shareFile" << true;
    QTest::newRow("other order") << "https://kestu.example/r?channel=shareFile&ct=public_report&ac=report_H5&x=1"
                                 << true;
    QTest::newRow("other host") << "https://evil.example/?ct=public_report&ac=report_H5&channel=shareFile" << false;
    QTest::newRow("web host over http") << "http://www.kestu.example/?ct=public_report&ac=report_H5&channel=shareFile"
                                        << false;
    // Port 8443 and plain http are both refused even on the web host.
    QTest::newRow("web host, other port")
        << "https://www.kestu.example:8443/?ct=public_report&ac=report_H5&channel=shareFile" << false;
    // The three items inside a percent-encoded value, or in the fragment, do not count: the query
    // is read as decoded items, not searched as text.
    QTest::newRow("marker in a value") << "https://www.kestu.example/?u=ct%3Dpublic_report%26ac%3Dreport_H5%26channel%3DshareFile"
                                       << false;
    QTest::newRow("marker in the fragment") << "https://www.kestu.example/#ct=public_report&ac=report_H5&channel=shareFile"
                                            << false;
    QTest::newRow("one item missing") << "https://www.kestu.example/?ct=public_report&ac=report_H5" << false;
}

void TestDocRequests::reportPage() {
    QFETCH(QString, url);
    QFETCH(bool, report);
    QCOMPARE(ReportPage::Is(QUrl(url), Config()), report);
}

// Each row gives the host's text, whether CanPass accepts it, and the string getListData receives
// once the script engine has decoded the literal's escapes.
void TestDocRequests::listDataStatement_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QString>("received");
    // What the host sends is the content of a string literal: the page gets
    // the text its escapes stand for.
    QTest::newRow("escaped json") << R"({\"list\":[{\"n\":\"a\"}]})" << true << R"({"list":[{"n":"a"}]})";
    // Escapes pair from the left: "\\\\" is one escaped backslash and "\\\\\\\\" is two, so
    // "a\\\\b\\\\\\\\c" arrives as "a\\b\\\\c".
    QTest::newRow("escaped backslashes") << R"(a\\b\\\\c)" << true << R"(a\b\\c)";
    QTest::newRow("escaped quote inside json") << R"({\"n\":\"x\\\"y\"})" << true << R"({"n":"x\"y"})";
    QTest::newRow("unicode escapes") << R"(\u62a5\u544a \x41)" << true << QStringLiteral("报告 A");
    QTest::newRow("chinese") << QStringLiteral("报告 «列表» 'a'") << true << QStringLiteral("报告 «列表» 'a'");
    // No HTML escaping is done: the text goes into the literal unchanged, and the engine hands
    // getListData exactly the same text.
    QTest::newRow("script end tag") << "</script><script>alert(1)</script>" << true
                                    << "</script><script>alert(1)</script>";
    // The quote is escaped, so the literal does not end there and everything after it is plain
    // string content.
    QTest::newRow("escaped quote and code") << R"(\"); document.title='ran'; //)" << true
                                            << R"("); document.title='ran'; //)";
    QTest::newRow("empty") << "" << true << "";
    // What would end the literal early, or could on some engines, is refused.
    QTest::newRow("quote") << R"(a"b)" << false << "";
    // The "\\\\" is an escaped backslash, which leaves the quote after it unescaped. This row
    // shows that CanPass must count backslashes in pairs rather than look only at the character
    // before a quote.
    QTest::newRow("quote after an escaped backslash") << R"(x\\"); alert(1); //)" << false << "";
    // A single trailing backslash would escape the closing quote that ListDataCall adds. Three
    // backslashes, as in the next row, are one escaped pair plus such a lone one.
    QTest::newRow("lone backslash at the end") << R"(tail\)" << false << "";
    QTest::newRow("escaped backslashes then a lone one") << R"(tail\\\)" << false << "";
    // Raw line ends are a syntax error inside a string literal, so they are refused.
    QTest::newRow("line feed") << "a\nb" << false << "";
    QTest::newRow("carriage return") << "a\rb" << false << "";
    // A backslash before a line feed is still refused, even though the pair would not end the
    // literal.
    QTest::newRow("escaped line end") << "a\\\nb" << false << "";
    QTest::newRow("line separator") << QString("a") + QChar(0x2028) + "b" << false << "";
    QTest::newRow("paragraph separator") << QString("a") + QChar(0x2029) + "b" << false << "";
    QTest::newRow("nul") << QString("a") + QChar(0) + "b" << false << "";
}

// When CanPass refuses, ListDataCall returns an empty string, so no statement is produced. When it
// accepts, the statement is the text placed verbatim between quotes, followed by "); ".
void TestDocRequests::listDataStatement() {
    QFETCH(QString, data);
    QFETCH(bool, passes);
    QFETCH(QString, received);
    QCOMPARE(ReportPage::CanPass(data), passes);
    const QString statement = ReportPage::ListDataCall(data);
    if (!passes) {
        QVERIFY(statement.isEmpty());
        return;
    }
    QCOMPARE(statement, QStringLiteral("getListData(\"") + data + QStringLiteral("\"); "));
    // A script engine calls getListData exactly once, with the decoded text.
    QJSEngine engine;
    // The stub getListData records each argument in a global array, so the number of calls and the
    // decoded value can be read after the statement runs.
    engine.evaluate(QStringLiteral("var calls = []; function getListData(d) { calls.push(d); }"));
    const QJSValue result = engine.evaluate(statement);
    // On failure the message shows the engine's error, such as a syntax error from text whose
    // escapes broke the literal.
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
    const QJSValue calls = engine.globalObject().property(QStringLiteral("calls"));
    QCOMPARE(calls.property(QStringLiteral("length")).toInt(), 1);
    QCOMPARE(calls.property(0).toString(), received);
}

void TestDocRequests::downloadCookies() {
    PageCookies cookies;
    cookies.Add(Cookie("UID", "1001_A1", QStringLiteral("kestu.example")));
    cookies.Add(Cookie("CID", "c=1", QStringLiteral(".kestu.example")));
    cookies.Add(Cookie("WWW", "w", QStringLiteral("www.kestu.example")));
    // PATH is sent only under /files/; "/filesx" is not under "/files", so it is left out there.
    cookies.Add(Cookie("PATH", "p", QStringLiteral("www.kestu.example"), QStringLiteral("/files")));
    // SEC is sent only to https URLs; the http request in the first For call omits it.
    cookies.Add(Cookie("SEC", "s", QStringLiteral("www.kestu.example"), QStringLiteral("/"), true));
    cookies.Add(Cookie("OTHER", "o", QStringLiteral("evil.example")));
    // Neither the "download" cookie nor the nameless one appears in any header below, although
    // both match kestu.example.
    cookies.Add(Cookie("download", "task", QStringLiteral("kestu.example")));
    cookies.Add(Cookie("", "nameless", QStringLiteral("kestu.example")));
    const ServiceConfig config = Config();
    QCOMPARE(cookies.For(QUrl("http://www.kestu.example/files/a.bin"), config),
             QStringLiteral("CID=c=1;PATH=p;WWW=w;"));
    QCOMPARE(cookies.For(QUrl("https://www.kestu.example/a.bin"), config), QStringLiteral("CID=c=1;SEC=s;WWW=w;"));
    QCOMPARE(cookies.For(QUrl("https://kestu.example/filesx"), config), QStringLiteral("CID=c=1;UID=1001_A1;"));
    // No cookie at all for another host, even one whose cookies are known.
    QCOMPARE(cookies.For(QUrl("https://evil.example/a.bin"), config), QString());
    // "kestu.example.evil.example" ends in evil.example, so even the dotted .kestu.example cookie
    // does not match it.
    QCOMPARE(cookies.For(QUrl("https://kestu.example.evil.example/"), config), QString());
    // A later cookie replaces the value; a removed one is gone.
    cookies.Add(Cookie("UID", "2002", QStringLiteral("kestu.example")));
    cookies.Remove(Cookie("CID", "", QStringLiteral(".kestu.example")));
    QCOMPARE(cookies.For(QUrl("https://kestu.example/"), config), QStringLiteral("UID=2002;"));
    // Names and values as UTF-8 up to their first NUL.
    QCOMPARE(PageCookies::Text(QByteArray("名字\0rest", 11)), QStringLiteral("名字"));
}

// IsServiceDomain judges a cookie's domain and secure flag against the web base: only the web
// domain, with or without a dot, and the web host match exactly, and any other host, suffix or
// non-host text fails.
void TestDocRequests::serviceCookieDomain_data() {
    QTest::addColumn<QString>("webBase");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<bool>("secure");
    QTest::addColumn<bool>("service");
    const QString https = QStringLiteral("https://www.kestu.example");
    const QString http = QStringLiteral("http://www.kestu.example:8080");
    QTest::newRow("web domain") << https << "kestu.example" << true << true;
    QTest::newRow("web domain with a dot") << https << ".kestu.example" << true << true;
    QTest::newRow("web host") << https << "www.kestu.example" << true << true;
    QTest::newRow("other host of the domain") << https << "api.kestu.example" << true << false;
    QTest::newRow("second domain") << https << "kestushare.example" << true << false;
    QTest::newRow("other site") << https << "evil.example" << true << false;
    // "evilkestu.example" ends with the web domain's text but not at a label boundary, so it
    // fails.
    QTest::newRow("suffix") << https << "evilkestu.example" << true << false;
    QTest::newRow("empty") << https << "" << true << false;
    QTest::newRow("not a host") << https << "kestu.example/x" << true << false;
    // Any http page of the host can set a cookie that is not secure.
    QTest::newRow("web host, not secure") << https << "www.kestu.example" << false << false;
    QTest::newRow("web domain, not secure") << https << ".kestu.example" << false << false;
    // With an http web base, a cookie that is not secure is accepted for the web host and the
    // dotted domain but not for the bare web domain.
    QTest::newRow("http web host, not secure") << http << "www.kestu.example" << false << true;
    QTest::newRow("http web host, domain cookie") << http << ".kestu.example" << false << true;
    QTest::newRow("http web host, web domain only") << http << "kestu.example" << false << false;
}

void TestDocRequests::serviceCookieDomain() {
    QFETCH(QString, webBase);
    QFETCH(QString, domain);
    QFETCH(bool, secure);
    QFETCH(bool, service);
    ServiceConfig config = Config();
    config.webBase = webBase;
    QCOMPARE(PageCookies::IsServiceDomain(domain, secure, config), service);
}

// Build turns one URL into a record for a single download. The operation is OPERATE_DOWNLOAD_URL
// and the count is 1; ids holds the URL, "!@@@!" and the cookies; the single entry's name is the
// name, "!@@@!" and the size; dir is false.
void TestDocRequests::downloadRecord() {
    const QString url = QStringLiteral("https://www.kestu.example/files/报告.bin?x=1");
    MainRecord record;
    QVERIFY(DownloadUrlRecord::Build(url, QStringLiteral("A=1;B=2;"), QStringLiteral("报告.bin"), -1, record));
    QCOMPARE(record.operate, int(OPERATE_DOWNLOAD_URL));
    QCOMPARE(record.count, 1);
    QCOMPARE(record.ids, url + QStringLiteral("!@@@!A=1;B=2;"));
    QCOMPARE(record.list.size(), 1);
    QCOMPARE(record.list.at(0).name, QStringLiteral("报告.bin!@@@!-1"));
    QVERIFY(!record.list.at(0).dir);
    // The pick is the upper-case hex MD5 of the UTF-8 text URL, "-", name, "-", size. With size -1
    // the tail reads "报告.bin--1".
    const QString uid = QString::fromLatin1(
        QCryptographicHash::hash((url + QStringLiteral("-报告.bin--1")).toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
    QCOMPARE(record.list.at(0).pick, uid);
    // GetFileUid produces the same value, so the entry's pick and GetFileUid agree for the same
    // inputs.
    QCOMPARE(GetFileUid(url, QStringLiteral("报告.bin"), -1), uid);
    // On the wire: 32 digits fill the pick field, the byte after it is 0.
    record.appId = QStringLiteral("a4687fd054bdcea36ebe39f89eeae06bb78964ad");
    const QByteArray bytes = record.Encode();
    // Encode's bytes are read as an St_MainInfor. An MD5 in hex is 32 characters, which fills the
    // pick field exactly.
    const auto* raw = reinterpret_cast<const St_MainInfor*>(bytes.constData());
    QCOMPARE(QByteArray(raw->list[0].pick, 32), uid.toLatin1());
    QCOMPARE(raw->list[0].dir, false);
}

void TestDocRequests::downloadRecordLimits() {
    MainRecord record;
    QString why;
    // An address with its cookies longer than the field is refused, not cut.
    const QString longUrl = QStringLiteral("https://www.kestu.example/") + QString(2000, QLatin1Char('a'));
    // Only the URL together with its cookies exceeds the limit: the same URL without cookies
    // builds, and a refusal always sets why.
    QVERIFY(!DownloadUrlRecord::Build(longUrl, QString(60, QLatin1Char('c')), QStringLiteral("a"), 1, record, &why));
    QVERIFY(!why.isEmpty());
    QVERIFY(DownloadUrlRecord::Build(longUrl, QString(), QStringLiteral("a"), 1, record));
    // A long name is shortened on a character boundary; the size stays whole.
    const QString name = QString(300, QChar(0x6587));   // 900 bytes
    QVERIFY(DownloadUrlRecord::Build(QStringLiteral("https://a.example/"), QString(), name, 123456789, record));
    const QString stored = record.list.at(0).name;
    // The tail "!@@@!123456789" is 14 characters, five for the separator and nine digits, which is
    // why left(size - 14) gives back the kept name.
    QVERIFY(stored.endsWith(QLatin1String("!@@@!123456789")));
    // A cap of 511 bytes leaves at most 497 bytes for the name, so at most 165 whole three-byte
    // characters are kept.
    QVERIFY(stored.toUtf8().size() <= 511);
    // The kept name is a prefix of the original with no part of a character.
    QVERIFY(name.startsWith(stored.left(stored.size() - 14)));
    // The pick is still computed from the full original name, not from the shortened one.
    QCOMPARE(record.list.at(0).pick, GetFileUid(QStringLiteral("https://a.example/"), name, 123456789));
}

// Sanitise keeps only the last path component, splitting on '/' and '\\'. It drops control
// characters, strips blanks and leading dots, falls back to "download" when nothing is left, and
// caps the UTF-8 length at 200 bytes while keeping the extension.
void TestDocRequests::downloadNames_data() {
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "报告 1.pdf" << "报告 1.pdf";
    // The last component is ".bashrc"; its leading dot is stripped, giving "bashrc".
    QTest::newRow("parent folders") << "../../.bashrc" << "bashrc";
    QTest::newRow("absolute") << "/etc/cron.d/job" << "job";
    QTest::newRow("backslashes") << "..\\..\\evil.exe" << "evil.exe";
    QTest::newRow("control characters") << QString("a\nb\x01.txt") << "ab.txt";
    QTest::newRow("only dots") << ".." << "download";
    QTest::newRow("trailing slash") << "folder/" << "download";
    QTest::newRow("empty") << "" << "download";
    QTest::newRow("blanks") << "  name.txt  " << "name.txt";
    // Leading dots and blanks are stripped together even when mixed: the dots, a space and another
    // dot all go.
    QTest::newRow("leading dots and blanks") << QString(5000, QLatin1Char('.')) + " .x.txt" << "x.txt";
    // 196 one-byte characters and ".txt" make exactly 200 bytes.
    QTest::newRow("long name") << QString(100000, QLatin1Char('a')) + ".txt" << QString(196, QLatin1Char('a')) + ".txt";
    // Each character is three bytes, so 65 of them make 195 bytes, plus 4 for ".pdf" gives 199; a
    // 66th would reach 202.
    QTest::newRow("long chinese name") << QString(100000, QChar(0x6587)) + ".pdf" << QString(65, QChar(0x6587)) + ".pdf";
    // 2 + 64 × 3 + 4 = 198 bytes; a 65th character would reach 201, so the cut falls back to a
    // whole character.
    QTest::newRow("cut inside a character") << QStringLiteral("ab") + QString(100, QChar(0x6587)) + ".txt"
                                            << QStringLiteral("ab") + QString(64, QChar(0x6587)) + ".txt";
    // Each emoji is four UTF-8 bytes and two UTF-16 units: 49 × 4 + 4 = 200, and no surrogate pair
    // is split.
    QTest::newRow("four-byte characters") << QStringLiteral("\U0001F600").repeated(100) + ".txt"
                                          << QStringLiteral("\U0001F600").repeated(49) + ".txt";
    // Names far longer than any page should give: cleaned in one pass over
    // them (work that grew with the square of the length would not end
    // within the test's time-out).
    QTest::newRow("two million characters") << QString(2000000, QLatin1Char('a')) + ".txt"
                                            << QString(196, QLatin1Char('a')) + ".txt";
    QTest::newRow("a million chinese characters") << QString(1000000, QChar(0x6587)) + ".pdf"
                                                  << QString(65, QChar(0x6587)) + ".pdf";
    QTest::newRow("half a million four-byte characters") << QStringLiteral("\U0001F600").repeated(500000) + ".txt"
                                                         << QStringLiteral("\U0001F600").repeated(49) + ".txt";
    QTest::newRow("two million leading dots") << QString(2000000, QLatin1Char('.')) + "x.txt" << "x.txt";
    QTest::newRow("two million trailing blanks") << "x.txt" + QString(2000000, QLatin1Char(' ')) << "x.txt";
    QTest::newRow("resource-like name") << ":/img/x1/a.png" << "a.png";
    // A leading ':' becomes '_', while a ':' inside the name is kept.
    QTest::newRow("colon first") << ":report.csv" << "_report.csv";
    QTest::newRow("colon inside") << "a:b.csv" << "a:b.csv";
}

void TestDocRequests::downloadNames() {
    QFETCH(QString, suggested);
    QFETCH(QString, name);
    QCOMPARE(DownloadName::Sanitise(suggested), name);
    // Long names keep their extension within 200 bytes.
    QVERIFY(name.toUtf8().size() <= 200);
}

// Unique returns a name free in the folder, trying "base (n).ext" with n counting from 1. Files
// are made through Path, so the test and Unique agree on where names live.
void TestDocRequests::uniqueDownloadName() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Creates an empty file by opening it for writing, and returns false if it cannot be opened.
    const auto file = [&dir](const QString& name) {
        QFile f(DownloadName::Path(dir.path(), name));
        return f.open(QIODevice::WriteOnly);
    };
    QCOMPARE(DownloadName::Unique(dir.path(), QStringLiteral("a.txt")), QStringLiteral("a.txt"));
    QVERIFY(file(QStringLiteral("a.txt")) && file(QStringLiteral("a (1).txt")));
    QCOMPARE(DownloadName::Unique(dir.path(), QStringLiteral("a.txt")), QStringLiteral("a (2).txt"));
    // A link whose target is missing still holds its name. A name without an extension gets " (1)"
    // at its end.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("b"))));
    QCOMPARE(DownloadName::Unique(dir.path(), QStringLiteral("b")), QStringLiteral("b (1)"));
    // Downloads still running hold their names.
    const QSet<QString> taken{DownloadName::Path(dir.path(), QStringLiteral("r.csv")),
                              DownloadName::Path(dir.path(), QStringLiteral("r (1).csv"))};
    // The taken set holds full paths built with Path, and is treated as if those files existed.
    // Without it, the same call returns "r.csv", since no such file was made.
    QCOMPARE(DownloadName::Unique(dir.path(), QStringLiteral("r.csv"), taken), QStringLiteral("r (2).csv"));
    QCOMPARE(DownloadName::Unique(dir.path(), QStringLiteral("r.csv")), QStringLiteral("r.csv"));
    // A name that Qt would take for a resource path is a name of the folder.
    QCOMPARE(DownloadName::Path(dir.path(), QStringLiteral(":c.txt")), dir.path() + QStringLiteral("/:c.txt"));
    QCOMPARE(DownloadName::Unique(dir.path(), QStringLiteral(":c.txt")), QStringLiteral(":c.txt"));
    QVERIFY(file(QStringLiteral(":c.txt")));
    // Once ":c.txt" exists, the counter goes before the extension, as with any other name.
    QCOMPARE(DownloadName::Unique(dir.path(), QStringLiteral(":c.txt")), QStringLiteral(":c (1).txt"));
    // Place markers in a name stay as they are.
    QVERIFY(file(QStringLiteral("%2%1.txt")));
    QCOMPARE(DownloadName::Unique(dir.path(), QStringLiteral("%2%1.txt")), QStringLiteral("%2%1 (1).txt"));
}

// BuildDownload reads {"list":[...]} whose entries carry "n" for the name, "pc" for the pick and
// optionally "is_dir". One bad entry refuses the whole list.
void TestDocRequests::taskList_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("built");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("firstName");
    const QJsonArray two{QJsonObject{{"n", "报告 1.pdf"}, {"pc", "pkA1"}, {"is_dir", false}},
                         QJsonObject{{"n", "文件夹"}, {"pc", "pkB2"}, {"is_dir", true}}};
    const QString list = TaskList(two);
    QTest::newRow("plain characters") << list << true << 2 << "报告 1.pdf";
    // The percent-encoded form encodes both the UTF-8 bytes and the JSON punctuation; it builds
    // the same record as the plain text.
    QTest::newRow("percent-encoded utf-8") << QString::fromLatin1(QUrl::toPercentEncoding(list)) << true << 2
                                           << "报告 1.pdf";
    QTest::newRow("empty list") << TaskList({}) << true << 0 << "";
    QJsonArray many;
    // 116 entries test the count against the stored list: count reports every entry, while the
    // list holds at most kMaxDownloadEntries.
    for (int i = 0; i < 116; ++i)
        many.append(QJsonObject{{"n", QStringLiteral("f%1").arg(i)}, {"pc", QStringLiteral("pk%1").arg(i)}});
    QTest::newRow("116 entries") << TaskList(many) << true << 116 << "f0";
    QTest::newRow("not json") << "list=1" << false << 0 << "";
    QTest::newRow("no list") << "{\"n\":\"a\"}" << false << 0 << "";
    QTest::newRow("entry without pick") << TaskList({QJsonObject{{"n", "a"}}}) << false << 0 << "";
    // "../x" is not a plain pick code, so the list is refused as when "pc" is missing.
    QTest::newRow("pick with a path") << TaskList({QJsonObject{{"n", "a"}, {"pc", "../x"}}}) << false << 0 << "";
    QTest::newRow("entry without name") << TaskList({QJsonObject{{"pc", "pk1"}}}) << false << 0 << "";
}

// why is empty exactly when the build succeeds. Unlike URL downloads, an entry's name is stored as
// "n" unchanged, with no size appended.
void TestDocRequests::taskList() {
    QFETCH(QString, text);
    QFETCH(bool, built);
    QFETCH(int, count);
    QFETCH(QString, firstName);
    MainRecord record;
    QString why;
    QCOMPARE(JsInterface::BuildDownload(text, record, &why), built);
    QCOMPARE(why.isEmpty(), built);
    if (!built)
        return;
    QCOMPARE(record.operate, int(OPERATE_DOWNLOAD));
    QCOMPARE(record.count, count);
    QCOMPARE(record.list.size(), qMin(count, kMaxDownloadEntries));
    if (count > 0)
        QCOMPARE(record.list.at(0).name, firstName);
}

// BuildUpload accepts JSON text, plain or percent-encoded, and stores the decoded text in ids
// exactly.
void TestDocRequests::uploadParameter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("built");
    QTest::addColumn<QString>("ids");
    const QString param = QStringLiteral("{\"cid\":\"5\",\"name\":\"上传 目录\"}");
    QTest::newRow("json") << param << true << param;
    QTest::newRow("percent-encoded utf-8") << QString::fromLatin1(QUrl::toPercentEncoding(param)) << true << param;
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("not json") << "cid=5" << false << "";
    // "%00" decodes to a NUL, which is refused even inside a JSON string, so decoding comes before
    // that check.
    QTest::newRow("nul") << "{\"a\":\"%00\"}" << false << "";
    // 2100 characters in quotes form valid JSON of 2102 characters; it is refused only for its
    // length.
    QTest::newRow("too long") << "\"" + QString(2100, QLatin1Char('x')) + "\"" << false << "";
}

// An upload record carries its parameter in ids and a count of 0.
void TestDocRequests::uploadParameter() {
    QFETCH(QString, text);
    QFETCH(bool, built);
    QFETCH(QString, ids);
    MainRecord record;
    QCOMPARE(JsInterface::BuildUpload(text, record), built);
    if (!built)
        return;
    QCOMPARE(record.operate, int(OPERATE_UPLOAD));
    QCOMPARE(record.ids, ids);
    QCOMPARE(record.count, 0);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI needed. The .moc include
// is required because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDocRequests)
#include "tst_docrequests.moc"
