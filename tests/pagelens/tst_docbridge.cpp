// What pages ask of the document viewer, with the real web engine, the
// stand-in service's pages (on 127.0.0.1 and its port, the service's web
// origin; on 127.0.0.2, another site; on 127.0.0.1 and another port, the
// service's host name but another origin; "localhost" stands for the second
// web domain) and the stand-in host printing each record the viewer sends:
// the page objects and the web channel (download lists, uploads) in pages
// and frames, the "download" cookie, downloads by address and of page-made
// data (who may make them, their bounds, their names), pop-ups and play
// pages, the frame filter, the report page's list data, and records sent
// while the host is away.
#include "bridgescript.h"
#include "common.h"
#include "docfixture.h"
#include "downloadrecord.h"
#include "mainrecord.h"
#include "mymainwindow.h"
#include "mywebengineview.h"
#include "pagedownloadquota.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTimer>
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

// The longest time the event loop went without turning while this lived.
class LoopGaps : public QObject {
public:
    LoopGaps() {
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = qMax(m_longest, now - m_last);
            m_last = now;
        });
        m_timer.start(20);
    }
    qint64 Longest() const { return qMax(m_longest, m_clock.elapsed() - m_last); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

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
    void serviceSubFrame();
    void otherPortOfServiceHost();
    void attachmentLink();
    void blobDownload_data();
    void blobDownload();
    void blobDownloadCancelled();
    void pageDownloadsKeepEveryFile();
    void pageDownloadFromOtherOrigin_data();
    void pageDownloadFromOtherOrigin();
    void pageDownloadTooLarge();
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
    // Files of the download folder, name to content.
    static QMap<QString, QByteArray> Downloads();
    static void ClearDownloads();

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
    QVERIFY2(m_f.StartOtherPort(error), qPrintable(error));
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

QMap<QString, QByteArray> TestDocBridge::Downloads() {
    QMap<QString, QByteArray> out;
    const QDir folder(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        QFile f(folder.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            out.insert(name, f.readAll());
    }
    return out;
}

void TestDocBridge::ClearDownloads() {
    QDir folder(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(name);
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
    // A page of another site that brings its own channel client to call the
    // program's object directly finds no channel, nor page objects.
    QVERIFY(m_f.ShowPage(Other(QStringLiteral("/web/foreign-channel.html"))));
    QTRY_COMPARE_WITH_TIMEOUT(Logged(QStringLiteral("/echo/foreign-qt-undefined")), 1, 20000);
    QCOMPARE(Logged(QStringLiteral("/echo/foreign-objects-undefined")), 1);
    QTest::qWait(1000);
    QCOMPARE(Logged(QStringLiteral("/echo/foreign-called")), 0);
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

void TestDocBridge::serviceSubFrame() {
    // A frame of the service's own origin in a service page has the page
    // objects; its task list comes by the "download" cookie (a frame has
    // no channel).
    QVERIFY(m_f.ShowPage(Service(QStringLiteral("/web/with-service-frame.html"))));
    m_f.NextSent();
    QCOMPARE(m_f.LastEntries().value(0).value(1), QStringLiteral("pkSubFrame1"));
    QCOMPARE(Logged(QStringLiteral("/echo/sframe-pkSubFrame1-objects-object")), 1);
    QCOMPARE(Logged(QStringLiteral("/echo/sframe-pkSubFrame1-qt-undefined")), 1);
    // The same frame in a page of another site gets nothing.
    QVERIFY(m_f.ShowPage(Other(QStringLiteral("/web/foreign-with-service-frame.html"))));
    QTRY_COMPARE_WITH_TIMEOUT(Logged(QStringLiteral("/echo/sframe-pkInForeign1-objects-undefined")), 1, 20000);
    QTest::qWait(1000);
    Control(QStringLiteral("pkAfterSubFrame"));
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
    Control(QStringLiteral("pkAfterOtherPort"));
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
    // The engine does not know the size when it asks (the host learns it).
    QCOMPARE(entry.value(0), QStringLiteral("report.bin!@@@!-1"));
    QCOMPARE(entry.value(1), GetFileUid(url, QStringLiteral("report.bin"), -1));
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

void TestDocBridge::blobDownload_data() {
    QTest::addColumn<QString>("name");   // a script expression
    QTest::addColumn<QString>("saved");
    QTest::newRow("parent folders") << "'../../made here.txt'" << "made here.txt";
    QTest::newRow("colon first") << "':made.txt'" << "_made.txt";
    QTest::newRow("long name") << "'a'.repeat(100000) + '.txt'" << QString(196, QLatin1Char('a')) + ".txt";
    QTest::newRow("long chinese name") << "'文'.repeat(100000) + '.txt'" << QString(65, QChar(0x6587)) + ".txt";
}

void TestDocBridge::blobDownload() {
    QFETCH(QString, name);
    QFETCH(QString, saved);
    ClearDownloads();
    QVERIFY(OnServicePage());
    LoopGaps gaps;
    Run(QStringLiteral("var a = document.createElement('a');"
                       "a.href = URL.createObjectURL(new Blob(['made by the page'], {type: 'text/plain'}));"
                       "a.download = %1; document.body.appendChild(a); a.click();")
            .arg(name));
    // Reported once the file is there, in the download folder, safely named.
    const auto sent = m_f.NextSent();
    QCOMPARE(Downloads(), (QMap<QString, QByteArray>{{saved, QByteArray("made by the page")}}));
    QCOMPARE(sent.value(QStringLiteral("operate")), QStringLiteral("11"));
    QVERIFY(sent.value(QStringLiteral("ids")).startsWith(QStringLiteral("blob:") + m_f.Base() + QLatin1Char('/')));
    // With the service's cookies only (not the other site's).
    const QString cookies = sent.value(QStringLiteral("ids")).section(QStringLiteral("!@@@!"), 1);
    QVERIFY2(cookies.contains(QLatin1String("UID=1001_A1;")) && !cookies.contains(QLatin1String("OTHER")),
             qPrintable(cookies));
    QCOMPARE(m_f.LastEntries().value(0).value(0), saved + QStringLiteral("!@@@!16"));
    // However long the name, the window kept answering (the bound is for a
    // slow, loaded machine; cleaning a name is linear).
    QVERIFY2(gaps.Longest() < 5000, qPrintable(QString::number(gaps.Longest())));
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

void TestDocBridge::pageDownloadsKeepEveryFile() {
    ClearDownloads();
    QVERIFY(OnServicePage());
    QSignalSpy tips(m_f.Window(), SIGNAL(tipShown(QString, int)));
    const auto failures = [&tips] {
        int n = 0;
        for (const QList<QVariant>& tip : tips)
            n += tip.at(0).toString() == QStringLiteral("下载失败");
        return n;
    };
    const QString save = QStringLiteral(
        "function save(text) { var a = document.createElement('a');"
        " a.href = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));"
        " a.download = 'bulk.txt'; document.body.appendChild(a); a.click(); }");
    // Takes `count` records; each must name a file of its own that is on
    // disk with the record's size, and no other file may be there.
    const auto takeRecords = [this](int count) {
        QMap<QString, qint64> reported;
        for (int i = 0; i < count; ++i) {
            if (m_f.NextSent().value(QStringLiteral("operate")) != QLatin1String("11"))
                return false;
            const QString entry = m_f.LastEntries().value(0).value(0);
            reported.insert(entry.section(QStringLiteral("!@@@!"), 0, 0),
                            entry.section(QStringLiteral("!@@@!"), 1).toLongLong());
        }
        const QMap<QString, QByteArray> files = Downloads();
        QSet<QByteArray> contents;
        for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
            if (reported.value(it.key(), -1) != it.value().size() || !it.value().startsWith("file "))
                return false;
            contents.insert(it.value());
        }
        return reported.size() == count && files.size() == count && contents.size() == count;
    };
    // Six different files of one name at once: each under a name of its
    // own while the others still run, none written over another.
    Run(save + QStringLiteral("for (var i = 0; i < 6; ++i) save('file ' + 'x'.repeat(i));"));
    QVERIFY(takeRecords(6));
    QVERIFY(Downloads().contains(QStringLiteral("bulk.txt")));
    // Fourteen one after the other in the next load (the engine passes on
    // at most ten started in one go): the page may start ten.
    ClearDownloads();
    auto finished = m_f.Loads();
    m_f.Window()->onMenuCommand(2);
    QVERIFY(m_f.WaitLoaded(*finished, QUrl(Service(QStringLiteral("/web/blank.html")))));
    Run(save + QStringLiteral("for (var i = 0; i < 14; ++i)"
                              " setTimeout(function (n) { save('file ' + 'x'.repeat(n)); }, 100 * i, i);"));
    QVERIFY(takeRecords(PageDownloadQuota::kMaxPerLoad));
    QTRY_VERIFY_WITH_TIMEOUT(failures() > 0, 20000);
    QTest::qWait(2000);
    QVERIFY(m_f.NothingMoreSent());
    QCOMPARE(Downloads().size(), PageDownloadQuota::kMaxPerLoad);
    // The next load of the page may start more.
    ClearDownloads();
    finished = m_f.Loads();
    m_f.Window()->onMenuCommand(2);
    QVERIFY(m_f.WaitLoaded(*finished, QUrl(Service(QStringLiteral("/web/blank.html")))));
    Run(save + QStringLiteral("save('file after the reload');"));
    QVERIFY(takeRecords(1));
}

void TestDocBridge::pageDownloadFromOtherOrigin_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("script");   // the test makes the download, else the page does
    QTest::newRow("another site") << Other(QStringLiteral("/web/blank.html")) << true;
    QTest::newRow("another port of the service host")
        << m_f.OtherPortBase() + QStringLiteral("/web/blank.html") << true;
    QTest::newRow("a frame of another site in a service page") << Service(QStringLiteral("/web/with-blob-frame.html"))
                                                               << false;
}

void TestDocBridge::pageDownloadFromOtherOrigin() {
    QFETCH(QString, page);
    QFETCH(bool, script);
    ClearDownloads();
    QSignalSpy tips(m_f.Window(), SIGNAL(tipShown(QString, int)));
    QVERIFY(m_f.ShowPage(page));
    if (script)
        Run(QStringLiteral("var a = document.createElement('a');"
                           "a.href = URL.createObjectURL(new Blob(['not wanted'], {type: 'text/plain'}));"
                           "a.download = 'dropped.txt'; document.body.appendChild(a); a.click();"));
    // Refused with the failure tip: nothing saved, nothing sent.
    QTRY_COMPARE_WITH_TIMEOUT(tips.size(), 1, 20000);
    QCOMPARE(tips.first().at(0).toString(), QStringLiteral("下载失败"));
    QCOMPARE(tips.first().at(1).toInt(), 2);
    QTest::qWait(1000);
    QCOMPARE(Downloads(), (QMap<QString, QByteArray>{}));
    Control(QStringLiteral("pkAfterOtherOrigin"));
}

void TestDocBridge::pageDownloadTooLarge() {
    ClearDownloads();
    QVERIFY(OnServicePage());
    QSignalSpy tips(m_f.Window(), SIGNAL(tipShown(QString, int)));
    Run(QStringLiteral("var a = document.createElement('a');"
                       "a.href = URL.createObjectURL(new Blob([new Uint8Array(%1)]));"
                       "a.download = 'large.bin'; document.body.appendChild(a); a.click();")
            .arg(PageDownloadQuota::kMaxBytes + 1));
    // Cancelled and reported as a failure; nothing of it stays.
    QTRY_COMPARE_WITH_TIMEOUT(tips.size(), 1, 120000);
    QCOMPARE(tips.first().at(0).toString(), QStringLiteral("下载失败"));
    QTRY_COMPARE_WITH_TIMEOUT(Downloads().keys(), QStringList(), 20000);
    Control(QStringLiteral("pkAfterLarge"));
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
    // The host sends the content of a string literal; the page gets the text
    // it stands for, here JSON with quotes, backslashes and Chinese text.
    const QJsonObject list{{"list", QJsonArray{QJsonObject{{"n", "报告 \"一\" a\\b"}, {"pc", "pk1"}}}},
                           {"note", "</script><script>document.title='ran'</script>"}};
    const QString json = QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
    const QString data = QString(json).replace(QLatin1String("\\"), QLatin1String("\\\\"))
                             .replace(QLatin1String("\""), QLatin1String("\\\""));
    const QString report = Service(QStringLiteral("/web/report.html?ct=public_report&ac=report_H5&channel=shareFile"));
    const auto calls = [this] { return Run(QStringLiteral("String(window.listCalls.length)")); };
    const auto parsed = [this] { return Run(QStringLiteral("JSON.stringify(window.parsed[0])")); };
    QVERIFY(m_f.ShowPage(report, QStringLiteral("UID=1001_A1%$#@!%$#@!") + data));
    QTRY_COMPARE(calls(), QStringLiteral("1"));
    QCOMPARE(Run(QStringLiteral("window.listCalls[0]")), json);
    QCOMPARE(Run(QStringLiteral("window.parsed[0].list[0].n")), QStringLiteral("报告 \"一\" a\\b"));
    QCOMPARE(QJsonDocument::fromJson(parsed().toUtf8()).object(), list);
    QTest::qWait(500);
    QCOMPARE(calls(), QStringLiteral("1"));
    QVERIFY(m_f.View()->title() != QLatin1String("ran"));
    // Once more for each load.
    auto finished = m_f.Loads();
    m_f.Window()->onMenuCommand(2);
    QVERIFY(m_f.WaitLoaded(*finished, QUrl(report)));
    QTRY_COMPARE(calls(), QStringLiteral("1"));
    QCOMPARE(Run(QStringLiteral("window.listCalls[0]")), json);
    // Not data that would end the string early, nor for another page of the
    // service, the report page of another site or of another port of the
    // service's host, nor without list data.
    const QString early = QStringLiteral("x\\\\\");document.title='ran';//");
    const struct {
        QString page;
        QString data;
    } none[] = {{report, early},
                {Service(QStringLiteral("/web/report.html?ct=public_report")), data},
                {Other(QStringLiteral("/web/report.html?ct=public_report&ac=report_H5&channel=shareFile")), data},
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
