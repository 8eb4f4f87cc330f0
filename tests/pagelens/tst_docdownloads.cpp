// Files pages want downloaded, with the real web engine, the stand-in
// service's pages and the stand-in host printing each record the viewer
// sends (BridgeFixture): a link to an attachment is handed to the host by
// address with the service's cookies; data a page made itself (blob:) is
// saved by the engine in the download folder, for pages and frames of the
// service's web origins only, within the bounds of a page load and of a
// file, under a safe name that no file and no running download has, and
// the host learns of the file on disk once it is complete; a download that
// fails removes nothing but what it wrote itself.
#include "bridgefixture.h"
#include "downloadname.h"
#include "downloadrecord.h"
#include "pagedownloadquota.h"

#include <QScopeGuard>
#include <QWebEngineDownloadItem>
#include <QWebEngineProfile>

using namespace BridgeKit;

class TestDocDownloads : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void attachmentLink();
    void blobDownload_data();
    void blobDownload();
    void blobDownloadCancelled();
    void failedDownloadKeepsFileOfItsName();
    void pageDownloadsKeepEveryFile();
    void pageDownloadFromOtherOrigin_data();
    void pageDownloadFromOtherOrigin();
    void pageDownloadTooLarge();

private:
    BridgeFixture m_f;
};

void TestDocDownloads::initTestCase() {
    if (!WebTestKit::HaveDisplay())
        QSKIP("no X server: DISPLAY is not set (test.sh starts Xvfb)");
    QString error;
    QVERIFY2(m_f.StartBridge(error), qPrintable(error));
}

void TestDocDownloads::init() {
    QVERIFY(m_f.EnsureWindow());
    QVERIFY(m_f.Service().ClearRequests());
}

void TestDocDownloads::cleanup() {
    if (QTest::currentTestFailed())
        m_f.DropWindow();
}

void TestDocDownloads::attachmentLink() {
    // A cookie of another site, the login and a page cookie of the service.
    QVERIFY(m_f.ShowPage(m_f.Other(QStringLiteral("/set-other"))));
    QVERIFY(m_f.OnServicePage(QStringLiteral("UID=1001_A1; CID=c=1")));
    m_f.Run(QStringLiteral("document.cookie = 'PAGE=p; path=/';"));
    const QString url = m_f.Service(QStringLiteral("/files/report.bin"));
    m_f.Run(QStringLiteral("location.href = %1;").arg(Js(url)));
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
    QVERIFY(m_f.ShowPage(m_f.Other(QStringLiteral("/web/blank.html"))));
    const QString otherUrl = m_f.Other(QStringLiteral("/files/report.bin"));
    m_f.Run(QStringLiteral("location.href = %1;").arg(Js(otherUrl)));
    QCOMPARE(m_f.NextSent().value(QStringLiteral("ids")), otherUrl + QStringLiteral("!@@@!"));
}

void TestDocDownloads::blobDownload_data() {
    QTest::addColumn<QString>("name");   // a script expression
    QTest::addColumn<QString>("saved");
    QTest::newRow("parent folders") << "'../../made here.txt'" << "made here.txt";
    QTest::newRow("colon first") << "':made.txt'" << "_made.txt";
    QTest::newRow("long name") << "'a'.repeat(100000) + '.txt'" << QString(196, QLatin1Char('a')) + ".txt";
    QTest::newRow("long chinese name") << "'文'.repeat(100000) + '.txt'" << QString(65, QChar(0x6587)) + ".txt";
}

