// What pages ask of the document viewer, with the real web engine, the
// stand-in service's pages (on 127.0.0.1, the service's web host; on
// 127.0.0.2, another site; "localhost" stands for the second web domain)
// and the stand-in host printing each record the viewer sends: the page
// objects and the web channel (download lists, uploads), the "download"
// cookie, downloads by address and of page-made data, pop-ups and play
// pages, the frame filter, the report page's list data, and records sent
// while the host is away.
#include "bridgescript.h"
#include "common.h"
#include "docfixture.h"
#include "downloadrecord.h"
#include "mainrecord.h"
#include "mymainwindow.h"
#include "mywebengineview.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QWebEngineDownloadItem>
#include <QWebEngineScriptCollection>

namespace {

const QString kAdded = QStringLiteral("已经添加到下载列表");

// A task list as the page hands it over: JSON, percent-encoded (UTF-8).
QString Encoded(const QString& json) {
    return QString::fromLatin1(QUrl::toPercentEncoding(json));
}

QString Tasks(const QStringList& picks, const QString& prefix = QStringLiteral("文件 ")) {
    QJsonArray list;
    for (const QString& pick : picks)
        list.append(QJsonObject{{"n", prefix + pick}, {"pc", pick}, {"is_dir", false}});
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"list", list}}).toJson(QJsonDocument::Compact));
}

// A JavaScript string literal of `text`.
QString Js(const QString& text) {
    const QByteArray a = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

// Pop-up windows that were ever shown.
class ShownPopups : public QObject {
public:
    ShownPopups() { qApp->installEventFilter(this); }
    ~ShownPopups() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<MyMainWindow*>(watched))
            ++count;
        return false;
    }
};

}   // namespace

class TestDocBridge : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void heldRequestDeliveredOnConnect();
    void droppedRequestShowsFailureTip();
    void pageObjects();
    void downloadList();
    void downloadListLimits();
    void otherHostGetsNothing();
    void downloadCookie();
    void upload();
    void foreignSubFrameGetsNothing();
    void attachmentLink();
    void blobDownload();
    void blobDownloadCancelled();
    void popupPlayPage();
    void popupDownloadClosesHidden();
    void popupShownAfterSecond();
    void framesBlocked();
    void reportPageListData();

private:
    QString Service(const QString& path) const { return m_f.Page(path); }
    QString Other(const QString& path) const { return m_f.Base2() + path; }
    QString Run(const QString& js) { return WebTestKit::RunJs(m_f.View(), js); }
    // A service page to call the page objects from.
    bool OnServicePage(const QString& cookie = QStringLiteral("UID=1001_A1"));
    // Hands a known list over and expects it to be the next record: so
    // nothing was sent in between.
    void Control(const QString& pick);
    int Logged(const QString& path);
    int LoggedOn(const QString& path, const QString& host);

    DocFixture m_f;
};

