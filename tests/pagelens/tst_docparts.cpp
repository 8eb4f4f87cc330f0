// The document viewer's small rules: the login cookies of the host's cookie
// text, the split of the record's cookie field, which host addresses may be
// shown, the bound on renderer reloads, the web engine's flags, and the GL
// shader cache turned off only where its folder has no room.
#include "cookiefield.h"
#include "datacenter.h"
#include "glshadercache.h"
#include "hosturl.h"
#include "logincookies.h"
#include "renderrecovery.h"
#include "smallfs.h"
#include "webengineenv.h"
#include "webuseragent.h"

#include <QFile>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

using Pairs = QList<QPair<QByteArray, QByteArray>>;
// Registers the list of name and value byte pairs with the meta-type system, so that addColumn and
// QFETCH can carry it as a data column.
Q_DECLARE_METATYPE(Pairs)

class TestDocParts : public QObject {
    Q_OBJECT

private slots:
    void loginCookies_data();
    void loginCookies();
    void loginCookiesNeedDomain();
    void cookieField_data();
    void cookieField();
    void hostUrl_data();
    void hostUrl();
    void hostUrlPdfMustBeRegularFile();
    void renderReloadsAreBounded();
    void chromiumFlagsAppended_data();
    void chromiumFlagsAppended();
    void remoteDebuggingOnlyWhenConfigured();
    void shaderCacheOffWithoutRoom_data();
    void shaderCacheOffWithoutRoom();
    void webUserAgent();
    void iconsByDensityFolder();

private:
    // One temporary folder is shared for the whole test object. The files and links made in
    // hostUrl_data are still there when hostUrl and the later tests run, and the full file system
    // of shaderCacheOffWithoutRoom is mounted under it.
    QTemporaryDir m_dir;
};

// In each row, the host's cookie text is split on ';' and blanks around a part are dropped. The
// first '=' splits the name from the value, so "a=b=c" keeps "a=b" as the value. A part with no
// '=', an empty name, a blank inside the name or a control character is skipped, and the parts
// after it are still read in order.
void TestDocParts::loginCookies_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Pairs>("expected");
    QTest::newRow("one") << "UID=1001_A1" << Pairs{{"UID", "1001_A1"}};
    QTest::newRow("blank after separator") << "UID=1; CID=2;  SEID=3"
                                           << Pairs{{"UID", "1"}, {"CID", "2"}, {"SEID", "3"}};
    QTest::newRow("empty part between") << "A=1;;B=2" << Pairs{{"A", "1"}, {"B", "2"}};
    QTest::newRow("value with equals") << "TOKEN=ab==; K=a=b=c" << Pairs{{"TOKEN", "ab=="}, {"K", "a=b=c"}};
    QTest::newRow("empty value kept") << "E=; F=1" << Pairs{{"E", ""}, {"F", "1"}};
    QTest::newRow("no equals or no name") << "novalue; =x; G=1" << Pairs{{"G", "1"}};
    QTest::newRow("blank inside a name") << "a b=1; H=2" << Pairs{{"H", "2"}};
    // The \x01 sits once in a value and once in a name. Both of those parts are dropped, while K=3
    // after them is kept.
    QTest::newRow("control characters") << QString("I=1\x01; J\x01J=2; K=3") << Pairs{{"K", "3"}};
    QTest::newRow("utf-8") << QString::fromUtf8("名=值; L=ü") << Pairs{{"名", "值"}, {"L", "ü"}};
    QTest::newRow("empty") << "" << Pairs{};
    QTest::newRow("separators only") << " ; ;; " << Pairs{};
}

