// The document viewer as a process: a second instance ends at once, a host
// record shows its page with the login cookies, "EXIT" and a freed host
// lock end the process, remote debugging listens on the loopback address
// alone, only when configured, a full cache folder neither stops it nor
// keeps it from its host (it ends on "EXIT"), and the host's death is seen
// also when the temporary folder has no room left.
#include "appid.h"
#include "lineprocess.h"
#include "log.h"
#include "otheruser.h"
#include "singleinstance.h"
#include "smallfs.h"
#include "standinservice.h"

#include <QJsonDocument>
#include <QLockFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <unistd.h>

class TestDocStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void secondInstanceExitsAtOnce();
    void otherUsersServerNameStopsViewer();
    void pageShownThenExit();
    void hostLockFreedEndsViewer();
    void hostDeathSeenWithFullTempFolder();
    void fullCacheFolder();

private:
    QProcessEnvironment Env(const QStringList& config = {});
    // A viewer connected to a locked stand-in host; `cacheHome`: its cache
    // folder, when not the test's own.
    bool StartPair(const QStringList& config = {}, const QString& cacheHome = QString());
    bool Send(const QJsonObject& record);
    // The host's "EXIT" sent, and the viewer ended by it (the web engine's
    // end, under a leak check). The viewer may take the record and close
    // its end of the link before the host has seen its write done: the
    // host then reports the write cut by that close, and only the viewer's
    // end tells that the record reached it.
    bool EndByExit();

    StandinService m_service;
    std::unique_ptr<LineProcess> m_host;
    std::unique_ptr<LineProcess> m_viewer;
    QTemporaryDir m_scratch;
    QString m_lsanFile;
};

void TestDocStartup::initTestCase() {
    LogManager::GetInstance()->SetLevel(4);
    QVERIFY2(QFileInfo(BuildPath(QStringLiteral("pagelens/pagelens"))).isExecutable(), "pagelens not built");
    QVERIFY2(m_service.Start(), qPrintable(m_service.Error()));
}

void TestDocStartup::cleanup() {
    m_viewer.reset();
    m_host.reset();
}

QProcessEnvironment TestDocStartup::Env(const QStringList& config) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTU_SERVICE_CONFIG"),
               m_service.WriteClientConfig(QStringList{QStringLiteral("web_domain=127.0.0.1")} + config));
    if (::geteuid() == 0)
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    if (!env.value(QStringLiteral("DISPLAY")).isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // No host program may be started by the viewer.
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    // The suite's leak rules plus the web engine's calloc() blocks (see
    // webtestkit.h).
    if (m_lsanFile.isEmpty()) {
        QFile base(QDir(qEnvironmentVariable("KESTU_SOURCE_DIR")).filePath(QStringLiteral("tests/lsan.supp")));
        QFile out(m_scratch.filePath(QStringLiteral("lsan-web.supp")));
        if (base.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) {
            out.write(base.readAll() + "\nleak:__interceptor_calloc\n");
            m_lsanFile = out.fileName();
        }
    }
    if (!m_lsanFile.isEmpty())
        env.insert(QStringLiteral("LSAN_OPTIONS"),
                   QStringLiteral("suppressions=%1:print_suppressions=0").arg(m_lsanFile));
    return env;
}

bool TestDocStartup::StartPair(const QStringList& config, const QString& cacheHome) {
    m_host = StartLockedStandin();
    if (!m_host)
        return false;
    QProcessEnvironment env = Env(config);
    if (!cacheHome.isEmpty())
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
    m_viewer = std::make_unique<LineProcess>(BuildPath(QStringLiteral("pagelens/pagelens")), QStringList{}, env);
    if (!m_viewer->Start())
        return false;
    m_host->Write(QStringLiteral("connect pagelens 60000"));
    return !m_host->WaitResult(QStringLiteral("CONNECTED"), 60000).isEmpty();
}

bool TestDocStartup::Send(const QJsonObject& record) {
    QJsonObject r = record;
    r.insert(QStringLiteral("kind"), QStringLiteral("doc"));
    m_host->Write(QStringLiteral("send ") + QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact)));
    if (!m_host->WaitResult(QStringLiteral("SENT")).isEmpty())
        return true;
    // Why: the host's last lines and the viewer's log.
    qWarning("the host did not send the record; its last lines:\n%s\nthe viewer's log:\n%s",
             qPrintable(m_host->Lines().mid(qMax(0, m_host->Lines().size() - 8)).join(QLatin1Char('\n'))),
             m_viewer ? m_viewer->Stderr().right(4000).constData() : "(none)");
    return false;
}

