// Another local user for the tests of what this user's viewer accepts: a
// temporary folder that every user shares (world-writable and sticky, like
// the system's own), a child process that runs as another user in it, and
// a program run as that user (Run). Switching users needs root; where the
// test does not run as root the tests skip with the reason CanSwitch
// gives. A program run as the other user must also be open to that user
// where it lies, with every library it loads: a build folder under a home
// closed to others (root's, mode 0700) is not, and the tests that run one
// skip with the reason CanRun gives.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QSet>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace OtherUser {

// The user and group the child becomes ("nobody" on most systems).
constexpr uid_t kUid = 65534;
constexpr gid_t kGid = 65534;

// Whether a child can be switched to kUid; otherwise why not.
inline bool CanSwitch(QString& reason) {
    if (::geteuid() != 0) {
        reason = QStringLiteral("switching a child process to another user needs root");
        return false;
    }
    if (::geteuid() == kUid) {
        reason = QStringLiteral("the test already runs as the other user");
        return false;
    }
    return true;
}

// A folder under /tmp that every user may write to, sticky (a user cannot
// remove or rename another's files in it), removed with all its content.
// The tests' own temporary folder is private to this user, so it cannot
// serve.
class SharedFolder {
public:
    SharedFolder() {
        QByteArray name("/tmp/kestu-shared-XXXXXX");
        if (::mkdtemp(name.data()) && ::chmod(name.constData(), 01777) == 0)
            m_path = QString::fromLocal8Bit(name);
    }
    ~SharedFolder() {
        if (!m_path.isEmpty())
            QDir(m_path).removeRecursively();
    }
    SharedFolder(const SharedFolder&) = delete;
    SharedFolder& operator=(const SharedFolder&) = delete;

    bool IsValid() const { return !m_path.isEmpty(); }
    QString Path() const { return m_path; }
    QString FilePath(const QString& name) const { return m_path + QLatin1Char('/') + name; }

private:
    QString m_path;
};

// The user id that owns `path` (not followed), -1 when it does not exist.
inline qint64 OwnerOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return st.st_uid;
}

// A child process running as kUid. The child runs `body` (raw system calls
// only: it is a fork of a threaded process), which calls `ready()` once
// it has set things up and returns the child's exit code.
class Child {
public:
    Child() = default;
    ~Child() { Kill(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Exit codes of a child that could not become the other user or that
    // `body` gives for failures of its own.
    static constexpr int kSwitchFailed = 77;

    bool Start(const std::function<int(const std::function<void()>& ready)>& body) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return false;
        }
        if (m_pid == 0) {
            ::close(fds[0]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(kGid) != 0 || ::setuid(kUid) != 0)
                ::_exit(kSwitchFailed);
            const int writeEnd = fds[1];
            const int code = body([writeEnd] {
                const char c = 'r';
                (void)!::write(writeEnd, &c, 1);
            });
            ::_exit(code);
        }
        ::close(fds[1]);
        m_ready = fds[0];
        return true;
    }

    // Waits for ready(); false when the child ended or the time ran out.
    bool WaitReady(int ms = 10000) {
        pollfd p{m_ready, POLLIN, 0};
        char c = 0;
        return ::poll(&p, 1, ms) == 1 && ::read(m_ready, &c, 1) == 1;
    }

    // Waits for the end while the event loop runs; its exit code, or -1
    // when it did not end in time (or was killed).
    int WaitExit(int ms) {
        QElapsedTimer t;
        t.start();
        while (m_pid > 0 && t.elapsed() < ms) {
            int status = 0;
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_pid = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            QTest::qWait(20);
        }
        return -1;
    }

    void Kill() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = 0;
        }
        if (m_ready >= 0) {
            ::close(m_ready);
            m_ready = -1;
        }
    }

private:
    pid_t m_pid = -1;
    int m_ready = -1;
};