// Each row is parsed for 127.0.0.1. Every cookie must be bound to that domain and to the root
// path, and the names and values are compared as bytes.
void TestDocParts::loginCookies() {
    QFETCH(QString, text);
    QFETCH(Pairs, expected);
    const QList<QNetworkCookie> cookies = ParseLoginCookies(text, QStringLiteral("127.0.0.1"));
    Pairs got;
    for (const QNetworkCookie& c : cookies) {
        got.append({c.name(), c.value()});
        QCOMPARE(c.domain(), QStringLiteral("127.0.0.1"));   // never any other site
        QCOMPARE(c.path(), QStringLiteral("/"));
    }
    // UTF-8, not the local 8-bit encoding.
    for (auto& p : expected)
        p = {QString::fromUtf8(p.first).toUtf8(), QString::fromUtf8(p.second).toUtf8()};
    // The lists compare in order, so the parse has to keep the order of the parts in the text.
    QCOMPARE(got, expected);
}

// With an empty or blank domain, even well-formed text gives no cookies.
void TestDocParts::loginCookiesNeedDomain() {
    QVERIFY(ParseLoginCookies(QStringLiteral("A=1"), QString()).isEmpty());
    QVERIFY(ParseLoginCookies(QStringLiteral("A=1"), QStringLiteral("  ")).isEmpty());
}

// The cookie is what comes before the first doubled separator, and listData is what follows it up
// to any next one. For example, "A<sep>B<sep>C" gives cookie "A" and listData "B". A single
// separator is no split, so the whole field stays the cookie.
void TestDocParts::cookieField_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("cookie");
    QTest::addColumn<QString>("listData");
    QTest::newRow("no separator") << "UID=1; CID=2" << "UID=1; CID=2" << "";
    QTest::newRow("separator") << "UID=1%$#@!%$#@!{\"list\":[]}" << "UID=1" << "{\"list\":[]}";
    QTest::newRow("twice") << "A%$#@!%$#@!B%$#@!%$#@!C" << "A" << "B";
    QTest::newRow("empty cookie") << "%$#@!%$#@!B" << "" << "B";
    QTest::newRow("half a separator") << "A%$#@!B" << "A%$#@!B" << "";
    QTest::newRow("empty") << "" << "" << "";
}

void TestDocParts::cookieField() {
    QFETCH(QString, field);
    QFETCH(QString, cookie);
    QFETCH(QString, listData);
    const CookieField f = CookieField::Split(field);
    QCOMPARE(f.cookie, cookie);
    QCOMPARE(f.listData, listData);
}

