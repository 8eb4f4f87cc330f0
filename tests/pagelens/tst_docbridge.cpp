// What pages ask of the document viewer, with the real web engine, the
// stand-in service's pages and the stand-in host printing each record the
// viewer sends (BridgeFixture): the page objects and the web channel
// (download lists, uploads) in pages and frames of the service's origins
// and not elsewhere, the "download" cookie (also the way of a download
// asked for while the page is leaving for another origin), pop-ups and
// play pages, the frame filter, the report page's list data, and records
// sent while the host is away. Downloads are tst_docdownloads.
#include "bridgefixture.h"
#include "bridgescript.h"
#include "common.h"
#include "docwebpage.h"
#include "log.h"
#include "mainrecord.h"
#include "mymainwindow.h"
#include "mywebengineview.h"
#include "stderrcapture.h"

#include <QWebEngineScriptCollection>

using namespace BridgeKit;

namespace {

const QString kAdded = QStringLiteral("已经添加到下载列表");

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
    void downloadWhileLeaving();
    void upload();
    void foreignSubFrameGetsNothing();
    void serviceSubFrame();
    void otherPortOfServiceHost();
    void popupPlayPage();
    void popupDownloadClosesHidden();
    void popupShownAfterSecond();
    void framesBlocked();
    void reportPageListData();

private:
    BridgeFixture m_f;
};

void TestDocBridge::initTestCase() {
    if (!WebTestKit::HaveDisplay())
        QSKIP("no X server: DISPLAY is not set (test.sh starts Xvfb)");
    QString error;
    QVERIFY2(m_f.StartBridge(error), qPrintable(error));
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
    m_f.Control(QStringLiteral("pkAfterDrop"));
}

void TestDocBridge::pageObjects() {
    QVERIFY(m_f.OnServicePage());
    QCOMPARE(m_f.Run(QStringLiteral("uploadInterface.getVersion()")), QStringLiteral("25.6.0.1"));
    QCOMPARE(m_f.Run(QStringLiteral("browserInterface.GetBrowserVersion()")), QStringLiteral("25.6.0.1"));
    QCOMPARE(m_f.Run(QStringLiteral("typeof downloadInterface.AddRegisterCallBack")), QStringLiteral("function"));
    QCOMPARE(m_f.Run(QStringLiteral("String(browserInterface.ChromeGetIncognitoState('other'))")), QStringLiteral("0"));
    QCOMPARE(m_f.Run(QStringLiteral("var n = 0; window.UPDATEkestu_STATE = function () { ++n; };"
                                "browserInterface.ChromeGetIncognitoState('UPDATEkestu_STATE'); String(n)")),
             QStringLiteral("1"));
    // The script once more in the same document: the same objects, one set.
    QWebEngineScriptCollection* scripts = m_f.View()->page()->profile()->scripts();
    QCOMPARE(scripts->findScripts(BridgeScriptName()).size(), 1);
    m_f.Run(QStringLiteral("window.before = browserInterface; browserInterface.extra = 1;"));
    m_f.Run(scripts->findScript(BridgeScriptName()).sourceCode());
    QCOMPARE(m_f.Run(QStringLiteral("String(window.before === browserInterface && browserInterface.extra === 1 &&"
                                " typeof browserInterface.CreateDownloadTask === 'function')")),
             QStringLiteral("true"));
    // A page of another site gets no page objects.
    QVERIFY(m_f.ShowPage(m_f.Other(QStringLiteral("/web/blank.html"))));
    QCOMPARE(m_f.Run(QStringLiteral("typeof browserInterface + typeof uploadInterface")),
             QStringLiteral("undefinedundefined"));
    QCOMPARE(scripts->findScripts(BridgeScriptName()).size(), 1);
}

