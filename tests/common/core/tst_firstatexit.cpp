// What must come first when the process ends through exit() runs before the
// process's own clean-up (here an atexit() handler stands for it), on the
// armed thread that calls exit(): the GUI thread or a worker thread. When a
// second thread calls exit() while the first one's steps still run (a
// worker while the GUI thread stops the render threads), it waits for them:
// the process's clean-up never runs under steps that are still at work.
// Each case runs in a child process of its own, this program started again.
#include "basethread.h"
#include "firstatexit.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
const char kChildEnv[] = "KESTU_FIRSTATEXIT_CASE";

std::atomic<bool> g_handlerRan{false};
std::atomic<bool> g_workerExits{false};

// One line on the standard output, with a system call only (also from
// within exit()).
void Say(const char* line) {
    (void)!::write(1, line, std::strlen(line));
    (void)!::write(1, "\n", 1);
}

void Handler() {
    Say("atexit handler");
    g_handlerRan = true;
}

// A worker thread that ends the process through exit() as soon as it runs.
class ExitingThread : public CBaseThread {
public:
    void run() override {
        CBaseThread::run();
        g_workerExits = true;
        std::exit(3);
    }
};

// Waits at most `ms` for `flag`.
bool WaitFor(const std::atomic<bool>& flag, int ms) {
    for (int waited = 0; !flag && waited < ms; waited += 5)
        ::usleep(5000);
    return flag;
}

void Step() {
    Say("step");
}

// The GUI thread's step, at work when a worker thread ends the process
// too: the worker's exit() must not go on to the clean-up meanwhile. The
// step ends the process itself, as the players' step does.
void StepWhileWorkerExits() {
    Say("step begins");
    auto* worker = new ExitingThread;
    worker->start();
    if (!WaitFor(g_workerExits, 60000))
        Say("the worker did not run");
    // Time for the worker's exit() to run ahead, were it let.
    WaitFor(g_handlerRan, 2000);
    Say("step ends");
    ::_exit(0);
}

int RunCase(const QByteArray& which) {
    if (which == "gui") {
        FirstAtExit::Add(Step);
        FirstAtExit::ArmThisThread();
        std::atexit(Handler);
        std::exit(2);
    }
    if (which == "worker") {
        FirstAtExit::Add(Step);
        std::atexit(Handler);
        auto* worker = new ExitingThread;
        worker->start();
        for (;;)
            ::pause();
    }
    if (which == "both") {
        FirstAtExit::Add(StepWhileWorkerExits);
        FirstAtExit::ArmThisThread();
        std::atexit(Handler);
        std::exit(2);
    }
    return 99;
}
}   // namespace

class TestFirstAtExit : public QObject {
    Q_OBJECT

private slots:
    void stepsComeFirst_data();
    void stepsComeFirst();
};

void TestFirstAtExit::stepsComeFirst_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QStringList>("lines");   // what the child says, in order
    QTest::addColumn<int>("code");
    QTest::newRow("exit() on the GUI thread") << "gui" << QStringList{"step", "atexit handler"} << 2;
    QTest::newRow("exit() on a worker thread") << "worker" << QStringList{"step", "atexit handler"} << 3;
    QTest::newRow("exit() on a worker while the GUI thread's steps run")
        << "both" << QStringList{"step begins", "step ends"} << 0;
}

void TestFirstAtExit::stepsComeFirst() {
    QFETCH(QString, which);
    QFETCH(QStringList, lines);
    QFETCH(int, code);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildEnv), which);
    // The child ends with its threads at work: nothing of it is a leak.
    env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    const QStringList said = QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(said.join(QStringLiteral(" / ")), lines.join(QStringLiteral(" / ")));
    QCOMPARE(child.exitCode(), code);
}

// The child process runs one case and ends as it does; otherwise the tests
// run.
int main(int argc, char** argv) {
    const QByteArray which = qgetenv(kChildEnv);
    if (!which.isEmpty()) {
        QCoreApplication app(argc, argv);
        return RunCase(which);
    }
    QCoreApplication app(argc, argv);
    TestFirstAtExit test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_firstatexit.moc"
