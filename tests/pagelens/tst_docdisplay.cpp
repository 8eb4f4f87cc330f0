// Documents named by pick code in the document viewer's window, with the
// real web engine, the stand-in service (its preview endpoint and pages)
// and the stand-in host: the preview page after "being made" answers, a
// preview that fails, a newer document while an older one is awaited, a
// local PDF that appears later (checked on screen), and previous and next
// over the document list.
#include "docfixture.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>

class TestDocDisplay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void previewShownAfterGenerating();
    void previewFailureShowsTipAndStops();
    void serviceAddressMustBeWebPage();
    void newerDocumentWins();
    void pageAfterPendingPreviewStays();
    void localPdfAppearsLater();
    void remotePdfAddressIsPage();
    void previousAndNext();
    void listKeeps115();

private:
    QString Preview(const QString& doc) const { return m_f.Page(QStringLiteral("/web/preview.html?doc=") + doc); }
    int Asked(const QString& pick);
    int Fetched(const QString& pathAndQuery);
    // Red pixels of the window on screen.
    int RedPixels();

    DocFixture m_f;
    QTemporaryDir m_dir;
};

void TestDocDisplay::initTestCase() {
    if (!WebTestKit::HaveDisplay())
        QSKIP("no X server: DISPLAY is not set (test.sh starts Xvfb)");
    const QJsonObject documents{
        {"pkGen", QJsonObject{{"prew_url", "{base}/web/preview.html?doc=gen"}, {"generating", 2}}},
        {"pkBad", QJsonObject{{"code", 500}, {"message", "文件已被删除"}}},
        {"pkLocal", QJsonObject{{"prew_url", "file:///etc/hostname"}}},
        {"pkJs", QJsonObject{{"prew_url", "javascript:document.title='ran'"}}},
        {"pkOld", QJsonObject{{"prew_url", "{base}/web/preview.html?doc=old"}}},
        {"pkNew", QJsonObject{{"prew_url", "{base}/web/preview.html?doc=new"}}}};
    const QJsonObject state{{"users", QJsonArray{QJsonObject{{"user_id", "1001"}, {"cookie", "UID=1001_A1"}}}},
                            {"documents", documents}};
    QString error;
    QVERIFY2(m_f.Start(state, {QStringLiteral("web_domain=127.0.0.1")}, error), qPrintable(error));
    QVERIFY(m_dir.isValid());
}

void TestDocDisplay::init() {
    QVERIFY(m_f.EnsureWindow());
    QVERIFY(m_f.Service().ClearRequests());
}

void TestDocDisplay::cleanup() {
    if (QTest::currentTestFailed())
        m_f.DropWindow();
}

int TestDocDisplay::Asked(const QString& pick) {
    int n = 0;
    for (const QJsonValue& v : m_f.Service().Requests(QStringLiteral("/pc/ufile/document")))
        n += v.toObject().value(QStringLiteral("args")).toObject().value(QStringLiteral("pickcode")).toString() == pick;
    return n;
}

int TestDocDisplay::Fetched(const QString& pathAndQuery) {
    int n = 0;
    for (const QJsonValue& v : m_f.Service().Requests()) {
        const QJsonObject o = v.toObject();
        const QString query = o.value(QStringLiteral("query")).toString();
        n += o.value(QStringLiteral("path")).toString() + (query.isEmpty() ? QString() : QLatin1Char('?') + query) ==
             pathAndQuery;
    }
    return n;
}

void TestDocDisplay::previewShownAfterGenerating() {
    QSignalSpy tips(m_f.Window(), SIGNAL(tipShown(QString, int)));
    auto finished = m_f.Loads();
    QVERIFY(m_f.Send({{"id", "21"}, {"pick", "pkGen"}}));
    QVERIFY(m_f.WaitLoaded(*finished, QUrl(Preview(QStringLiteral("gen")))));
    // Two "being made" answers, one blue tip.
    QCOMPARE(Asked(QStringLiteral("pkGen")), 3);
    QCOMPARE(tips.size(), 1);
    QVERIFY(tips.first().at(0).toString().contains(QStringLiteral("正在生成预览")));
    QCOMPARE(tips.first().at(1).toInt(), 0);
    // Asked with the record's login.
    const QJsonObject asked = m_f.Service().Requests(QStringLiteral("/pc/ufile/document")).last().toObject();
    QCOMPARE(asked.value(QStringLiteral("headers")).toObject().value(QStringLiteral("cookie")).toString(),
             QStringLiteral("UID=1001_A1"));
    QCOMPARE(m_f.Window()->DocList().last().pick, QStringLiteral("pkGen"));
    QCOMPARE(WebTestKit::ElementText(m_f.View(), QStringLiteral("doc")), QStringLiteral("preview ?doc=gen"));
}