// Whether a child switched to kUid can run `program` where it lies: the
// program and every file this process has mapped (the libraries that the
// program, this test's own binary or one like it, loads too) open to that
// user; otherwise why not.
inline bool CanRun(const QString& program, QString& reason) {
    if (!CanSwitch(reason))
        return false;
    QList<QByteArray> files{QFile::encodeName(program)};
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly)) {
        QSet<QByteArray> seen;
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const int at = line.indexOf(" /");
            const QByteArray path = at < 0 ? QByteArray() : line.mid(at + 1).trimmed();
            if (!path.isEmpty() && !path.endsWith(" (deleted)") && !seen.contains(path) && QFile::exists(QFile::decodeName(path))) {
                seen.insert(path);
                files << path;
            }
        }
    }
    // The child's code: 0 when all are open to it, else 1 + the index of
    // the first that is not (counted up to 200).
    Child child;
    if (!child.Start([&files](const std::function<void()>&) {
            for (int i = 0; i < files.size(); ++i) {
                if (::access(files.at(i).constData(), i == 0 ? X_OK : R_OK) != 0)
                    return 1 + qMin(i, 200);
            }
            return 0;
        })) {
        reason = QStringLiteral("no child process to check as the other user");
        return false;
    }
    const int code = child.WaitExit(60000);
    if (code == 0)
        return true;
    if (code == Child::kSwitchFailed)
        reason = QStringLiteral("a child process could not switch to user %1").arg(kUid);
    else if (code >= 1 && code <= 201 && code - 1 < files.size())
        reason = QStringLiteral("user %1 cannot run %2: %3 is not open to it (a build folder closed to other users)")
                     .arg(kUid)
                     .arg(program, QFile::decodeName(files.at(code - 1)));
    else
        reason = QStringLiteral("user %1 cannot run %2 (checked with code %3)").arg(kUid).arg(program).arg(code);
    return false;
}

// Starts `program` with `args` and exactly the environment `env` ("NAME=value"
// entries) as kUid in `child`, from the root folder, its standard output and
// error going to `logFd` (-1: left as they are). Check CanRun first: a
// program the user cannot run ends with 127.
inline bool Start(Child& child, const QString& program, const QStringList& args, const QStringList& env,
                  int logFd = -1) {
    // Everything the child needs is made before the fork.
    QList<QByteArray> argBytes{QFile::encodeName(program)};
    for (const QString& a : args)
        argBytes << a.toLocal8Bit();
    QList<QByteArray> envBytes;
    for (const QString& e : env)
        envBytes << e.toLocal8Bit();
    std::vector<char*> argv, envp;
    for (QByteArray& a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (QByteArray& e : envBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    return child.Start([&argv, &envp, logFd](const std::function<void()>& ready) {
        if (logFd >= 0 && (::dup2(logFd, 1) < 0 || ::dup2(logFd, 2) < 0))
            return 126;
        ready();
        if (::chdir("/") != 0)
            return 127;
        ::execve(argv[0], argv.data(), envp.data());
        return 127;
    }) && child.WaitReady();
}

// Runs `program` as Start does and waits for it: its exit code, -1 when it
// did not start or end within `ms`.
inline int Run(const QString& program, const QStringList& args, const QStringList& env, int ms) {
    Child child;
    if (!Start(child, program, args, env))
        return -1;
    return child.WaitExit(ms);
}

// For a child's body: a local server socket bound and listening at `path`
// (a socket file the child owns); the descriptor, -1 on failure.
inline int ListenAt(const char* path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (fd < 0 || std::strlen(path) >= sizeof addr.sun_path)
        return -1;
    std::strcpy(addr.sun_path, path);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0)
        return -1;
    return fd;
}

// For a child's body: a lock file at `path` in the lock-file format, naming
// process 999999 on another machine: a lock that looks held until it is
// 30 s old.
inline bool PlantLockFile(const char* path) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const char content[] = "999999\nintruder\nhost\n";
    const bool ok = ::write(fd, content, sizeof content - 1) == static_cast<ssize_t>(sizeof content - 1);
    ::close(fd);
    return ok;
}

// Starts `child` as the other user making `path` first: a listening socket
// (`socket`) or a lock file that looks held; it stays until killed. False
// when the child could not make it.
inline bool MakeNameFirst(Child& child, const QString& path, bool socket) {
    const QByteArray native = QFile::encodeName(path);
    const bool started = child.Start([native, socket](const std::function<void()>& ready) {
        if (socket ? ListenAt(native.constData()) < 0 : !PlantLockFile(native.constData()))
            return 1;
        ready();
        for (;;)
            ::pause();
    });
    return started && child.WaitReady() && OwnerOf(path) == static_cast<qint64>(kUid);
}

}   // namespace OtherUser