bool TestDocStartup::EndByExit() {
    const auto results = [this] {
        return m_host->LinesOf(QStringLiteral("SENT")).size() + m_host->LinesOf(QStringLiteral("ERROR")).size();
    };
    const int before = results();
    m_host->Write(QStringLiteral(R"(send {"kind":"doc","id":"EXIT"})"));
    if (QTest::qWaitFor([&] { return results() > before; }, 60000) && m_viewer->WaitFinished(60000))
        return true;
    qWarning("the viewer did not end on the host's EXIT; the host's last lines:\n%s\nthe viewer's log:\n%s",
             qPrintable(m_host->Lines().mid(qMax(0, m_host->Lines().size() - 8)).join(QLatin1Char('\n'))),
             m_viewer->Stderr().right(4000).constData());
    return false;
}

void TestDocStartup::secondInstanceExitsAtOnce() {
    // A running process (this test) holds the viewer's lock; the host's lock
    // is free, so a viewer that went on would try to start the host.
    QLockFile own(LockFilePath(QStringLiteral("pagelens"), QLatin1String(AppId::kPagelens)));
    QVERIFY(own.tryLock(5000));
    LineProcess second(BuildPath(QStringLiteral("pagelens/pagelens")), {}, Env());
    QVERIFY(second.Start());
    QVERIFY(second.WaitFinished(30000));
    QCOMPARE(second.Process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.Process().exitCode(), 0);
    QVERIFY(!IsHostRunning());
}

void TestDocStartup::otherUsersServerNameStopsViewer() {
    QString reason;
    if (!OtherUser::CanSwitch(reason))
        QSKIP(qPrintable(reason));
    OtherUser::SharedFolder shared;
    QVERIFY(shared.IsValid());
    // Another user listens under the viewer's server name first.
    const QString path = shared.FilePath(QLatin1String(AppId::kPagelens));
    OtherUser::Child other;
    QVERIFY2(OtherUser::MakeNameFirst(other, path, true), "the other user could not make its socket");

    QProcessEnvironment env = Env();
    env.insert(QStringLiteral("TMPDIR"), shared.Path());
    env.insert(QStringLiteral("KESTU_LOG_LEVEL"), QStringLiteral("3"));
    m_viewer = std::make_unique<LineProcess>(BuildPath(QStringLiteral("pagelens/pagelens")), QStringList{}, env);
    QVERIFY(m_viewer->Start());
    QVERIFY2(QTest::qWaitFor([this] { return m_viewer->Stderr().contains("belongs to another user"); }, 60000),
             m_viewer->Stderr().constData());
    QVERIFY(m_viewer->Stderr().contains(QFile::encodeName(path)));
    QTest::qWait(1000);
    QVERIFY(!m_viewer->Stderr().contains("has run"));
    if (!m_viewer->IsRunning())
        QCOMPARE(m_viewer->Process().exitCode(), 1);
    QCOMPARE(OtherUser::OwnerOf(path), static_cast<qint64>(OtherUser::kUid));
    QVERIFY(!QFileInfo::exists(shared.FilePath(QStringLiteral("pagelens_%1-lockfile").arg(AppId::kPagelens))));
}