// Each file starts with its content's own first bytes, a PDF mark or a script page. This way a
// check that reads the content can tell page.pdf from a real PDF even though both names end in
// .pdf.
void TestDocParts::hostUrl_data() {
    QVERIFY(m_dir.isValid());
    const QString pdf = m_dir.filePath(QStringLiteral("a b.pdf"));
    const QString upper = m_dir.filePath(QStringLiteral("B.PDF"));
    const QString text = m_dir.filePath(QStringLiteral("notes.txt"));
    const QString html = m_dir.filePath(QStringLiteral("leak.html"));
    const QString htmlPdf = m_dir.filePath(QStringLiteral("page.pdf"));
    for (const QString& path : {pdf, upper, text, html, htmlPdf}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(path == html || path == htmlPdf ? "<html><script>document.title='ran'</script>" : "%PDF-1.4\n");
    }
    // Links whose name and target disagree. link.pdf is the only one where both the name and the
    // target are PDFs. Each other link pairs a .pdf name with a non-PDF target, or a .txt name
    // with a PDF.
    const struct {
        const char* link;
        QString target;
    } links[] = {{"link.pdf", pdf}, {"evil.pdf", text}, {"leak.pdf", html}, {"other.pdf", htmlPdf}, {"pdf.txt", pdf}};
    // QFile::link takes the target first and the link's name second.
    for (const auto& l : links)
        QVERIFY(QFile::link(l.target, m_dir.filePath(QLatin1String(l.link))));

    // Each row holds the host's text, the HostUrl kind expected, and the URL the viewer gets. That
    // URL is empty in every refused row.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QUrl>("url");
    QTest::newRow("http") << "http://127.0.0.1:8080/p?a=1" << int(HostUrl::WebPage)
                          << QUrl("http://127.0.0.1:8080/p?a=1");
    QTest::newRow("https") << "https://www.kestu.example/s/x" << int(HostUrl::WebPage)
                           << QUrl("https://www.kestu.example/s/x");
    QTest::newRow("scheme in capitals") << "HTTPS://www.kestu.example/" << int(HostUrl::WebPage)
                                        << QUrl("https://www.kestu.example/");
    // A remote address is a web page whatever its ending. Only local paths and file URLs are
    // checked as PDFs.
    QTest::newRow("remote pdf is a page") << "http://127.0.0.1/doc.pdf" << int(HostUrl::WebPage)
                                          << QUrl("http://127.0.0.1/doc.pdf");
    QTest::newRow("local pdf path") << pdf << int(HostUrl::LocalPdf) << QUrl::fromLocalFile(pdf);
    QTest::newRow("local pdf capitals") << upper << int(HostUrl::LocalPdf) << QUrl::fromLocalFile(upper);
    QTest::newRow("file url of a pdf") << QUrl::fromLocalFile(pdf).toString() << int(HostUrl::LocalPdf)
                                       << QUrl::fromLocalFile(pdf);
    // A link to a PDF is resolved, so the URL is the target's canonical path and not the link's
    // own path.
    QTest::newRow("link to a pdf") << m_dir.filePath(QStringLiteral("link.pdf")) << int(HostUrl::LocalPdf)
                                   << QUrl::fromLocalFile(QFileInfo(pdf).canonicalFilePath());
    // The name and the first bytes of the file a link leads to count.
    QTest::newRow("pdf name, link to a text file") << m_dir.filePath(QStringLiteral("evil.pdf")) << int(HostUrl::Refused)
                                                   << QUrl();
    QTest::newRow("pdf name, link to a page") << m_dir.filePath(QStringLiteral("leak.pdf")) << int(HostUrl::Refused)
                                              << QUrl();
    QTest::newRow("pdf name, link to a page named pdf") << m_dir.filePath(QStringLiteral("other.pdf"))
                                                        << int(HostUrl::Refused) << QUrl();
    QTest::newRow("page named pdf") << htmlPdf << int(HostUrl::Refused) << QUrl();
    QTest::newRow("file url of a page named pdf") << QUrl::fromLocalFile(htmlPdf).toString() << int(HostUrl::Refused)
                                                  << QUrl();
    QTest::newRow("text name, link to a pdf") << m_dir.filePath(QStringLiteral("pdf.txt")) << int(HostUrl::Refused)
                                              << QUrl();
    QTest::newRow("missing pdf") << m_dir.filePath(QStringLiteral("none.pdf")) << int(HostUrl::Refused) << QUrl();
    QTest::newRow("local text file") << text << int(HostUrl::Refused) << QUrl();
    QTest::newRow("file url of a text") << QUrl::fromLocalFile(text).toString() << int(HostUrl::Refused) << QUrl();
    // A .pdf ending added after the path of a text file does not make that file a PDF.
    QTest::newRow("pdf in the middle") << text + QStringLiteral("?.pdf") << int(HostUrl::Refused) << QUrl();
    // A file URL naming a host other than the local one is refused, even with a .pdf name.
    QTest::newRow("file url of another host") << "file://server/share/a.pdf" << int(HostUrl::Refused) << QUrl();
    // A bare file name is refused, even one that m_dir holds.
    QTest::newRow("relative pdf") << "a b.pdf" << int(HostUrl::Refused) << QUrl();
    QTest::newRow("data") << "data:text/html,<script>alert(1)</script>" << int(HostUrl::Refused) << QUrl();
    QTest::newRow("javascript") << "javascript:alert(1)" << int(HostUrl::Refused) << QUrl();
    QTest::newRow("ftp") << "ftp://127.0.0.1/a.pdf" << int(HostUrl::Refused) << QUrl();
    // There is a scheme but an empty host, so the text is refused.
    QTest::newRow("http without host") << "http:///p" << int(HostUrl::Refused) << QUrl();
    QTest::newRow("empty") << "" << int(HostUrl::Refused) << QUrl();
}