void TestDocDownloads::blobDownload() {
    QFETCH(QString, name);
    QFETCH(QString, saved);
    m_f.ClearDownloads();
    QVERIFY(m_f.OnServicePage());
    m_f.Run(QStringLiteral("var a = document.createElement('a');"
                       "a.href = URL.createObjectURL(new Blob(['made by the page'], {type: 'text/plain'}));"
                       "a.download = %1; document.body.appendChild(a); a.click();")
            .arg(name));
    // Reported once the file is there, in the download folder, safely named.
    const auto sent = m_f.NextSent();
    QCOMPARE(m_f.Downloads(), (QMap<QString, QByteArray>{{saved, QByteArray("made by the page")}}));
    QCOMPARE(sent.value(QStringLiteral("operate")), QStringLiteral("11"));
    QVERIFY(sent.value(QStringLiteral("ids")).startsWith(QStringLiteral("blob:") + m_f.Base() + QLatin1Char('/')));
    // With the service's cookies only (not the other site's).
    const QString cookies = sent.value(QStringLiteral("ids")).section(QStringLiteral("!@@@!"), 1);
    QVERIFY2(cookies.contains(QLatin1String("UID=1001_A1;")) && !cookies.contains(QLatin1String("OTHER")),
             qPrintable(cookies));
    QCOMPARE(m_f.LastEntries().value(0).value(0), saved + QStringLiteral("!@@@!16"));
}

void TestDocDownloads::blobDownloadCancelled() {
    QVERIFY(m_f.OnServicePage());
    QSignalSpy tips(m_f.Window(), SIGNAL(tipShown(QString, int)));
    // The download is cancelled right after the viewer accepted it.
    auto connection = QObject::connect(m_f.View()->page()->profile(), &QWebEngineProfile::downloadRequested,
                                       [](QWebEngineDownloadItem* item) { item->cancel(); });
    m_f.Run(QStringLiteral("var a = document.createElement('a');"
                       "a.href = URL.createObjectURL(new Blob(['never'], {type: 'text/plain'}));"
                       "a.download = 'cancelled.txt'; document.body.appendChild(a); a.click();"));
    QTRY_COMPARE_WITH_TIMEOUT(tips.size(), 1, 20000);
    QObject::disconnect(connection);
    QCOMPARE(tips.first().at(0).toString(), QStringLiteral("下载失败"));
    QCOMPARE(tips.first().at(1).toInt(), 2);
    QTest::qWait(1000);
    m_f.Control(QStringLiteral("pkAfterCancel"));
}

// A file that another program put under the name a page download was given
// is not the download's own: when the download fails, it stays.
void TestDocDownloads::failedDownloadKeepsFileOfItsName() {
    m_f.ClearDownloads();
    QVERIFY(m_f.OnServicePage());
    QSignalSpy tips(m_f.Window(), SIGNAL(tipShown(QString, int)));
    // Once the viewer has accepted the download under its name.
    auto connection = QObject::connect(m_f.View()->page()->profile(), &QWebEngineProfile::downloadRequested,
                                       [](QWebEngineDownloadItem* item) {
                                           QFile other(DownloadName::Path(item->downloadDirectory(),
                                                                          item->downloadFileName()));
                                           if (other.open(QIODevice::WriteOnly))
                                               other.write("another program's");
                                           item->cancel();
                                       });
    const auto disconnect = qScopeGuard([&connection] { QObject::disconnect(connection); });
    m_f.Run(QStringLiteral("var a = document.createElement('a');"
                           "a.href = URL.createObjectURL(new Blob(['from the page'], {type: 'text/plain'}));"
                           "a.download = 'taken.txt'; document.body.appendChild(a); a.click();"));
    QTRY_COMPARE_WITH_TIMEOUT(tips.size(), 1, 20000);
    QCOMPARE(tips.first().at(0).toString(), QStringLiteral("下载失败"));
    QTRY_COMPARE_WITH_TIMEOUT(m_f.Downloads(),
                              (QMap<QString, QByteArray>{{QStringLiteral("taken.txt"), QByteArray("another program's")}}),
                              10000);
    m_f.Control(QStringLiteral("pkAfterTaken"));
}

