// Another local user for the tests of what this user's viewer accepts: a
// temporary folder that every user shares (world-writable and sticky, like
// the system's own), and a child process that runs as another user in it.
// Switching users needs root; where the test does not run as root the
// tests skip with the reason CanSwitch gives.
#pragma once

#include <QByteArray>
#include <QDir>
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

// Whether the other user can run `program`: the file and every folder
// above it open to that user (a build folder under root's home, closed to
// others, is not). Otherwise why not.
inline bool CanRun(const QString& program, QString& reason) {
    const QByteArray native = QFile::encodeName(program);
    Child child;
    if (!child.Start([&native](const std::function<void()>&) { return ::access(native.constData(), X_OK) == 0 ? 0 : 1; })) {
        reason = QStringLiteral("no child process could be started");
        return false;
    }
    const int code = child.WaitExit(30000);
    if (code == 0)
        return true;
    reason = code == Child::kSwitchFailed
                 ? QStringLiteral("a child could not switch to uid %1").arg(kUid)
                 : QStringLiteral("uid %1 cannot run %2 (its build folder is closed to other users)")
                       .arg(kUid)
                       .arg(program);
    return false;
}

// Starts `program` as the other user in `child`, with exactly the
// environment `env` ("NAME=value" entries) and its standard output and
// error going to `logFd`.
inline bool Run(Child& child, const QString& program, const QStringList& env, int logFd) {
    // Everything the child needs is made before the fork.
    QByteArray path = QFile::encodeName(program);
    QList<QByteArray> entries;
    for (const QString& e : env)
        entries << e.toLocal8Bit();
    std::vector<char*> envp;
    for (QByteArray& e : entries)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {path.data(), nullptr};
    return child.Start([&](const std::function<void()>& ready) {
        if (::dup2(logFd, 1) < 0 || ::dup2(logFd, 2) < 0)
            return 126;
        ready();
        ::execve(argv[0], argv, envp.data());
        return 127;
    }) && child.WaitReady();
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
