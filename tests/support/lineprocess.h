// A child process for process tests: its stdout collected as lines, its
// stdin open for script lines, killed and reaped when the object goes.
// Also the reading of the stand-in host's "WORD key=value ..." lines and
// of the start and end marks it leaves in a log file.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QtTest>
#include <csignal>
#include <memory>

class LineProcess {
public:
    LineProcess(const QString& program, const QStringList& args, const QProcessEnvironment& env)
        : m_process(new QProcess) {
        m_process->setProgram(program);
        m_process->setArguments(args);
        m_process->setProcessEnvironment(env);
        QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, [this] { Collect(); });
        QObject::connect(m_process.get(), &QProcess::readyReadStandardError,
                         [this] { m_stderr += m_process->readAllStandardError(); });
    }
    ~LineProcess() { Kill(); }
    LineProcess(const LineProcess&) = delete;
    LineProcess& operator=(const LineProcess&) = delete;

    bool Start() {
        m_process->start();
        if (!m_process->waitForStarted(10000))
            return false;
        m_pid = m_process->processId();
        return true;
    }
    void Kill() {
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(10000);
        }
    }
    void Write(const QString& line) {
        m_process->write(line.toUtf8() + '\n');
        m_process->waitForBytesWritten(5000);
    }
    void CloseInput() { m_process->closeWriteChannel(); }

    bool IsRunning() const { return m_process->state() != QProcess::NotRunning; }
    bool WaitFinished(int ms) {
        return QTest::qWaitFor([this] { return !IsRunning(); }, ms);
    }
    // The process id, also after the process ended.
    qint64 Pid() const { return m_pid; }
    QProcess& Process() { return *m_process; }
    QByteArray Stderr() {
        m_stderr += m_process->readAllStandardError();
        return m_stderr;
    }

    QStringList Lines() {
        Collect();
        return m_lines;
    }
    // Lines whose first word is `word`.
    QStringList LinesOf(const QString& word) {
        QStringList out;
        for (const QString& line : Lines())
            if (line == word || line.startsWith(word + QLatin1Char(' ')))
                out << line;
        return out;
    }
    // How long a line that surely comes may take: a sanitizer build on a
    // machine loaded many times over is that slow.
    static constexpr int kWaitMs = 60000;

    // Waits until at least `count` lines start with `word`; returns the last
    // of them (empty on time-out).
    QString WaitLine(const QString& word, int ms = kWaitMs, int count = 1) {
        (void)QTest::qWaitFor([&] { return LinesOf(word).size() >= count; }, ms);
        const QStringList lines = LinesOf(word);
        return lines.size() >= count ? lines.at(count - 1) : QString();
    }
    // Waits for the next result line of a script command.
    QString WaitResult(const QString& word, int ms = kWaitMs) {
        const int before = m_results.value(word);
        const QString line = WaitLine(word, ms, before + 1);
        if (!line.isEmpty())
            m_results[word] = before + 1;
        return line;
    }

    // key -> value of one line, values decoded from their %XX form.
    static QMap<QString, QString> Fields(const QString& line) {
        QMap<QString, QString> out;
        for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const int eq = word.indexOf(QLatin1Char('='));
            if (eq > 0)
                out.insert(word.left(eq), QString::fromUtf8(QByteArray::fromPercentEncoding(
                                              word.mid(eq + 1).toUtf8())));
        }
        return out;
    }

private:
    void Collect() {
        m_pending += m_process->readAllStandardOutput();
        int nl;
        while ((nl = m_pending.indexOf('\n')) >= 0) {
            m_lines << QString::fromUtf8(m_pending.left(nl));
            m_pending.remove(0, nl + 1);
        }
    }

    std::unique_ptr<QProcess> m_process;
    qint64 m_pid = 0;
    QByteArray m_pending;
    QByteArray m_stderr;
    QStringList m_lines;
    QMap<QString, int> m_results;
};

// Build folder and the programs in it.
inline QString BuildPath(const QString& relative) {
    QString root = qEnvironmentVariable("KESTU_BUILD_DIR");
    if (root.isEmpty())   // tests/<folder>/<binary>
        root = QCoreApplication::applicationDirPath() + QLatin1String("/../..");
    return QDir(root).absoluteFilePath(relative);
}

inline QString StandinProgram() {
    return BuildPath(QStringLiteral("tools/hostbin/kestu"));
}

// PATH without any host program, so that a viewer started with it starts
// none.
inline QString PathWithoutHost() {
    QStringList path;
    for (const QString& dir : qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (!QFileInfo(QDir(dir).filePath(QStringLiteral("kestu"))).isExecutable())
            path << dir;
    return path.join(QLatin1Char(':'));
}

// The stand-in host started with `env`, holding the host's lock (so a
// viewer's alive check keeps the viewer open) and staying `idleMs` without
// a peer; null when it did not start.
inline std::unique_ptr<LineProcess> StartLockedStandin(
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment(), int idleMs = 300000) {
    env.insert(QStringLiteral("KESTU_STANDIN_IDLE_MS"), QString::number(idleMs));
    auto host = std::make_unique<LineProcess>(StandinProgram(), QStringList{}, env);
    if (!host->Start() || host->WaitLine(QStringLiteral("LOCKED")).isEmpty())
        return nullptr;
    return host;
}

// The stand-in's marks (see tools/kestu/standinmarker.h) in the log file
// `log` whose lines start with `event`.
inline QStringList StandinMarks(const QString& log, const QString& event) {
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(event + QLatin1Char(' ')))
            out << line;
    return out;
}

// Ends the stand-ins that marked their start in `log` (hosts started
// detached, which no test owns): only those still running the stand-in's
// program.
inline void KillStartedStandins(const QString& log) {
    const QString program = QFileInfo(StandinProgram()).canonicalFilePath();
    for (const QString& line : StandinMarks(log, QStringLiteral("start"))) {
        const qint64 pid = LineProcess::Fields(line).value(QStringLiteral("pid")).toLongLong();
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        if (pid > 0 && !exe.isEmpty() && QFileInfo(exe).canonicalFilePath() == program)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
}