void TestDocBridge::initTestCase() {
    if (!WebTestKit::HaveDisplay())
        QSKIP("no X server: DISPLAY is not set (test.sh starts Xvfb)");
    QFile client(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QVERIFY(client.open(QIODevice::ReadOnly));
    QString error;
    QVERIFY2(m_f.Start({}, {QStringLiteral("web_domain=127.0.0.1"), QStringLiteral("web_domain2=localhost")}, error,
                       {{QStringLiteral("qwebchannel.js"), client.readAll()}}),
             qPrintable(error));
    QVERIFY(!m_f.Base2().isEmpty());
    QVERIFY(m_f.Service().Script(QJsonObject{
        {"path", "/files/report.bin"},
        {"body", "0123456789"},
        {"content_type", "application/octet-stream"},
        {"headers", QJsonObject{{"Content-Disposition", "attachment; filename=\"report.bin\""}}}}));
    QVERIFY(m_f.Service().Script(QJsonObject{{"path", "/set-other"},
                                             {"body", "<html><head><title>other</title></head></html>"},
                                             {"content_type", "text/html"},
                                             {"headers", QJsonObject{{"Set-Cookie", "OTHER=o; Path=/"}}}}));
    // The first window waits for the host (the first test connects it).
    QVERIFY(m_f.EnsureWindow(false));
}

void TestDocBridge::init() {
    if (!m_f.Window())
        QVERIFY(m_f.EnsureWindow());
    QVERIFY(m_f.Service().ClearRequests());
}

void TestDocBridge::cleanup() {
    if (QTest::currentTestFailed())
        m_f.DropWindow();
}

bool TestDocBridge::OnServicePage(const QString& cookie) {
    return m_f.ShowPage(Service(QStringLiteral("/web/blank.html")), cookie);
}

void TestDocBridge::Control(const QString& pick) {
    QVERIFY(OnServicePage());
    Run(QStringLiteral("browserInterface.CreateDownloadTask(%1)").arg(Js(Encoded(Tasks({pick})))));
    const auto sent = m_f.NextSent();
    QCOMPARE(sent.value(QStringLiteral("operate")), QStringLiteral("1"));
    QCOMPARE(m_f.LastEntries().value(0).value(1), pick);
}

int TestDocBridge::Logged(const QString& path) {
    return m_f.Service().Requests(path).size();
}

int TestDocBridge::LoggedOn(const QString& path, const QString& host) {
    int n = 0;
    for (const QJsonValue& v : m_f.Service().Requests(path))
        n += v.toObject().value(QStringLiteral("local")).toString().startsWith(host + QLatin1Char(':'));
    return n;
}

void TestDocBridge::heldRequestDeliveredOnConnect() {
    QSignalSpy tips(m_f.Window(), SIGNAL(tipShown(QString, int)));
    m_f.Window()->NotifyPlay(QStringLiteral("pkHeld1"));
    QTest::qWait(300);
    QVERIFY(m_f.NothingMoreSent());
    QVERIFY(m_f.Connect());
    const auto sent = m_f.NextSent();
    QCOMPARE(sent.value(QStringLiteral("operate")), QStringLiteral("9"));
    QCOMPARE(sent.value(QStringLiteral("ids")), QStringLiteral("pkHeld1"));
    QCOMPARE(sent.value(QStringLiteral("appId")), QStringLiteral("a4687fd054bdcea36ebe39f89eeae06bb78964ad"));
    QCOMPARE(tips.size(), 0);
    // The request to raise the host's window.
    m_f.Window()->ActivateMainApp();
    const auto activate = m_f.NextSent();
    QCOMPARE(activate.value(QStringLiteral("operate")), QStringLiteral("3"));
    QCOMPARE(activate.value(QStringLiteral("parent")), QStringLiteral("0"));
}

void TestDocBridge::droppedRequestShowsFailureTip() {
    m_f.Host().Write(QStringLiteral("disconnect"));
    QVERIFY(!m_f.Host().WaitResult(QStringLiteral("CLOSED")).isEmpty());
    QSignalSpy tips(m_f.Window(), SIGNAL(tipShown(QString, int)));
    m_f.Window()->NotifyPlay(QStringLiteral("pkLost1"));
    MainRecord list;
    list.operate = OPERATE_DOWNLOAD;
    list.count = 1;
    list.list = {DownloadEntry{QStringLiteral("lost.docx"), QStringLiteral("pkLost2"), false}};
    m_f.Window()->NotifyDownloadList(list);
    // The download's tip at once; held while the host is away, then each
    // record given up with a red tip that says what was not done.
    QCOMPARE(tips.size(), 1);
    QCOMPARE(tips.first().at(0).toString(), kAdded);
    QTRY_COMPARE_WITH_TIMEOUT(tips.size(), 3, 30000);
    QSet<QString> failures;
    for (int i = 1; i < 3; ++i) {
        QCOMPARE(tips.at(i).at(1).toInt(), 2);
        failures << tips.at(i).at(0).toString();
    }
    QCOMPARE(failures, (QSet<QString>{QStringLiteral("未能连接kestu，请稍后重试"),
                                      QStringLiteral("未能连接kestu，下载任务未添加")}));
    QVERIFY(m_f.Connect());
    Control(QStringLiteral("pkAfterDrop"));
}

void TestDocBridge::pageObjects() {
    QVERIFY(OnServicePage());
    QCOMPARE(Run(QStringLiteral("uploadInterface.getVersion()")), QStringLiteral("25.6.0.1"));
    QCOMPARE(Run(QStringLiteral("browserInterface.GetBrowserVersion()")), QStringLiteral("25.6.0.1"));
    QCOMPARE(Run(QStringLiteral("typeof downloadInterface.AddRegisterCallBack")), QStringLiteral("function"));
    QCOMPARE(Run(QStringLiteral("String(browserInterface.ChromeGetIncognitoState('other'))")), QStringLiteral("0"));
    QCOMPARE(Run(QStringLiteral("var n = 0; window.UPDATEkestu_STATE = function () { ++n; };"
                                "browserInterface.ChromeGetIncognitoState('UPDATEkestu_STATE'); String(n)")),
             QStringLiteral("1"));
    // The script once more in the same document: the same objects, one set.
    QWebEngineScriptCollection* scripts = m_f.View()->page()->profile()->scripts();
    QCOMPARE(scripts->findScripts(BridgeScriptName()).size(), 1);
    Run(QStringLiteral("window.before = browserInterface; browserInterface.extra = 1;"));
    Run(scripts->findScript(BridgeScriptName()).sourceCode());
    QCOMPARE(Run(QStringLiteral("String(window.before === browserInterface && browserInterface.extra === 1 &&"
                                " typeof browserInterface.CreateDownloadTask === 'function')")),
             QStringLiteral("true"));
    // A page of another site gets no page objects.
    QVERIFY(m_f.ShowPage(Other(QStringLiteral("/web/blank.html"))));
    QCOMPARE(Run(QStringLiteral("typeof browserInterface + typeof uploadInterface")),
             QStringLiteral("undefinedundefined"));
    QCOMPARE(scripts->findScripts(BridgeScriptName()).size(), 1);
}

void TestDocBridge::downloadList() {
    QVERIFY(OnServicePage());
    QSignalSpy tips(m_f.Window(), SIGNAL(tipShown(QString, int)));
    const QString tasks = Tasks({QStringLiteral("pkA1"), QStringLiteral("pkB2")});
    QCOMPARE(Run(QStringLiteral("String(browserInterface.CreateDownloadTask(%1))").arg(Js(Encoded(tasks)))),
             QStringLiteral("true"));
    auto sent = m_f.NextSent();
    QCOMPARE(sent.value(QStringLiteral("operate")), QStringLiteral("1"));
    QCOMPARE(sent.value(QStringLiteral("count")), QStringLiteral("2"));
    QCOMPARE(m_f.LastEntries(), (QList<QStringList>{{QStringLiteral("文件 pkA1"), QStringLiteral("pkA1"), "0"},
                                                    {QStringLiteral("文件 pkB2"), QStringLiteral("pkB2"), "0"}}));
    QTRY_COMPARE(tips.size(), 1);
    QCOMPARE(tips.first().at(0).toString(), kAdded);
    QCOMPARE(tips.first().at(1).toInt(), 0);
    // Plain characters arrive as they are (read as UTF-8).
    Run(QStringLiteral("browserInterface.CreateDownloadTask(%1)").arg(Js(Tasks({QStringLiteral("pkC3")}, "报告 "))));
    m_f.NextSent();
    QCOMPARE(m_f.LastEntries().value(0).value(0), QStringLiteral("报告 pkC3"));
}

void TestDocBridge::downloadListLimits() {
    QVERIFY(OnServicePage());
    QSignalSpy tips(m_f.Window(), SIGNAL(tipShown(QString, int)));
    QStringList picks;
    for (int i = 0; i < 116; ++i)
        picks << QStringLiteral("pk%1").arg(i);
    Run(QStringLiteral("browserInterface.CreateDownloadTask(%1)").arg(Js(Encoded(Tasks({})))));
    Run(QStringLiteral("browserInterface.CreateDownloadTask(%1)").arg(Js(Encoded(Tasks(picks)))));
    QTRY_COMPARE(tips.size(), 1);
    QCOMPARE(tips.first().at(0).toString(), QStringLiteral("一次添加任务不能超过115个"));
    QCOMPARE(tips.first().at(1).toInt(), 1);
    picks.removeLast();
    Run(QStringLiteral("browserInterface.CreateDownloadTask(%1)").arg(Js(Encoded(Tasks(picks)))));
    const auto sent = m_f.NextSent();   // none of the two before
    QCOMPARE(sent.value(QStringLiteral("count")), QStringLiteral("115"));
    QCOMPARE(m_f.LastEntries().size(), 115);
    QCOMPARE(m_f.LastEntries().last().value(1), QStringLiteral("pk114"));
}

void TestDocBridge::otherHostGetsNothing() {
    // A page of another site that brings its own channel client and calls
    // the program's object directly.
    QVERIFY(m_f.ShowPage(Other(QStringLiteral("/web/foreign-channel.html"))));
    QTRY_COMPARE_WITH_TIMEOUT(Logged(QStringLiteral("/echo/foreign-called")), 1, 20000);
    QCOMPARE(Logged(QStringLiteral("/echo/foreign-objects-undefined")), 1);
    QTest::qWait(1000);
    Control(QStringLiteral("pkAfterForeign"));
}

void TestDocBridge::downloadCookie() {
    QVERIFY(OnServicePage());
    const QString first = Encoded(Tasks({QStringLiteral("pkCookie1")}));
    const QString second = Encoded(Tasks({QStringLiteral("pkCookie2")}));
    // Without a channel the task list goes by the "download" cookie: twice
    // the same list within 3 s is one request.
    Run(QStringLiteral("window.qt = undefined; browserInterface.CreateDownloadTask(%1);"
                       "browserInterface.CreateDownloadTask(%1);")
            .arg(Js(first)));
    m_f.NextSent();
    QCOMPARE(m_f.LastEntries().value(0).value(1), QStringLiteral("pkCookie1"));
    // Another list goes at once; the same one again after 3 s goes again.
    Run(QStringLiteral("browserInterface.CreateDownloadTask(%1)").arg(Js(second)));
    m_f.NextSent();
    QCOMPARE(m_f.LastEntries().value(0).value(1), QStringLiteral("pkCookie2"));
    QTest::qWait(4200);
    Run(QStringLiteral("browserInterface.CreateDownloadTask(%1)").arg(Js(second)));
    m_f.NextSent();
    QCOMPARE(m_f.LastEntries().value(0).value(1), QStringLiteral("pkCookie2"));
    // The same cookie set by another site counts for nothing.
    QVERIFY(m_f.ShowPage(Other(QStringLiteral("/web/blank.html"))));
    Run(QStringLiteral("document.cookie = 'download=' + %1;").arg(Js(Encoded(Tasks({QStringLiteral("pkOther1")})))));
    QCOMPARE(Run(QStringLiteral("String(document.cookie.indexOf('download=') >= 0)")), QStringLiteral("true"));
    QTest::qWait(1000);
    Control(QStringLiteral("pkAfterCookie"));
}

void TestDocBridge::upload() {
    QVERIFY(OnServicePage());
    const QString param = QStringLiteral("{\"cid\":\"5\",\"name\":\"上传 目录\"}");
    QCOMPARE(Run(QStringLiteral("String(uploadInterface.uploadBySelecting(%1, 'menu'))").arg(Js(Encoded(param)))),
             QStringLiteral("true"));
    const auto sent = m_f.NextSent();
    QCOMPARE(sent.value(QStringLiteral("operate")), QStringLiteral("10"));
    QCOMPARE(sent.value(QStringLiteral("ids")), param);
    QCOMPARE(sent.value(QStringLiteral("count")), QStringLiteral("0"));
    // A parameter that is no JSON is refused.
    Run(QStringLiteral("uploadInterface.uploadBySelecting('cid=5', 'menu')"));
    QTest::qWait(1000);
    Control(QStringLiteral("pkAfterUpload"));
}

void TestDocBridge::foreignSubFrameGetsNothing() {
    QVERIFY(m_f.ShowPage(Service(QStringLiteral("/web/with-foreign-frame.html"))));
    const QString other = QUrl(m_f.Base2()).host();
    QTRY_COMPARE_WITH_TIMEOUT(LoggedOn(QStringLiteral("/echo/frame-parent-refused"), other), 1, 20000);
    QCOMPARE(LoggedOn(QStringLiteral("/echo/frame-qt-undefined"), other), 1);
    QCOMPARE(LoggedOn(QStringLiteral("/echo/frame-objects-undefined"), other), 1);
    QTest::qWait(1000);
    Control(QStringLiteral("pkAfterFrame"));
}

void TestDocBridge::attachmentLink() {
    // A cookie of another site, the login and a page cookie of the service.
    QVERIFY(m_f.ShowPage(Other(QStringLiteral("/set-other"))));
    QVERIFY(OnServicePage(QStringLiteral("UID=1001_A1; CID=c=1")));
    Run(QStringLiteral("document.cookie = 'PAGE=p; path=/';"));
    const QString url = Service(QStringLiteral("/files/report.bin"));
    Run(QStringLiteral("location.href = %1;").arg(Js(url)));
    const auto sent = m_f.NextSent();
    QCOMPARE(sent.value(QStringLiteral("operate")), QStringLiteral("11"));
    QCOMPARE(sent.value(QStringLiteral("count")), QStringLiteral("1"));
    QCOMPARE(sent.value(QStringLiteral("ids")), url + QStringLiteral("!@@@!CID=c=1;PAGE=p;UID=1001_A1;"));
    const QStringList entry = m_f.LastEntries().value(0);
    QVERIFY2(entry.value(0).startsWith(QLatin1String("report.bin!@@@!")), qPrintable(entry.value(0)));
    const qint64 size = entry.value(0).section(QStringLiteral("!@@@!"), 1).toLongLong();
    QVERIFY(size == 10 || size == -1);
    QCOMPARE(entry.value(1), GetFileUid(url, QStringLiteral("report.bin"), size));
    QCOMPARE(entry.value(1).size(), 32);
    QCOMPARE(entry.value(2), QStringLiteral("0"));
    // The engine itself saved nothing.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("report.bin"))));
    // From another site: the address alone, no cookie.
    QVERIFY(m_f.ShowPage(Other(QStringLiteral("/web/blank.html"))));
    const QString otherUrl = Other(QStringLiteral("/files/report.bin"));
    Run(QStringLiteral("location.href = %1;").arg(Js(otherUrl)));
    QCOMPARE(m_f.NextSent().value(QStringLiteral("ids")), otherUrl + QStringLiteral("!@@@!"));
}

void TestDocBridge::blobDownload() {
    QVERIFY(OnServicePage());
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    Run(QStringLiteral("var a = document.createElement('a');"
                       "a.href = URL.createObjectURL(new Blob(['made by the page'], {type: 'text/plain'}));"
                       "a.download = '../../made here.txt'; document.body.appendChild(a); a.click();"));
    // Reported once the file is there, in the download folder, safely named.
    const auto sent = m_f.NextSent();
    const QString saved = QDir(folder).filePath(QStringLiteral("made here.txt"));
    QFile file(saved);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(saved));
    QCOMPARE(file.readAll(), QByteArray("made by the page"));
    QCOMPARE(sent.value(QStringLiteral("operate")), QStringLiteral("11"));
    QVERIFY(sent.value(QStringLiteral("ids")).startsWith(QStringLiteral("blob:") + m_f.Base() + QLatin1Char('/')));
    // With the service's cookies only (not the other site's).
    const QString cookies = sent.value(QStringLiteral("ids")).section(QStringLiteral("!@@@!"), 1);
    QVERIFY2(cookies.contains(QLatin1String("UID=1001_A1;")) && !cookies.contains(QLatin1String("OTHER")),
             qPrintable(cookies));
    QCOMPARE(m_f.LastEntries().value(0).value(0), QStringLiteral("made here.txt!@@@!16"));
}