// Besides the kind and the URL, a reason must be given exactly when the text is refused.
void TestDocParts::hostUrl() {
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QUrl, url);
    const HostUrl h = HostUrl::Check(text);
    QCOMPARE(int(h.kind), kind);
    QCOMPARE(h.url, url);
    QCOMPARE(h.reason.isEmpty(), kind != HostUrl::Refused);
}

void TestDocParts::hostUrlPdfMustBeRegularFile() {
    // A folder or a pipe named like a PDF is no PDF file.
    const QString folder = m_dir.filePath(QStringLiteral("folder.pdf"));
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(int(HostUrl::Check(folder).kind), int(HostUrl::Refused));
    const QString fifo = m_dir.filePath(QStringLiteral("pipe.pdf"));
    // mkfifo returns 0 once the named pipe exists. With 0600, only the owner may read or write it.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QCOMPARE(int(HostUrl::Check(fifo).kind), int(HostUrl::Refused));
    // A file still shorter than the PDF mark is waited for, like a missing
    // one; checked when it is shown.
    const QString gone = m_dir.filePath(QStringLiteral("gone.pdf"));
    // The file stays open for writing across the checks. Each Check therefore sees it as it grows:
    // empty, then "%PD", then the whole mark.
    QFile f(gone);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.flush();
    // An empty file counts as pdfMissing, like one not written yet, and is not judged by its
    // content.
    QVERIFY(HostUrl::Check(gone).pdfMissing);
    f.write("%PD");
    f.flush();
    QVERIFY(HostUrl::Check(gone).pdfMissing);
    f.write("F-1.7\n");
    f.close();
    // Once the file holds the whole mark, it is a local PDF.
    QCOMPARE(int(HostUrl::Check(gone).kind), int(HostUrl::LocalPdf));
    QVERIFY(QFile::remove(gone));
    // A removed file is refused but still flagged pdfMissing, so a missing file and a too-short
    // one are both waited for.
    QCOMPARE(int(HostUrl::Check(gone).kind), int(HostUrl::Refused));
    QVERIFY(HostUrl::Check(gone).pdfMissing);
    // A short file that does not start like a PDF is none.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<h");
    f.close();
    QCOMPARE(int(HostUrl::Check(gone).kind), int(HostUrl::Refused));
    QVERIFY(!HostUrl::Check(gone).pdfMissing);
}

// Times are in ms, and a reload is allowed while fewer than three allowed reloads fall within the
// last 60000 ms. Refused terminations do not count. Trace: 0, 1000 and 2000 fill the window. 3000
// and 59999 are refused. At 60000 the reload at 0 has aged out, so one more is allowed. At 60500,
// the reloads at 1000, 2000 and 60000 fill the window again.
void TestDocParts::renderReloadsAreBounded() {
    RenderRecovery r;
    // Three reloads within a minute, then none.
    QVERIFY(r.OnTerminated(0));
    QVERIFY(r.OnTerminated(1000));
    QVERIFY(r.OnTerminated(2000));
    QVERIFY(!r.OnTerminated(3000));
    QVERIFY(!r.OnTerminated(59999));
    // A minute after the first reload one more is allowed.
    QVERIFY(r.OnTerminated(60000));
    QVERIFY(!r.OnTerminated(60500));
    // A page the user or the host asks for starts afresh.
    r.Reset();
    // At 60600 the window would still hold 1000, 2000 and 60000. The reload is allowed only
    // because Reset cleared them.
    QVERIFY(r.OnTerminated(60600));
}