void TestDocDownloads::pageDownloadsKeepEveryFile() {
    m_f.ClearDownloads();
    QVERIFY(m_f.OnServicePage());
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
        const QMap<QString, QByteArray> files = m_f.Downloads();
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
    m_f.Run(save + QStringLiteral("for (var i = 0; i < 6; ++i) save('file ' + 'x'.repeat(i));"));
    QVERIFY(takeRecords(6));
    QVERIFY(m_f.Downloads().contains(QStringLiteral("bulk.txt")));
    // Fourteen one after the other in the next load (the engine passes on
    // at most ten started in one go): the page may start ten.
    m_f.ClearDownloads();
    auto finished = m_f.Loads();
    m_f.Window()->onMenuCommand(2);
    QVERIFY(m_f.WaitLoaded(*finished, QUrl(m_f.Service(QStringLiteral("/web/blank.html")))));
    m_f.Run(save + QStringLiteral("for (var i = 0; i < 14; ++i)"
                              " setTimeout(function (n) { save('file ' + 'x'.repeat(n)); }, 100 * i, i);"));
    QVERIFY(takeRecords(PageDownloadQuota::kMaxPerLoad));
    QTRY_VERIFY_WITH_TIMEOUT(failures() > 0, 20000);
    QTest::qWait(2000);
    QVERIFY(m_f.NothingMoreSent());
    QCOMPARE(m_f.Downloads().size(), PageDownloadQuota::kMaxPerLoad);
    // The next load of the page may start more.
    m_f.ClearDownloads();
    finished = m_f.Loads();
    m_f.Window()->onMenuCommand(2);
    QVERIFY(m_f.WaitLoaded(*finished, QUrl(m_f.Service(QStringLiteral("/web/blank.html")))));
    m_f.Run(save + QStringLiteral("save('file after the reload');"));
    QVERIFY(takeRecords(1));
}

void TestDocDownloads::pageDownloadFromOtherOrigin_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("script");   // the test makes the download, else the page does
    QTest::newRow("another site") << m_f.Other(QStringLiteral("/web/blank.html")) << true;
    QTest::newRow("another port of the service host")
        << m_f.OtherPortBase() + QStringLiteral("/web/blank.html") << true;
    QTest::newRow("a frame of another site in a service page") << m_f.Service(QStringLiteral("/web/with-blob-frame.html"))
                                                               << false;
}

void TestDocDownloads::pageDownloadFromOtherOrigin() {
    QFETCH(QString, page);
    QFETCH(bool, script);
    m_f.ClearDownloads();
    QSignalSpy tips(m_f.Window(), SIGNAL(tipShown(QString, int)));
    QVERIFY(m_f.ShowPage(page));
    if (script)
        m_f.Run(QStringLiteral("var a = document.createElement('a');"
                           "a.href = URL.createObjectURL(new Blob(['not wanted'], {type: 'text/plain'}));"
                           "a.download = 'dropped.txt'; document.body.appendChild(a); a.click();"));
    // Refused with the failure tip: nothing saved, nothing sent.
    QTRY_COMPARE_WITH_TIMEOUT(tips.size(), 1, 20000);
    QCOMPARE(tips.first().at(0).toString(), QStringLiteral("下载失败"));
    QCOMPARE(tips.first().at(1).toInt(), 2);
    QTest::qWait(1000);
    QCOMPARE(m_f.Downloads(), (QMap<QString, QByteArray>{}));
    m_f.Control(QStringLiteral("pkAfterOtherOrigin"));
}

void TestDocDownloads::pageDownloadTooLarge() {
    m_f.ClearDownloads();
    QVERIFY(m_f.OnServicePage());
    QSignalSpy tips(m_f.Window(), SIGNAL(tipShown(QString, int)));
    m_f.Run(QStringLiteral("var a = document.createElement('a');"
                       "a.href = URL.createObjectURL(new Blob([new Uint8Array(%1)]));"
                       "a.download = 'large.bin'; document.body.appendChild(a); a.click();")
            .arg(PageDownloadQuota::kMaxBytes + 1));
    // Cancelled and reported as a failure; nothing of it stays.
    QTRY_COMPARE_WITH_TIMEOUT(tips.size(), 1, 120000);
    QCOMPARE(tips.first().at(0).toString(), QStringLiteral("下载失败"));
    QTRY_COMPARE_WITH_TIMEOUT(m_f.Downloads().keys(), QStringList(), 20000);
    m_f.Control(QStringLiteral("pkAfterLarge"));
}

KESTU_WEB_TEST_MAIN(TestDocDownloads)
#include "tst_docdownloads.moc"