void TestDocDisplay::previewFailureShowsTipAndStops() {
    const QUrl before = m_f.View()->url();
    QSignalSpy tips(m_f.Window(), SIGNAL(tipShown(QString, int)));
    QVERIFY(m_f.Send({{"id", "22"}, {"pick", "pkBad"}}));
    QTRY_COMPARE_WITH_TIMEOUT(tips.size(), 1, 30000);
    QCOMPARE(tips.first().at(0).toString(), QStringLiteral("文件已被删除"));
    QCOMPARE(tips.first().at(1).toInt(), 1);
    QCOMPARE(Asked(QStringLiteral("pkBad")), 3);
    // Nothing more is asked or shown for it.
    QTest::qWait(2500);
    QCOMPARE(Asked(QStringLiteral("pkBad")), 3);
    QCOMPARE(tips.size(), 1);
    QCOMPARE(m_f.View()->url(), before);
}

void TestDocDisplay::serviceAddressMustBeWebPage() {
    // The service's address is shown only as a web page: no local file, no script.
    const QUrl before = m_f.View()->url();
    QSignalSpy changed(m_f.View(), SIGNAL(urlChanged(QUrl)));
    for (const char* pick : {"pkLocal", "pkJs"}) {
        QVERIFY(m_f.Send({{"id", "23"}, {"pick", pick}}));
        QTRY_COMPARE_WITH_TIMEOUT(Asked(QLatin1String(pick)), 1, 30000);
    }
    QTest::qWait(1500);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(m_f.View()->url(), before);
    QVERIFY(m_f.View()->title() != QLatin1String("ran"));
}

void TestDocDisplay::newerDocumentWins() {
    QVERIFY(m_f.Service().Script(QJsonObject{{"path", "/pc/ufile/document"},
                                             {"query", QJsonObject{{"pickcode", "pkOld"}}},
                                             {"delay_ms", 2500},
                                             {"times", 1}}));
    QVERIFY(m_f.Send({{"id", "24"}, {"pick", "pkOld"}}));
    QTRY_COMPARE_WITH_TIMEOUT(Asked(QStringLiteral("pkOld")), 1, 30000);
    auto finished = m_f.Loads();
    QVERIFY(m_f.Send({{"id", "25"}, {"pick", "pkNew"}}));
    QVERIFY(m_f.WaitLoaded(*finished, QUrl(Preview(QStringLiteral("new")))));
    // The older answer, had it come, would have been shown by now.
    QTest::qWait(4000);
    QCOMPARE(m_f.View()->url(), QUrl(Preview(QStringLiteral("new"))));
    QCOMPARE(Fetched(QStringLiteral("/web/preview.html?doc=old")), 0);
}

void TestDocDisplay::pageAfterPendingPreviewStays() {
    QVERIFY(m_f.Service().Script(QJsonObject{{"path", "/pc/ufile/document"},
                                             {"query", QJsonObject{{"pickcode", "pkOld"}}},
                                             {"delay_ms", 2500},
                                             {"times", 1}}));
    QVERIFY(m_f.Send({{"id", "26"}, {"pick", "pkOld"}}));
    QTRY_COMPARE_WITH_TIMEOUT(Asked(QStringLiteral("pkOld")), 1, 30000);
    // A page address of the host (no pick code) comes in meanwhile.
    const QString page = m_f.Page(QStringLiteral("/echo/host-page"));
    QVERIFY(m_f.ShowPage(page));
    QTest::qWait(4000);
    QCOMPARE(m_f.View()->url(), QUrl(page));
    QCOMPARE(Fetched(QStringLiteral("/web/preview.html?doc=old")), 0);
}

int TestDocDisplay::RedPixels() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    const QImage shot = screen->grabWindow(m_f.Window()->winId()).toImage();
    int red = 0;
    for (int y = 0; y < shot.height(); y += 2) {
        for (int x = 0; x < shot.width(); x += 2) {
            const QRgb p = shot.pixel(x, y);
            red += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
        }
    }
    return red;
}