// The flag goes after any flags already there, with one blank between them, and blanks around the
// text are trimmed. If the flag is already present, the text is returned as it is.
void TestDocParts::chromiumFlagsAppended_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("none") << QByteArray() << QByteArray("--enable-gpu-rasterization");
    QTest::newRow("kept in front") << QByteArray("--no-sandbox --disable-gpu")
                                   << QByteArray("--no-sandbox --disable-gpu --enable-gpu-rasterization");
    QTest::newRow("already there") << QByteArray("--enable-gpu-rasterization --no-sandbox")
                                   << QByteArray("--enable-gpu-rasterization --no-sandbox");
    QTest::newRow("blanks") << QByteArray("  --no-sandbox  ") << QByteArray("--no-sandbox --enable-gpu-rasterization");
}

void TestDocParts::chromiumFlagsAppended() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QCOMPARE(WebEngineEnv::AppendFlag(before, "--enable-gpu-rasterization"), after);
}

// Prepare works on the process environment. Port 0 removes a remote-debugging address set
// beforehand, and a port in range is bound to the loopback address only. 70000 is above the
// largest TCP port, 65535, so the address is removed again.
void TestDocParts::remoteDebuggingOnlyWhenConfigured() {
    const QByteArray saved = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    qputenv("QTWEBENGINE_REMOTE_DEBUGGING", "0.0.0.0:9222");
    WebEngineEnv::Prepare(0);
    QVERIFY(!qEnvironmentVariableIsSet("QTWEBENGINE_REMOTE_DEBUGGING"));
    QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), QByteArray("--no-sandbox --enable-gpu-rasterization"));
    WebEngineEnv::Prepare(9333);
    QCOMPARE(qgetenv("QTWEBENGINE_REMOTE_DEBUGGING"), QByteArray("127.0.0.1:9333"));
    // Twice prepared, the flag is there once.
    QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), QByteArray("--no-sandbox --enable-gpu-rasterization"));
    WebEngineEnv::Prepare(70000);
    QVERIFY(!qEnvironmentVariableIsSet("QTWEBENGINE_REMOTE_DEBUGGING"));
    // Puts the saved flags back, so later tests start from the same flags.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", saved);
}

void TestDocParts::shaderCacheOffWithoutRoom_data() {
    // "room": a folder with room; "full": one on a full file system;
    // "full/mesa": a folder not made yet on it.
    QTest::addColumn<QString>("cacheHome");
    QTest::addColumn<QString>("shaderDir");   // MESA_SHADER_CACHE_DIR
    QTest::addColumn<QString>("glslDir");     // MESA_GLSL_CACHE_DIR, the older name
    QTest::addColumn<bool>("off");
    // The rows show the order of the checks. A shader folder of its own counts before the cache
    // home. MESA_SHADER_CACHE_DIR counts before MESA_GLSL_CACHE_DIR. A folder that is not made yet
    // counts by the file system it would be made on.
    QTest::newRow("cache folder with room") << "room" << "" << "" << false;
    QTest::newRow("full cache folder") << "full" << "" << "" << true;
    QTest::newRow("own folder with room") << "full" << "room" << "" << false;
    QTest::newRow("own folder full, not made yet") << "room" << "full/mesa" << "" << true;
    QTest::newRow("older name, full") << "room" << "" << "full" << true;
    QTest::newRow("current name first") << "room" << "room" << "full" << false;
}