void TestDocStartup::pageShownThenExit() {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X server: DISPLAY is not set (test.sh starts Xvfb)");
    // A free port for remote debugging.
    int port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    QVERIFY(StartPair({QStringLiteral("remote_debug_port=%1").arg(port)}));
    const QString url = m_service.Base() + QStringLiteral("/echo/process");
    QVERIFY(Send({{"cookie", "UID=1001; CID=a=b"}, {"url", url}}));
    QTRY_VERIFY_WITH_TIMEOUT(!m_service.Requests(QStringLiteral("/echo/rendered.png")).isEmpty(), 60000);
    const QJsonObject headers =
        m_service.Requests(QStringLiteral("/echo/process")).first().toObject().value("headers").toObject();
    QStringList cookies = headers.value(QStringLiteral("cookie")).toString().split(QStringLiteral("; "));
    cookies.sort();
    QCOMPARE(cookies, (QStringList{QStringLiteral("CID=a=b"), QStringLiteral("UID=1001")}));
    QVERIFY(headers.value(QStringLiteral("user-agent")).toString().endsWith(QStringLiteral("kestuDesktop/2.0.6.6")));

    // Remote debugging answers on 127.0.0.1 ...
    QNetworkAccessManager net;
    QNetworkReply* reply = net.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/json/version").arg(port))));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 60000);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QVERIFY(reply->readAll().contains("Browser"));
    delete reply;
    // ... and on no other address.
    QTcpSocket other;
    other.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), static_cast<quint16>(port));
    QVERIFY(!other.waitForConnected(3000));

    QVERIFY(EndByExit());
    QCOMPARE(m_viewer->Process().exitStatus(), QProcess::NormalExit);
    QVERIFY2(m_viewer->Process().exitCode() == 0, m_viewer->Stderr().right(4000).constData());
    // Nothing was ever sent back.
    QCOMPARE(m_host->LinesOf(QStringLiteral("MAININFOR")), QStringList());
}

void TestDocStartup::hostLockFreedEndsViewer() {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X server: DISPLAY is not set (test.sh starts Xvfb)");
    QVERIFY(StartPair());
    m_host->Write(QStringLiteral("release"));
    QVERIFY(!m_host->WaitResult(QStringLiteral("RELEASED")).isEmpty());
    // The next 3-s check ends it (the web engine's end, under a leak check).
    QVERIFY2(m_viewer->WaitFinished(60000), m_viewer->Stderr().right(4000).constData());
    QVERIFY2(m_viewer->Process().exitCode() == 0, m_viewer->Stderr().right(4000).constData());
}

// The host is killed (its lock stays behind) while the temporary folder has
// no room, so that its stale lock can neither be taken over nor removed.
void TestDocStartup::hostDeathSeenWithFullTempFolder() {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X server: DISPLAY is not set (test.sh starts Xvfb)");
    // The web engine's files of a run have room; a short path, for the
    // server's socket.
    QTemporaryDir mountPoint(QStringLiteral("/tmp/kestu-small-XXXXXX"));
    SmallFs small(mountPoint.filePath(QStringLiteral("tmp")), 4096 * 1024);
    if (!small.IsMounted())
        QSKIP(qPrintable(small.Reason()));
    const QByteArray tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(small.Path()));
    const bool paired = StartPair();
    qputenv("TMPDIR", tmp);
    QVERIFY(paired);
    QVERIFY(small.Fill());
    m_host->Process().kill();
    QVERIFY(m_host->WaitFinished(10000));
    QVERIFY2(m_viewer->WaitFinished(60000), m_viewer->Stderr().right(4000).constData());
    QVERIFY2(m_viewer->Process().exitCode() == 0, m_viewer->Stderr().right(4000).constData());
    m_viewer.reset();
    m_host.reset();
}

void TestDocStartup::fullCacheFolder() {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X server: DISPLAY is not set (test.sh starts Xvfb)");
    SmallFs cache(m_scratch.filePath(QStringLiteral("cache")), 64 * 1024);
    if (!cache.IsMounted())
        QSKIP(qPrintable(cache.Reason()));
    QVERIFY(cache.Fill());
    // The first paint of a page is where the GL library's cache faulted.
    QVERIFY(StartPair({}, cache.Path()));
    QVERIFY(Send({{"cookie", "UID=1001"}, {"url", m_service.Base() + QStringLiteral("/echo/process")}}));
    QTRY_VERIFY2_WITH_TIMEOUT(!m_service.Requests(QStringLiteral("/echo/rendered.png")).isEmpty() ||
                                  !m_viewer->IsRunning(),
                              m_viewer->Stderr().right(4000).constData(), 60000);
    // The page is painted shortly after it has loaded.
    QTest::qWait(5000);
    QVERIFY2(m_viewer->IsRunning(), m_viewer->Stderr().right(4000).constData());
    // Still reachable by its host, and ended by it.
    QVERIFY(EndByExit());
    QCOMPARE(m_viewer->Process().exitStatus(), QProcess::NormalExit);
    QVERIFY2(m_viewer->Process().exitCode() == 0, m_viewer->Stderr().right(4000).constData());
    m_viewer.reset();   // before the file system goes
}

QTEST_GUILESS_MAIN(TestDocStartup)
#include "tst_docstartup.moc"