void TestDocBridge::downloadList() {
    QVERIFY(m_f.OnServicePage());
    QSignalSpy tips(m_f.Window(), SIGNAL(tipShown(QString, int)));
    const QString tasks = Tasks({QStringLiteral("pkA1"), QStringLiteral("pkB2")});
    QCOMPARE(m_f.Run(QStringLiteral("String(browserInterface.CreateDownloadTask(%1))").arg(Js(Encoded(tasks)))),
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
    m_f.Run(QStringLiteral("browserInterface.CreateDownloadTask(%1)").arg(Js(Tasks({QStringLiteral("pkC3")}, "报告 "))));
    m_f.NextSent();
    QCOMPARE(m_f.LastEntries().value(0).value(0), QStringLiteral("报告 pkC3"));
}

void TestDocBridge::downloadListLimits() {
    QVERIFY(m_f.OnServicePage());
    QSignalSpy tips(m_f.Window(), SIGNAL(tipShown(QString, int)));
    QStringList picks;
    for (int i = 0; i < 116; ++i)
        picks << QStringLiteral("pk%1").arg(i);
    m_f.Run(QStringLiteral("browserInterface.CreateDownloadTask(%1)").arg(Js(Encoded(Tasks({})))));
    m_f.Run(QStringLiteral("browserInterface.CreateDownloadTask(%1)").arg(Js(Encoded(Tasks(picks)))));
    QTRY_COMPARE(tips.size(), 1);
    QCOMPARE(tips.first().at(0).toString(), QStringLiteral("一次添加任务不能超过115个"));
    QCOMPARE(tips.first().at(1).toInt(), 1);
    picks.removeLast();
    m_f.Run(QStringLiteral("browserInterface.CreateDownloadTask(%1)").arg(Js(Encoded(Tasks(picks)))));
    const auto sent = m_f.NextSent();   // none of the two before
    QCOMPARE(sent.value(QStringLiteral("count")), QStringLiteral("115"));
    QCOMPARE(m_f.LastEntries().size(), 115);
    QCOMPARE(m_f.LastEntries().last().value(1), QStringLiteral("pk114"));
}

void TestDocBridge::otherHostGetsNothing() {
    // A page of another site that brings its own channel client to call the
    // program's object directly finds no channel, nor page objects.
    QVERIFY(m_f.ShowPage(m_f.Other(QStringLiteral("/web/foreign-channel.html"))));
    QTRY_COMPARE_WITH_TIMEOUT(m_f.Logged(QStringLiteral("/echo/foreign-qt-undefined")), 1, 20000);
    QCOMPARE(m_f.Logged(QStringLiteral("/echo/foreign-objects-undefined")), 1);
    QTest::qWait(1000);
    QCOMPARE(m_f.Logged(QStringLiteral("/echo/foreign-called")), 0);
    m_f.Control(QStringLiteral("pkAfterForeign"));
}

void TestDocBridge::downloadCookie() {
    QVERIFY(m_f.OnServicePage());
    const QString first = Encoded(Tasks({QStringLiteral("pkCookie1")}));
    const QString second = Encoded(Tasks({QStringLiteral("pkCookie2")}));
    // Without a channel the task list goes by the "download" cookie: twice
    // the same list within 3 s is one request.
    m_f.Run(QStringLiteral("window.qt = undefined; browserInterface.CreateDownloadTask(%1);"
                       "browserInterface.CreateDownloadTask(%1);")
            .arg(Js(first)));
    m_f.NextSent();
    QCOMPARE(m_f.LastEntries().value(0).value(1), QStringLiteral("pkCookie1"));
    // Another list goes at once; the same one again after 3 s goes again.
    m_f.Run(QStringLiteral("browserInterface.CreateDownloadTask(%1)").arg(Js(second)));
    m_f.NextSent();
    QCOMPARE(m_f.LastEntries().value(0).value(1), QStringLiteral("pkCookie2"));
    QTest::qWait(4200);
    m_f.Run(QStringLiteral("browserInterface.CreateDownloadTask(%1)").arg(Js(second)));
    m_f.NextSent();
    QCOMPARE(m_f.LastEntries().value(0).value(1), QStringLiteral("pkCookie2"));
    // The same cookie set by another site counts for nothing.
    QVERIFY(m_f.ShowPage(m_f.Other(QStringLiteral("/web/blank.html"))));
    m_f.Run(QStringLiteral("document.cookie = 'download=' + %1;").arg(Js(Encoded(Tasks({QStringLiteral("pkOther1")})))));
    QCOMPARE(m_f.Run(QStringLiteral("String(document.cookie.indexOf('download=') >= 0)")), QStringLiteral("true"));
    QTest::qWait(1000);
    m_f.Control(QStringLiteral("pkAfterCookie"));
}

// A main-frame navigation of the service page to another origin takes the
// channel away at once, while the service page stays shown and usable until
// the next page answers (held back here): a download the page asks for in
// that time still reaches the host, by the "download" cookie.
void TestDocBridge::downloadWhileLeaving() {
    const QString slow = QStringLiteral("/web/slow-next.html");
    QVERIFY(m_f.Service().Script(QJsonObject{{"path", slow},
                                             {"delay_ms", 20000},
                                             {"content_type", "text/html"},
                                             {"body", "<html><head><title>next</title></head></html>"}}));
    QVERIFY(m_f.OnServicePage());
    const QUrl servicePage(m_f.Service(QStringLiteral("/web/blank.html")));
    DocWebPage* page = qobject_cast<MyWebEngineView*>(m_f.View())->Page();
    // The page has used its channel before.
    const QString ask = QStringLiteral("String(browserInterface.CreateDownloadTask(%1))");
    m_f.Run(ask.arg(Js(Encoded(Tasks({QStringLiteral("pkBeforeLeaving")})))));
    m_f.NextSent();
    QCOMPARE(m_f.LastEntries().value(0).value(1), QStringLiteral("pkBeforeLeaving"));

    m_f.Run(QStringLiteral("location.href = %1;").arg(Js(m_f.Other(slow))));
    QTRY_VERIFY_WITH_TIMEOUT(!page->HasChannel(), 10000);
    QCOMPARE(m_f.View()->url(), servicePage);
    QCOMPARE(m_f.Run(ask.arg(Js(Encoded(Tasks({QStringLiteral("pkLeaving")}))))), QStringLiteral("true"));
    const auto sent = m_f.NextSent(10000);
    QCOMPARE(sent.value(QStringLiteral("operate")), QStringLiteral("1"));
    QCOMPARE(m_f.LastEntries().value(0).value(1), QStringLiteral("pkLeaving"));
    QCOMPARE(m_f.View()->url(), servicePage);   // still leaving
    m_f.Control(QStringLiteral("pkAfterLeaving"));
}

void TestDocBridge::upload() {
    QVERIFY(m_f.OnServicePage());
    const QString param = QStringLiteral("{\"cid\":\"5\",\"name\":\"上传 目录\"}");
    QCOMPARE(m_f.Run(QStringLiteral("String(uploadInterface.uploadBySelecting(%1, 'menu'))").arg(Js(Encoded(param)))),
             QStringLiteral("true"));
    const auto sent = m_f.NextSent();
    QCOMPARE(sent.value(QStringLiteral("operate")), QStringLiteral("10"));
    QCOMPARE(sent.value(QStringLiteral("ids")), param);
    QCOMPARE(sent.value(QStringLiteral("count")), QStringLiteral("0"));
    // A parameter that is no JSON is refused.
    m_f.Run(QStringLiteral("uploadInterface.uploadBySelecting('cid=5', 'menu')"));
    QTest::qWait(1000);
    m_f.Control(QStringLiteral("pkAfterUpload"));
}

void TestDocBridge::foreignSubFrameGetsNothing() {
    QVERIFY(m_f.ShowPage(m_f.Service(QStringLiteral("/web/with-foreign-frame.html"))));
    const QString other = QUrl(m_f.Base2()).host();
    QTRY_COMPARE_WITH_TIMEOUT(m_f.LoggedOn(QStringLiteral("/echo/frame-parent-refused"), other), 1, 20000);
    QCOMPARE(m_f.LoggedOn(QStringLiteral("/echo/frame-qt-undefined"), other), 1);
    QCOMPARE(m_f.LoggedOn(QStringLiteral("/echo/frame-objects-undefined"), other), 1);
    QTest::qWait(1000);
    m_f.Control(QStringLiteral("pkAfterFrame"));
}

void TestDocBridge::serviceSubFrame() {
    // A frame of the service's own origin in a service page has the page
    // objects; its task list comes by the "download" cookie (a frame has
    // no channel).
    QVERIFY(m_f.ShowPage(m_f.Service(QStringLiteral("/web/with-service-frame.html"))));
    m_f.NextSent();
    QCOMPARE(m_f.LastEntries().value(0).value(1), QStringLiteral("pkSubFrame1"));
    QCOMPARE(m_f.Logged(QStringLiteral("/echo/sframe-pkSubFrame1-objects-object")), 1);
    QCOMPARE(m_f.Logged(QStringLiteral("/echo/sframe-pkSubFrame1-qt-undefined")), 1);
    // The same frame in a page of another site gets nothing.
    QVERIFY(m_f.ShowPage(m_f.Other(QStringLiteral("/web/foreign-with-service-frame.html"))));
    QTRY_COMPARE_WITH_TIMEOUT(m_f.Logged(QStringLiteral("/echo/sframe-pkInForeign1-objects-undefined")), 1, 20000);
    QTest::qWait(1000);
    m_f.Control(QStringLiteral("pkAfterSubFrame"));
}

void TestDocBridge::otherPortOfServiceHost() {
    // The service's host name on another port is another origin: no page
    // objects, no channel.
    StandinService& other = m_f.OtherPortService();
    QVERIFY(other.ClearRequests());
    QVERIFY(m_f.ShowPage(m_f.OtherPortBase() + QStringLiteral("/web/foreign-channel.html")));
    QTRY_COMPARE_WITH_TIMEOUT(other.Requests(QStringLiteral("/echo/foreign-qt-undefined")).size(), 1, 20000);
    QCOMPARE(other.Requests(QStringLiteral("/echo/foreign-objects-undefined")).size(), 1);
    QTest::qWait(1000);
    QCOMPARE(other.Requests(QStringLiteral("/echo/foreign-called")).size(), 0);
    m_f.Control(QStringLiteral("pkAfterOtherPort"));
}

void TestDocBridge::popupPlayPage() {
    QVERIFY(m_f.OnServicePage());
    ShownPopups shown;
    m_f.Run(QStringLiteral("window.open(%1);").arg(Js(m_f.Service(QStringLiteral("/?ct=play&pickcode=pkPlay9")))));
    const auto sent = m_f.NextSent();
    QCOMPARE(sent.value(QStringLiteral("operate")), QStringLiteral("9"));
    QCOMPARE(sent.value(QStringLiteral("ids")), QStringLiteral("pkPlay9"));
    // A play page whose pick code is no plain code asks for nothing.
    m_f.Run(QStringLiteral("window.open(%1);").arg(Js(m_f.Service(QStringLiteral("/?ct=play&pickcode=pk%26ids%3Dx")))));
    QTRY_COMPARE_WITH_TIMEOUT(m_f.Window()->findChildren<MyMainWindow*>().size(), 0, 10000);
    QTest::qWait(1500);
    QCOMPARE(shown.count, 0);
    // The play page itself was never fetched.
    QCOMPARE(m_f.Logged(QStringLiteral("/")), 0);
    m_f.Control(QStringLiteral("pkAfterPlay"));
}

void TestDocBridge::popupDownloadClosesHidden() {
    QVERIFY(m_f.OnServicePage());
    ShownPopups shown;
    const QString url = m_f.Service(QStringLiteral("/files/report.bin"));
    m_f.Run(QStringLiteral("window.open(%1);").arg(Js(url)));
    QCOMPARE(m_f.NextSent().value(QStringLiteral("operate")), QStringLiteral("11"));
    QTRY_COMPARE_WITH_TIMEOUT(m_f.Window()->findChildren<MyMainWindow*>().size(), 0, 10000);
    QTest::qWait(1500);
    QCOMPARE(shown.count, 0);
}

void TestDocBridge::popupShownAfterSecond() {
    QVERIFY(m_f.OnServicePage());
    ShownPopups shown;
    m_f.Run(QStringLiteral("window.open(%1);").arg(Js(m_f.Service(QStringLiteral("/web/blank.html?popup=1")))));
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
    // Each refusal is a progress line; the address in it keeps no path nor
    // query, which may carry a token.
    LogManager* logger = LogManager::GetInstance();
    const int level = logger->Level();
    logger->SetLevel(1);
    QString log;
    {
        StderrCapture capture;
        const bool shown = m_f.ShowPage(m_f.Service(QStringLiteral("/web/blocked-frames.html")));
        const bool own = QTest::qWaitFor([this] { return m_f.Logged(QStringLiteral("/echo/own-frame")) == 1; }, 20000);
        const bool image = QTest::qWaitFor(
            [this] { return m_f.Logged(QStringLiteral("/echo/second-domain-image.png")) == 1; }, 20000);
        QTest::qWait(1000);
        logger->SetLevel(level);
        log = capture.Text();
        QVERIFY(shown);
        QVERIFY(own);
        QVERIFY(image);
    }
    QCOMPARE(m_f.Logged(QStringLiteral("/echo/second-domain-frame/t0ken-in-path")), 0);
    QCOMPARE(m_f.Logged(QStringLiteral("/")), 0);
    const QString port = QString::number(QUrl(m_f.Base()).port());
    QVERIFY2(log.contains(QStringLiteral("frame request blocked: http://localhost:") + port + QLatin1Char('\n')),
             qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("frame request blocked: ") + m_f.Base() + QLatin1Char('\n')), qPrintable(log));
    QVERIFY2(!log.contains(QLatin1String("t0ken")) && !log.contains(QLatin1String("pkFramePlay")), qPrintable(log));
}

