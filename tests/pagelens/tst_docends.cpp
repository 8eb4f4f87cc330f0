// The document viewer's ends as a process, with the stand-in host and
// service: ended by SIGTERM 1 s after its start and opened again 0.3 s
// later with another document, the closing viewer gave its names up as its
// window closed, before its web engine settles, so that the new start
// takes them and shows the document, and the closing one takes no record.
#include "appid.h"
#include "lineprocess.h"
#include "log.h"
#include "standinservice.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>
#include <unistd.h>

namespace {
// How long what surely comes may take: a sanitizer build of the viewer and
// its web engine on a machine loaded many times over.
constexpr int kWaitMs = 60000;

const QString kCookie = QStringLiteral("UID=10001_doc");

QString Program() {
    return BuildPath(QStringLiteral("pagelens/pagelens"));
}

QString LockName() {
    return QStringLiteral("pagelens_%1-lockfile").arg(QLatin1String(AppId::kPagelens));
}

QString Send(const QJsonObject& record) {
    QJsonObject r = record;
    r.insert(QStringLiteral("kind"), QStringLiteral("doc"));
    r.insert(QStringLiteral("cookie"), kCookie);
    return QStringLiteral("send ") + QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact));
}

}   // namespace

class TestDocEnds : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void reopenedWhileSettling();

private:
    QProcessEnvironment Env(const QString& tmp) const;

    StandinService m_service;
    QString m_config;
};

void TestDocEnds::initTestCase() {
    LogManager::GetInstance()->SetLevel(4);
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X server: DISPLAY is not set (test.sh starts Xvfb)");
    QVERIFY2(QFileInfo(Program()).isExecutable(), qPrintable(Program()));
    QVERIFY2(QFileInfo(StandinProgram()).isExecutable(), qPrintable(StandinProgram()));
    const QJsonObject state{
        {"users", QJsonArray{QJsonObject{{"user_id", "10001"}, {"cookie", kCookie}}}},
        {"documents", QJsonObject{{"pk1", QJsonObject{{"prew_url", "{base}/echo/doc-one"}}},
                                  {"pk2", QJsonObject{{"prew_url", "{base}/echo/doc-two"}}}}}};
    QVERIFY2(m_service.Start(state), qPrintable(m_service.Error()));
    m_config = m_service.WriteClientConfig({QStringLiteral("web_domain=127.0.0.1")});
    QVERIFY(!m_config.isEmpty());
}

QProcessEnvironment TestDocEnds::Env(const QString& tmp) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp);
    env.insert(QStringLiteral("PATH"), PathWithoutHost());
    env.insert(QStringLiteral("KESTU_SERVICE_CONFIG"), m_config);
    env.insert(QStringLiteral("KESTU_LOG_LEVEL"), QStringLiteral("1"));
    env.insert(QStringLiteral("KESTU_STANDIN_IDLE_MS"), QStringLiteral("300000"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (::geteuid() == 0)
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    // The web engine's own blocks at its end are no matter here (its leak
    // check is tst_docstartup's).
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    return env;
}

// The run: the viewer ended 1 s after its start, while its web
// engine settles (it was closed within 3 s of switching the engine's cache
// off), and opened again 0.3 s later with another document. Before, the
// new start was refused ("has run") while the closing viewer kept its
// names, and the host's record went to the closing one, which showed the
// document for a moment and ended: nothing showed it.
void TestDocEnds::reopenedWhileSettling() {
    // Short, so that the socket's name fits wherever the suite runs.
    QTemporaryDir folder(QStringLiteral("/tmp/kestu-reopen-XXXXXX"));
    QVERIFY(folder.isValid());
    const QProcessEnvironment env = Env(folder.path());
    std::unique_ptr<LineProcess> host = StartLockedStandin(env);
    QVERIFY(host);
    QVERIFY(m_service.ClearRequests());

    LineProcess first(Program(), {}, env);
    QElapsedTimer sinceStart;
    QVERIFY(first.Start());
    sinceStart.start();
    host->Write(QStringLiteral("connect pagelens %1").arg(kWaitMs));
    host->Write(Send({{"id", "d1"}, {"pick", "pk1"}}));
    // A signal before the lock ends the viewer outright (it holds nothing
    // then); after it, 1 s after the start.
    const QString lock = folder.filePath(LockName());
    QVERIFY2(QTest::qWaitFor([&] { return QFileInfo::exists(lock) || !first.IsRunning(); }, kWaitMs),
             first.Stderr().right(3000).constData());
    if (sinceStart.elapsed() < 1000)
        QTest::qWait(int(1000 - sinceStart.elapsed()));
    QCOMPARE(::kill(static_cast<pid_t>(first.Pid()), SIGTERM), 0);
    QVERIFY2(QTest::qWaitFor([&] { return first.Stderr().contains("SIGTERM: the window closes"); }, kWaitMs),
             first.Stderr().right(3000).constData());

    // The host opens the next document 0.3 s later: a new start.
    QTest::qWait(300);
    LineProcess second(Program(), {}, env);
    QVERIFY(second.Start());
    const int connected = host->LinesOf(QStringLiteral("CONNECTED")).size();
    host->Write(QStringLiteral("connect pagelens %1").arg(kWaitMs));
    host->Write(Send({{"id", "d2"}, {"pick", "pk2"}}));
    QVERIFY2(QTest::qWaitFor([&] { return host->LinesOf(QStringLiteral("CONNECTED")).size() > connected; },
                             kWaitMs + 5000),
             qPrintable(host->Lines().join(QLatin1Char('\n'))));

    // The new start shows it: the record is its, and the page the service
    // made for the document is painted (its picture fetched after it).
    QVERIFY2(QTest::qWaitFor([&] { return second.Stderr().contains("coming a new connection : d2"); }, kWaitMs),
             qPrintable(QStringLiteral("the new start:\n%1\nthe closing one:\n%2")
                            .arg(QString::fromLocal8Bit(second.Stderr().right(3000)),
                                 QString::fromLocal8Bit(first.Stderr().right(3000)))));
    const auto painted = [&] {
        bool page = false;
        for (const QJsonValue& request : m_service.Requests()) {
            const QString path = request.toObject().value(QStringLiteral("path")).toString();
            if (path == QLatin1String("/echo/doc-two"))
                page = true;
            else if (page && path == QLatin1String("/echo/rendered.png"))
                return true;
        }
        return false;
    };
    QVERIFY2(QTest::qWaitFor(painted, kWaitMs), second.Stderr().right(3000).constData());
    QVERIFY2(second.IsRunning(), second.Stderr().right(3000).constData());

    // The closing one took no record after its close and ended cleanly.
    QVERIFY2(first.WaitFinished(kWaitMs), first.Stderr().right(3000).constData());
    QVERIFY2(first.Process().exitStatus() == QProcess::NormalExit && first.Process().exitCode() == 0 &&
                 !first.Stderr().contains("DEADLYSIGNAL"),
             first.Stderr().right(3000).constData());
    QVERIFY2(!first.Stderr().contains("coming a new connection : d2"), first.Stderr().right(3000).constData());
}

QTEST_GUILESS_MAIN(TestDocEnds)
#include "tst_docends.moc"