void TestDocParts::shaderCacheOffWithoutRoom() {
    QFETCH(QString, cacheHome);
    QFETCH(QString, shaderDir);
    QFETCH(QString, glslDir);
    QFETCH(bool, off);
    QTemporaryDir room;
    QVERIFY(room.isValid());
    // The test is skipped with the reason given where the small file system cannot be mounted.
    // Otherwise Fill leaves it without room for any file.
    SmallFs fs(m_dir.filePath(QStringLiteral("full")), 4096);
    if (!fs.IsMounted())
        QSKIP(qPrintable(fs.Reason()));
    QVERIFY(fs.Fill());
    // Maps a row's word to a path. "room" becomes the fresh temporary folder. Any other word
    // becomes a path under m_dir, so "full/mesa" lies inside the full mount. An empty word gives
    // no value.
    const auto place = [&](const QString& name) -> QByteArray {
        if (name.isEmpty())
            return QByteArray();
        return QFile::encodeName(name == QLatin1String("room") ? room.path() : m_dir.filePath(name));
    };
    const char* const names[] = {"XDG_CACHE_HOME", "MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR",
                                 "MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE"};
    // Values go to the names by position, and an empty value unsets the variable. Both DISABLE
    // variables are passed empty, so each row starts with them unset.
    const auto setAll = [&](const QList<QByteArray>& values) {
        for (int i = 0; i < values.size(); ++i)
            values.at(i).isEmpty() ? qunsetenv(names[i]) : qputenv(names[i], values.at(i));
    };
    QList<QByteArray> saved;
    for (const char* name : names)
        saved << qgetenv(name);
    // The guard puts back all five variables when the row ends, even when a QCOMPARE fails and
    // returns early.
    const auto restore = qScopeGuard([&] { setAll(saved); });
    setAll({place(cacheHome), place(shaderDir), place(glslDir), {}, {}});

    // When it turns the cache off, both the current and the older disable variable must read
    // "true". Otherwise neither may be set.
    QCOMPARE(GlShaderCache::OffWhenNoRoom(), off);
    QCOMPARE(qgetenv("MESA_SHADER_CACHE_DISABLE"), off ? QByteArray("true") : QByteArray());
    QCOMPARE(qgetenv("MESA_GLSL_CACHE_DISABLE"), off ? QByteArray("true") : QByteArray());
}

// The expected text is built from the running system's product type and kernel version, so it
// matches on any machine.
void TestDocParts::webUserAgent() {
    const QString expected = QStringLiteral("Mozilla/5.0; %1/%2; AppleWebKit kestuDesktop/2.0.6.6")
                                 .arg(QSysInfo::productType(), QSysInfo::kernelVersion());
    QCOMPARE(GetUserAgent(), expected);
}

void TestDocParts::iconsByDensityFolder() {
    // Registers the compiled-in images, so that the :/img paths resolve in this test binary.
    Q_INIT_RESOURCE(kestu_images_doc);
    DataCenter* dc = DataCenter::getInstance();
    // There is one folder per pixel density: x1, x2 and x3.
    dc->LoadPixmap(QStringLiteral(":/img/x1/"), QStringLiteral(":/img/x2/"), QStringLiteral(":/img/x3/"));
    // At pixel ratio 1 a normal icon comes from the first folder, a big one
    // from the second.
    const struct {
        const char* name;
        QSize size;
    } icons[] = {{"top_refresh", {14, 14}},          {"top_refresh_blue", {14, 14}}, {"top_refresh_grey", {14, 14}},
                 {"guanbi_normal", {22, 22}},        {"zuidahua_press", {22, 22}},   {"chuangkouhua_hover", {22, 22}},
                 {"wihte_zuixiaohua_normal", {22, 22}}};
    for (const auto& icon : icons) {
        QPixmap* normal = nullptr;
        QPixmap* big = nullptr;
        // GetPixmap fills the pointer it is given. false asks for the normal size and true for the
        // big one, which must be twice the size in each direction: 14×14 gives 28×28.
        dc->GetPixmap(QLatin1String(icon.name), normal, false);
        dc->GetPixmap(QLatin1String(icon.name), big, true);
        QVERIFY2(normal && !normal->isNull(), icon.name);
        QCOMPARE(normal->size(), icon.size);
        QCOMPARE(big->size(), icon.size * 2);
    }
    // A name without an image gives the empty "unknown" one.
    QPixmap* missing = nullptr;
    dc->GetPixmap(QStringLiteral("left"), missing, false);
    // The pointer is set but the pixmap is null, so a caller gets an object rather than nullptr.
    QVERIFY(missing && missing->isNull());
}

// QTEST_MAIN creates an application object with a GUI, which QPixmap needs. A GUI-less main would
// not do here.
QTEST_MAIN(TestDocParts)
#include "tst_docparts.moc"
