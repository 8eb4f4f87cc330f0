// The service configuration: the keys of the INI file with their defaults
// and refusals, which hosts count as the service's web hosts and which
// origins (scheme, host and port) as its web pages.
#include "serviceconfig.h"

#include <QTemporaryDir>
#include <QtTest>

class TestServiceConfig : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Loads a configuration of `lines` and returns it.
    ServiceConfig LoadLines(const QStringList& lines) {
        // Every case writes to this same file, and the Truncate flag below leaves only the lines
        // of this call in it. Each case expects the keys it does not write to come back at their
        // defaults, even after earlier cases set other values.
        const QString path = m_dir.filePath(QStringLiteral("service.conf"));
        QFile f(path);
        // If the file cannot be opened, a default-constructed ServiceConfig is returned, and the
        // case then fails on its comparisons.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return ServiceConfig();
        // The lines go under a [General] group, with a newline after the last one. For example,
        // {"a=1"} writes "[General]\na=1\n" as UTF-8. An empty list writes only the group header.
        f.write((QStringLiteral("[General]\n") + lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        f.close();
        // Load must come before Current(): the fields are read from the configuration Current()
        // returns after this load, not from Load itself.
        ServiceConfig::Load(path);
        return ServiceConfig::Current();
    }

private slots:
    void keys();
    void refusedValues_data();
    void refusedValues();
    void webHost_data();
    void webHost();
    void playHosts_data();
    void playHosts();
    void webOrigin_data();
    void webOrigin();
};

void TestServiceConfig::keys() {
    // With no keys written, the defaults show: the salt "680912", no debug port (0) and the web
    // domain "kestu.example". Only the video base and second domain are checked for being
    // non-empty.
    const ServiceConfig d = LoadLines({});
    QCOMPARE(d.thumbSalt, QStringLiteral("680912"));
    QCOMPARE(d.remoteDebugPort, 0);
    QCOMPARE(d.webDomain, QStringLiteral("kestu.example"));
    QVERIFY(!d.videoBase.isEmpty());
    QVERIFY(!d.webDomain2.isEmpty());

    // Every key is set at once and each is read back unchanged, including a web domain written as
    // an IP address and a video base with its own port.
    const ServiceConfig c = LoadLines({QStringLiteral("thumb_salt=123456"), QStringLiteral("web_domain=127.0.0.1"),
                                       QStringLiteral("video_base=http://127.0.0.2:81"),
                                       QStringLiteral("web_domain2=share.example"),
                                       QStringLiteral("remote_debug_port=9222")});
    QCOMPARE(c.thumbSalt, QStringLiteral("123456"));
    QCOMPARE(c.webDomain, QStringLiteral("127.0.0.1"));
    QCOMPARE(c.videoBase, QStringLiteral("http://127.0.0.2:81"));
    QCOMPARE(c.webDomain2, QStringLiteral("share.example"));
    QCOMPARE(c.remoteDebugPort, 9222);
}

// Each row writes one value the loader must refuse. The salt and port columns hold the defaults,
// so a refused value leaves the default in place rather than a changed or partial one.
void TestServiceConfig::refusedValues_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("salt");
    QTest::addColumn<int>("port");
    // The salt needs six digits: five is too few.
    QTest::newRow("salt too short") << "thumb_salt=12345" << "680912" << 0;
    QTest::newRow("salt not digits") << "thumb_salt=12a456" << "680912" << 0;
    // The value is quoted with an escaped \n inside, so the read value is six digits plus a line
    // end, seven characters. It is refused even though it starts with a valid salt.
    QTest::newRow("salt with a line end") << "thumb_salt=\"123456\\n\"" << "680912" << 0;
    QTest::newRow("port not a number") << "remote_debug_port=x" << "680912" << 0;
    // 65536 is one past 65535, the largest port number.
    QTest::newRow("port too large") << "remote_debug_port=65536" << "680912" << 0;
    QTest::newRow("port negative") << "remote_debug_port=-1" << "680912" << 0;
    // An explicit 0 reads back as 0, the same value as the default.
    QTest::newRow("port off") << "remote_debug_port=0" << "680912" << 0;
}

void TestServiceConfig::refusedValues() {
    QFETCH(QString, line);
    QFETCH(QString, salt);
    QFETCH(int, port);
    // The row's line is the only key in the file.
    const ServiceConfig c = LoadLines({line});
    QCOMPARE(c.thumbSalt, salt);
    QCOMPARE(c.remoteDebugPort, port);
}

void TestServiceConfig::webHost_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("web");
    QTest::newRow("web host") << "https://www.kestu.example/s/abc" << true;
    QTest::newRow("web host, other port and scheme") << "http://www.kestu.example:8080/" << true;
    QTest::newRow("web host, capitals") << "https://WWW.Kestu.Example/" << true;
    QTest::newRow("web domain itself") << "https://kestu.example/" << true;
    QTest::newRow("test web host") << "https://www.kestutest.example/" << true;
    QTest::newRow("test web domain") << "https://kestutest.example/" << true;
    // Only www and the bare domain count, not other names under the domain.
    QTest::newRow("other host of the domain") << "https://api.kestu.example/" << false;
    // A plain text suffix or prefix test on the host would accept this row and the next one; the
    // rows expect the whole host to match.
    QTest::newRow("domain as a suffix") << "https://evilkestu.example/" << false;
    QTest::newRow("domain as a prefix") << "https://kestu.example.evil.example/" << false;
    // Only the URL's host counts. In the "user part" row the host is evil.example, because the
    // text before '@' is the user name.
    QTest::newRow("in the path") << "https://evil.example/www.kestu.example" << false;
    QTest::newRow("in the user part") << "https://www.kestu.example@evil.example/" << false;
    // The second web domain (see playHosts) is not a web host.
    QTest::newRow("second domain") << "https://kestushare.example/" << false;
    // A file URL has an empty host, and "::" gives no host at all; both rows expect false.
    QTest::newRow("no host") << "file:///tmp/a.pdf" << false;
    QTest::newRow("not a url") << "::" << false;
}