void TestDocBridge::blobDownloadCancelled() {
    QVERIFY(OnServicePage());
    QSignalSpy tips(m_f.Window(), SIGNAL(tipShown(QString, int)));
    // The download is cancelled right after the viewer accepted it.
    auto connection = QObject::connect(m_f.View()->page()->profile(), &QWebEngineProfile::downloadRequested,
                                       [](QWebEngineDownloadItem* item) { item->cancel(); });
    Run(QStringLiteral("var a = document.createElement('a');"
                       "a.href = URL.createObjectURL(new Blob(['never'], {type: 'text/plain'}));"
                       "a.download = 'cancelled.txt'; document.body.appendChild(a); a.click();"));
    QTRY_COMPARE_WITH_TIMEOUT(tips.size(), 1, 20000);
    QObject::disconnect(connection);
    QCOMPARE(tips.first().at(0).toString(), QStringLiteral("下载失败"));
    QCOMPARE(tips.first().at(1).toInt(), 2);
    QTest::qWait(1000);
    Control(QStringLiteral("pkAfterCancel"));
}

void TestDocBridge::popupPlayPage() {
    QVERIFY(OnServicePage());
    ShownPopups shown;
    Run(QStringLiteral("window.open(%1);").arg(Js(Service(QStringLiteral("/?ct=play&pickcode=pkPlay9")))));
    const auto sent = m_f.NextSent();
    QCOMPARE(sent.value(QStringLiteral("operate")), QStringLiteral("9"));
    QCOMPARE(sent.value(QStringLiteral("ids")), QStringLiteral("pkPlay9"));
    // A play page whose pick code is no plain code asks for nothing.
    Run(QStringLiteral("window.open(%1);").arg(Js(Service(QStringLiteral("/?ct=play&pickcode=pk%26ids%3Dx")))));
    QTRY_COMPARE_WITH_TIMEOUT(m_f.Window()->findChildren<MyMainWindow*>().size(), 0, 10000);
    QTest::qWait(1500);
    QCOMPARE(shown.count, 0);
    // The play page itself was never fetched.
    QCOMPARE(Logged(QStringLiteral("/")), 0);
    Control(QStringLiteral("pkAfterPlay"));
}