void TestDocBridge::reportPageListData() {
    // The host sends the content of a string literal; the page gets the text
    // it stands for, here JSON with quotes, backslashes and Chinese text.
    const QJsonObject list{{"list", QJsonArray{QJsonObject{{"n", "报告 \"一\" a\\b"}, {"pc", "pk1"}}}},
                           {"note", "</script><script>document.title='ran'</script>"}};
    const QString json = QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
    const QString data = QString(json).replace(QLatin1String("\\"), QLatin1String("\\\\"))
                             .replace(QLatin1String("\""), QLatin1String("\\\""));
    const QString report = m_f.Service(QStringLiteral("/web/report.html?ct=public_report&ac=report_H5&channel=shareFile"));
    const auto calls = [this] { return m_f.Run(QStringLiteral("String(window.listCalls.length)")); };
    const auto parsed = [this] { return m_f.Run(QStringLiteral("JSON.stringify(window.parsed[0])")); };
    QVERIFY(m_f.ShowPage(report, QStringLiteral("UID=1001_A1%$#@!%$#@!") + data));
    QTRY_COMPARE(calls(), QStringLiteral("1"));
    QCOMPARE(m_f.Run(QStringLiteral("window.listCalls[0]")), json);
    QCOMPARE(m_f.Run(QStringLiteral("window.parsed[0].list[0].n")), QStringLiteral("报告 \"一\" a\\b"));
    QCOMPARE(QJsonDocument::fromJson(parsed().toUtf8()).object(), list);
    QTest::qWait(500);
    QCOMPARE(calls(), QStringLiteral("1"));
    QVERIFY(m_f.View()->title() != QLatin1String("ran"));
    // Once more for each load.
    auto finished = m_f.Loads();
    m_f.Window()->onMenuCommand(2);
    QVERIFY(m_f.WaitLoaded(*finished, QUrl(report)));
    QTRY_COMPARE(calls(), QStringLiteral("1"));
    QCOMPARE(m_f.Run(QStringLiteral("window.listCalls[0]")), json);
    // Not data that would end the string early, nor for another page of the
    // service, the report page of another site or of another port of the
    // service's host, nor without list data.
    const QString early = QStringLiteral("x\\\\\");document.title='ran';//");
    const struct {
        QString page;
        QString data;
    } none[] = {{report, early},
                {m_f.Service(QStringLiteral("/web/report.html?ct=public_report")), data},
                {m_f.Other(QStringLiteral("/web/report.html?ct=public_report&ac=report_H5&channel=shareFile")), data},
                {m_f.OtherPortBase() + QStringLiteral("/web/report.html?ct=public_report&ac=report_H5&channel=shareFile"),
                 data},
                {report, QString()}};
    for (const auto& n : none) {
        const QString cookie = n.data.isEmpty() ? QStringLiteral("UID=1001_A1")
                                                : QStringLiteral("UID=1001_A1%$#@!%$#@!") + n.data;
        QVERIFY(m_f.ShowPage(n.page, cookie));
        QTest::qWait(500);
        QCOMPARE(calls(), QStringLiteral("0"));
        QVERIFY(m_f.View()->title() != QLatin1String("ran"));
    }
}

KESTU_WEB_TEST_MAIN(TestDocBridge)
#include "tst_docbridge.moc"