void TestServiceConfig::webHost() {
    QFETCH(QString, url);
    QFETCH(bool, web);
    // The domain is written with a leading dot, yet the rows expect the same hosts as for
    // "kestu.example".
    const ServiceConfig c = LoadLines({QStringLiteral("web_domain=.kestu.example")});
    QCOMPARE(c.IsServiceWebHost(QUrl(url)), web);
}

// A video host is "v." under the domain or its test form. The second column holds the second web
// domain and any name under it, matched on whole labels with case ignored.
void TestServiceConfig::playHosts_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("second");
    QTest::newRow("video host") << "https://v.kestu.example/play?pickcode=a" << true << false;
    QTest::newRow("test video host") << "https://v.kestutest.example/" << true << false;
    QTest::newRow("video host in the path") << "https://evil.example/v.kestu.example" << false << false;
    QTest::newRow("video host as a prefix") << "https://v.kestu.example.evil.example/" << false << false;
    QTest::newRow("second domain") << "https://kestushare.example/s/x" << false << true;
    // A subdomain of the second domain counts, unlike the web hosts, where only www and the bare
    // domain count.
    QTest::newRow("under the second domain") << "https://www.KestuShare.example/" << false << true;
    QTest::newRow("second domain as a suffix only") << "https://evilkestushare.example/" << false << false;
    QTest::newRow("second domain in the query") << "https://evil.example/?u=kestushare.example" << false << false;
    // A web host is neither a video host nor under the second domain.
    QTest::newRow("web host") << "https://www.kestu.example/" << false << false;
}

void TestServiceConfig::playHosts() {
    QFETCH(QString, url);
    QFETCH(bool, video);
    QFETCH(bool, second);
    const ServiceConfig c = LoadLines({QStringLiteral("web_domain=.kestu.example")});
    QCOMPARE(c.IsVideoHost(QUrl(url)), video);
    QCOMPARE(c.IsSecondWebDomain(QUrl(url)), second);
    // The web hosts, as the page objects' script knows them.
    QCOMPARE(c.ServiceWebHosts(), (QStringList{QStringLiteral("www.kestu.example"), QStringLiteral("www.kestutest.example"),
                                               QStringLiteral("kestu.example"), QStringLiteral("kestutest.example")}));
}

void TestServiceConfig::webOrigin_data() {
    QTest::addColumn<QString>("webBase");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("origin");
    const QString https = QStringLiteral("https://www.kestu.example");
    const QString http = QStringLiteral("http://www.kestu.example:8080");
    QTest::newRow("web host") << https << "https://www.kestu.example/s/a?x=1" << true;
    // 443 written out is the https default, so this is the same origin as no port.
    QTest::newRow("web host, default port written") << https << "https://www.kestu.example:443/" << true;
    // Scheme and host compare without regard to case.
    QTest::newRow("web host, capitals") << https << "HTTPS://WWW.Kestu.Example/" << true;
    QTest::newRow("web host over http") << https << "http://www.kestu.example/" << false;
    QTest::newRow("web host, other port") << https << "https://www.kestu.example:8443/" << false;
    QTest::newRow("web domain") << https << "https://kestu.example/" << true;
    QTest::newRow("web domain over http") << https << "http://kestu.example/" << false;
    QTest::newRow("web domain, other port") << https << "https://kestu.example:444/" << false;
    QTest::newRow("test web host") << https << "https://www.kestutest.example/" << true;
    QTest::newRow("test web domain") << https << "https://kestutest.example/" << true;
    QTest::newRow("other host of the domain") << https << "https://api.kestu.example/" << false;
    QTest::newRow("in the path") << https << "https://evil.example/www.kestu.example" << false;
    QTest::newRow("local file") << https << "file:///tmp/a.pdf" << false;
    QTest::newRow("other scheme") << https << "ftp://www.kestu.example/" << false;
    QTest::newRow("http web base") << http << "http://www.kestu.example:8080/a" << true;
    // With no port, http means port 80, not the base's 8080, so the origin is refused.
    QTest::newRow("http web base, other port") << http << "http://www.kestu.example/" << false;
    QTest::newRow("http web base, https") << http << "https://www.kestu.example:8080/" << false;
    QTest::newRow("http web base, test host") << http << "http://www.kestutest.example:8080/" << true;
    QTest::newRow("http web base, web domain over http") << http << "http://kestu.example/" << false;
    // The bare domain stays on https at 443 even when the web base is http.
    QTest::newRow("http web base, web domain") << http << "https://kestu.example/" << true;
}

void TestServiceConfig::webOrigin() {
    QFETCH(QString, webBase);
    QFETCH(QString, url);
    QFETCH(bool, origin);
    const ServiceConfig c = LoadLines({QStringLiteral("web_base=") + webBase, QStringLiteral("web_domain=.kestu.example")});
    // For every row, this check and membership of the URL's origin in ServiceWebOrigins() must
    // give the same answer.
    QCOMPARE(c.IsServiceWebOrigin(QUrl(url)), origin);
    // The page's own writing of its origin is what the list holds.
    QCOMPARE(c.ServiceWebOrigins().contains(ServiceConfig::OriginOf(QUrl(url))), origin);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication; no widgets are needed.
QTEST_GUILESS_MAIN(TestServiceConfig)
#include "tst_serviceconfig.moc"