void TestDocBridge::popupDownloadClosesHidden() {
    QVERIFY(OnServicePage());
    ShownPopups shown;
    const QString url = Service(QStringLiteral("/files/report.bin"));
    Run(QStringLiteral("window.open(%1);").arg(Js(url)));
    QCOMPARE(m_f.NextSent().value(QStringLiteral("operate")), QStringLiteral("11"));
    QTRY_COMPARE_WITH_TIMEOUT(m_f.Window()->findChildren<MyMainWindow*>().size(), 0, 10000);
    QTest::qWait(1500);
    QCOMPARE(shown.count, 0);
}

void TestDocBridge::popupShownAfterSecond() {
    QVERIFY(OnServicePage());
    ShownPopups shown;
    Run(QStringLiteral("window.open(%1);").arg(Js(Service(QStringLiteral("/web/blank.html?popup=1")))));
    QTRY_COMPARE_WITH_TIMEOUT(shown.count, 1, 20000);
    const QList<MyMainWindow*> popups = m_f.Window()->findChildren<MyMainWindow*>();
    QCOMPARE(popups.size(), 1);
    MyMainWindow* popup = popups.first();
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->windowTitle(), QStringLiteral("kestu电脑版"));
    QCOMPARE(popup->size(), QSize(1400, 600));
    // Its page has the page objects and its own channel to the program.
    QTRY_COMPARE_WITH_TIMEOUT(WebTestKit::RunJs(popup->WebView(), QStringLiteral("document.title")),
                              QStringLiteral("blank"), 20000);
    WebTestKit::RunJs(popup->WebView(), QStringLiteral("browserInterface.CreateDownloadTask(%1)")
                                            .arg(Js(Encoded(Tasks({QStringLiteral("pkPopup1")})))));
    m_f.NextSent();
    QCOMPARE(m_f.LastEntries().value(0).value(1), QStringLiteral("pkPopup1"));
    popup->close();
    QTRY_COMPARE(m_f.Window()->findChildren<MyMainWindow*>().size(), 0);
}

