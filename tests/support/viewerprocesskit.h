// Process tests of one viewer program with the stand-in host ("kestu" in
// the build's tools/hostbin) as its peer: the programs started with a
// private marker log of the stand-ins and a search path that finds the
// stand-in only when asked, a check that the viewer listens, the hosts a
// viewer started detached, and the acknowledgements the host received.
#pragma once

#include "appid.h"
#include "lineprocess.h"
#include "singleinstance.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QtTest>
#include <csignal>
#include <memory>
#include <vector>

class ViewerProcessKit {
public:
    // `program`: the viewer's program name (its build folder and binary).
    explicit ViewerProcessKit(const QString& program)
        : m_program(program), m_appId(AppId::ForProgram(program)) {}
    ~ViewerProcessKit() { EndRound(); }

    QString ViewerProgram() const { return BuildPath(m_program + QLatin1Char('/') + m_program); }
    QString OwnLockPath() const { return LockFilePath(m_program, m_appId); }
    static QString HostLockPath() {
        return LockFilePath(QLatin1String(AppId::kHostProgram), QLatin1String(AppId::kHost));
    }
    static QString Field(const QString& line, const char* key) {
        return LineProcess::Fields(line).value(QLatin1String(key));
    }

    // A new round of processes whose stand-ins mark `log`.
    void BeginRound(const QString& log) { m_log = log; }
    // Ends the round's processes and the hosts its viewers started.
    void EndRound() {
        m_procs.clear();   // kills and reaps our children
        KillStrayHosts();
    }

    QProcessEnvironment Env(bool hostOnPath) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No other host program may be found; the stand-in only when asked.
        QStringList path;
        for (const QString& dir : env.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            const QFileInfo host(QDir(dir).filePath(QStringLiteral("kestu")));
            if (!(host.isFile() && host.isExecutable()))
                path << dir;
        }
        if (hostOnPath)
            path.prepend(QFileInfo(StandinProgram()).absolutePath());
        env.insert(QStringLiteral("PATH"), path.join(QLatin1Char(':')));
        env.insert(QStringLiteral("KESTU_STANDIN_LOG"), m_log);
        env.insert(QStringLiteral("KESTU_STANDIN_IDLE_MS"), QStringLiteral("30000"));
        env.insert(QStringLiteral("KESTU_LOG_LEVEL"), QStringLiteral("3"));
        return env;
    }

    LineProcess* Start(const QString& program, const QStringList& args, bool hostOnPath,
                       const QProcessEnvironment* env = nullptr) {
        m_procs.push_back(std::make_unique<LineProcess>(program, args, env ? *env : Env(hostOnPath)));
        LineProcess* p = m_procs.back().get();
        return p->Start() ? p : nullptr;
    }
    LineProcess* StartViewer(bool hostOnPath, const QProcessEnvironment* env = nullptr) {
        return Start(ViewerProgram(), {}, hostOnPath, env);
    }
    // The stand-in host, once it holds the host's lock.
    LineProcess* StartHost(const QStringList& args = {}) {
        LineProcess* host = Start(StandinProgram(), args, false);
        if (host && host->WaitLine(QStringLiteral("LOCKED")).isEmpty())
            return nullptr;
        return host;
    }

    // Whether the viewer runs and listens (a probe connection stands for a
    // host for a moment and goes).
    bool WaitListening(LineProcess* viewer, int ms = 15000) const {
        if (!viewer)
            return false;
        const QString name = m_appId;
        (void)QTest::qWaitFor(
            [viewer, name] {
                if (!viewer->IsRunning())
                    return true;
                QLocalSocket probe;
                probe.connectToServer(name);
                if (!probe.waitForConnected(200))
                    return false;
                probe.disconnectFromServer();
                return true;
            },
            ms);
        return viewer->IsRunning();
    }

    // Marker lines of the stand-ins that start with `event`.
    QStringList Marks(const QString& event) const {
        QFile f(m_log);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (line.startsWith(event + QLatin1Char(' ')))
                out << line;
        return out;
    }

    // A stand-in host connected to a viewer started for it.
    bool ConnectPair(LineProcess*& host, LineProcess*& viewer, const QProcessEnvironment* env = nullptr) {
        host = StartHost();
        viewer = StartViewer(false, env);
        if (!host || !viewer)
            return false;
        host->Write(QStringLiteral("connect ") + m_program);
        return !host->WaitResult(QStringLiteral("CONNECTED")).isEmpty();
    }

    // Runs one send command and returns the parents of all
    // acknowledgements, up to that of a last record sent after it.
    static QStringList AckParentsOf(LineProcess* host, const QString& command) {
        host->Write(command);
        if (host->WaitResult(QStringLiteral("SENT")).isEmpty())
            return {QStringLiteral("(not sent)")};
        return AckParentsWithBarrier(host);
    }

    // Whether the host saw its connection close without a single
    // acknowledgement (a viewer that ended on a command).
    static bool ClosedWithoutAck(LineProcess* host) {
        return !host->WaitLine(QStringLiteral("DISCONNECTED")).isEmpty() &&
               host->LinesOf(QStringLiteral("MAININFOR")).isEmpty();
    }

    // Sends a last record and returns the parents of all acknowledgements
    // up to and including its own.
    static QStringList AckParentsWithBarrier(LineProcess* host) {
        host->Write(QStringLiteral(R"(send {"parent":"barrier"})"));
        (void)QTest::qWaitFor(
            [host] {
                const QStringList acks = host->LinesOf(QStringLiteral("MAININFOR"));
                return !acks.isEmpty() && Field(acks.last(), "parent") == QLatin1String("barrier");
            },
            15000);
        QStringList parents;
        for (const QString& line : host->LinesOf(QStringLiteral("MAININFOR")))
            parents << Field(line, "parent");
        return parents;
    }

private:
    void KillStrayHosts() {
        // Hosts the viewers started detached: only those still running the
        // stand-in's program are ended.
        const QString program = QFileInfo(StandinProgram()).canonicalFilePath();
        for (const QString& line : Marks(QStringLiteral("start"))) {
            const qint64 pid = Field(line, "pid").toLongLong();
            const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
            if (pid > 0 && !exe.isEmpty() && QFileInfo(exe).canonicalFilePath() == program)
                ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }

    QString m_program;
    QString m_appId;
    QString m_log;
    std::vector<std::unique_ptr<LineProcess>> m_procs;
};