void TestDocDisplay::localPdfAppearsLater() {
    const QString path = m_dir.filePath(QStringLiteral("报告 1.pdf"));
    QSignalSpy tips(m_f.Window(), SIGNAL(tipShown(QString, int)));
    auto finished = m_f.Loads();
    QVERIFY(m_f.Send({{"id", "31"}, {"pick", "pkPdf"}, {"url", path}}));
    QTRY_COMPARE_WITH_TIMEOUT(tips.size(), 1, 10000);
    QCOMPARE(tips.first().at(0).toString(), QStringLiteral("正在生成预览..."));
    QCOMPARE(RedPixels(), 0);
    QTest::qWait(1000);
    // The host's document appears: written elsewhere, then moved in whole.
    const QString partial = m_dir.filePath(QStringLiteral("partial.tmp"));
    {
        QPdfWriter writer(partial);
        QPainter p(&writer);
        p.fillRect(QRect(0, 0, writer.width(), writer.height()), Qt::red);
    }
    QVERIFY(QFile::rename(partial, path));
    QVERIFY(m_f.WaitLoaded(*finished, QUrl::fromLocalFile(path)));
    // The engine's PDF viewer paints the page a moment after the load.
    QTRY_VERIFY_WITH_TIMEOUT(RedPixels() > 2000, 30000);
    QCOMPARE(tips.size(), 1);
}

void TestDocDisplay::remotePdfAddressIsPage() {
    const QString page = m_f.Page(QStringLiteral("/echo/remote.pdf"));
    auto finished = m_f.Loads();
    QVERIFY(m_f.Send({{"id", "32"}, {"pick", "pkRemote"}, {"url", page}}));
    QVERIFY(m_f.WaitLoaded(*finished, QUrl(page)));
    QCOMPARE(m_f.View()->title(), QStringLiteral("echo"));
}

void TestDocDisplay::previousAndNext() {
    m_f.DropWindow();   // a list of these documents only
    QVERIFY(m_f.EnsureWindow());
    const QStringList names{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    const auto page = [this](const QString& n) { return QUrl(m_f.Page(QStringLiteral("/echo/doc") + n)); };
    for (const QString& n : names) {
        auto finished = m_f.Loads();
        QVERIFY(m_f.Send({{"id", "4" + n}, {"pick", "pk" + n}, {"url", page(n).toString()}}));
        QVERIFY(m_f.WaitLoaded(*finished, page(n)));
    }
    QCOMPARE(m_f.Window()->DocList().size(), 3);
    QCOMPARE(m_f.Window()->DocIndex(), 2);
    // Previous from the first shows the last; next from the last the first.
    const struct {
        int command;
        int index;
    } steps[] = {{0, 1}, {0, 0}, {0, 2}, {1, 0}, {1, 1}};
    for (const auto& step : steps) {
        auto finished = m_f.Loads();
        m_f.Window()->onMenuCommand(step.command);
        QCOMPARE(m_f.Window()->DocIndex(), step.index);
        QVERIFY(m_f.WaitLoaded(*finished, page(names.at(step.index))));
    }
    // The same document twice in a row is listed once and shown again.
    const int shownC = Fetched(QStringLiteral("/echo/docC"));
    auto finished = m_f.Loads();
    QVERIFY(m_f.Send({{"id", "4C"}, {"pick", "pkC"}, {"url", page(QStringLiteral("C")).toString()}}));
    QVERIFY(m_f.WaitLoaded(*finished, page(QStringLiteral("C"))));
    QCOMPARE(m_f.Window()->DocList().size(), 3);
    QCOMPARE(Fetched(QStringLiteral("/echo/docC")), shownC + 1);
    // A named document blanks the view first: while its PDF is awaited the
    // page before is no longer shown.
    const QString missing = m_dir.filePath(QStringLiteral("never-made.pdf"));
    QVERIFY(m_f.Send({{"id", "4D"}, {"pick", "pkD"}, {"name", "报告.docx"}, {"url", missing}}));
    QTRY_COMPARE_WITH_TIMEOUT(m_f.View()->url(), QUrl(QStringLiteral("about:blank")), 20000);
    QCOMPARE(m_f.Window()->DocList().size(), 4);
}

void TestDocDisplay::listKeeps115() {
    MainWindow* w = m_f.Window();
    for (int i = 0; i < 116; ++i)
        w->AddToDocList({QStringLiteral("9%1").arg(i), QStringLiteral("pkL%1").arg(i), QString(), QString()});
    QCOMPARE(w->DocList().size(), 115);
    QCOMPARE(w->DocIndex(), 114);
    QCOMPARE(w->DocList().first().pick, QStringLiteral("pkL1"));
    QCOMPARE(w->DocList().last().pick, QStringLiteral("pkL115"));
}

KESTU_WEB_TEST_MAIN(TestDocDisplay)
#include "tst_docdisplay.moc"