void TestDocBridge::framesBlocked() {
    QVERIFY(m_f.ShowPage(Service(QStringLiteral("/web/blocked-frames.html"))));
    QTRY_COMPARE_WITH_TIMEOUT(Logged(QStringLiteral("/echo/own-frame")), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(Logged(QStringLiteral("/echo/second-domain-image.png")), 1, 20000);
    QTest::qWait(1000);
    QCOMPARE(Logged(QStringLiteral("/echo/second-domain-frame")), 0);
    QCOMPARE(Logged(QStringLiteral("/")), 0);
}

void TestDocBridge::reportPageListData() {
    const QString data = QStringLiteral("{\"list\":[{\"n\":\"a\\\"b\\\\\",\"x\":\"</script><script>alert(1)</script>\"}]}"
                                        "\\\");document.title='ran';//\n第二行");
    const QString report = Service(QStringLiteral("/web/report.html?ct=public_report&ac=report_H5&channel=shareFile"));
    const auto calls = [this] { return Run(QStringLiteral("String(window.listCalls.length)")); };
    QVERIFY(m_f.ShowPage(report, QStringLiteral("UID=1001_A1%$#@!%$#@!") + data));
    QTRY_COMPARE(calls(), QStringLiteral("1"));
    QCOMPARE(Run(QStringLiteral("window.listCalls[0]")), data);
    QTest::qWait(500);
    QCOMPARE(calls(), QStringLiteral("1"));
    QVERIFY(m_f.View()->title() != QLatin1String("ran"));
    // Once more for each load.
    auto finished = m_f.Loads();
    m_f.Window()->onMenuCommand(2);
    QVERIFY(m_f.WaitLoaded(*finished, QUrl(report)));
    QTRY_COMPARE(calls(), QStringLiteral("1"));
    QCOMPARE(Run(QStringLiteral("window.listCalls[0]")), data);
    // Not for another page of the service, nor the report page of another
    // site, nor without list data.
    for (const QString& page : {Service(QStringLiteral("/web/report.html?ct=public_report")),
                                Other(QStringLiteral("/web/report.html?ct=public_report&ac=report_H5&channel=shareFile"))}) {
        QVERIFY(m_f.ShowPage(page, QStringLiteral("UID=1001_A1%$#@!%$#@!") + data));
        QTest::qWait(500);
        QCOMPARE(calls(), QStringLiteral("0"));
    }
    QVERIFY(m_f.ShowPage(report, QStringLiteral("UID=1001_A1")));
    QTest::qWait(500);
    QCOMPARE(calls(), QStringLiteral("0"));
}

KESTU_WEB_TEST_MAIN(TestDocBridge)
#include "tst_docbridge.moc"
