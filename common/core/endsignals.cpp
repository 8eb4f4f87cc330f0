#include "endsignals.h"

#include "log.h"
#include "viewerend.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int kCount = sizeof(EndSignals::kSignals) / sizeof(EndSignals::kSignals[0]);
// The pipe, made once and never closed: a signal may come at any time
// until the process has ended.
int s_readEnd = -1;
int s_writeEnd = -1;
// The signals' actions before the first Install (those ignored are left
// so), and whether the handler is in place.
struct sigaction s_first[kCount] = {};
bool s_ignored[kCount] = {};
bool s_taken[kCount] = {};
QPointer<EndSignals> s_instance;

extern "C" void OnEndSignal(int signo) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    // A full pipe holds an end already.
    const ssize_t written = ::write(s_writeEnd, &byte, 1);
    (void)written;
    errno = saved;
}

bool SetHandler(int signo) {
    struct sigaction action {};
    action.sa_handler = &OnEndSignal;
    sigemptyset(&action.sa_mask);
    // A system call of another thread that the signal interrupts goes on.
    action.sa_flags = SA_RESTART;
    return ::sigaction(signo, &action, nullptr) == 0;
}

bool HandlerIsOurs(int signo) {
    struct sigaction current {};
    return ::sigaction(signo, nullptr, &current) == 0 && current.sa_handler == &OnEndSignal;
}

const char* NameOf(int signo) {
    switch (signo) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}
}   // namespace

EndSignals::EndSignals(int readEnd) : QObject(QCoreApplication::instance()) {
    m_notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndSignals::OnReadable);
}

void EndSignals::Install() {
    if (!QCoreApplication::instance())
        return;
    if (s_readEnd < 0) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
            LogManager::GetInstance()->Msg(4, "no pipe for the end signals (errno %d): they end the viewer at once",
                                           errno);
            return;
        }
        s_readEnd = ends[0];
        s_writeEnd = ends[1];
        for (int i = 0; i < kCount; ++i) {
            s_ignored[i] = ::sigaction(kSignals[i], nullptr, &s_first[i]) != 0 || s_first[i].sa_handler == SIG_IGN;
            if (s_ignored[i])
                LogManager::GetInstance()->Msg(1, "%s was ignored as the viewer started: it stays so",
                                               NameOf(kSignals[i]));
        }
    }
    if (!s_instance)
        s_instance = new EndSignals(s_readEnd);
    s_instance->m_notifier->setEnabled(true);
    for (int i = 0; i < kCount; ++i) {
        if (!s_ignored[i] && !s_taken[i])
            s_taken[i] = SetHandler(kSignals[i]);
    }
}

void EndSignals::Restore() {
    if (!s_instance)
        return;
    for (int i = 0; i < kCount; ++i) {
        if (!s_taken[i])
            continue;
        ::sigaction(kSignals[i], &s_first[i], nullptr);
        s_taken[i] = false;
    }
    s_instance->m_notifier->setEnabled(false);
    unsigned char signo = 0;
    if (::read(s_readEnd, &signo, 1) == 1 && signo != 0) {
        LogManager::GetInstance()->Msg(2, "%s as the start was refused: the process ends", NameOf(signo));
        ::raise(signo);
    }
}

void EndSignals::CloseWindow(QWidget* window) {
    if (!s_instance)
        return;
    s_instance->m_window = window;
    s_instance->m_windowGiven = true;
    for (int i = 0; i < kCount; ++i) {
        if (s_taken[i] && !HandlerIsOurs(kSignals[i])) {
            LogManager::GetInstance()->Msg(2, "%s had another handler put in its place: installed again",
                                           NameOf(kSignals[i]));
            SetHandler(kSignals[i]);
        }
    }
    if (const int signo = s_instance->m_pending) {
        s_instance->m_pending = 0;
        QMetaObject::invokeMethod(
            s_instance, [signo] { s_instance->Close(signo); }, Qt::QueuedConnection);
    }
}

void EndSignals::OnReadable() {
    int signo = 0;
    unsigned char bytes[64];
    for (;;) {
        const ssize_t got = ::read(s_readEnd, bytes, sizeof bytes);
        if (got > 0)
            signo = bytes[got - 1];
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    if (signo == 0)
        return;
    // The end begins here: the viewer's names go first, then whatever else
    // it shows goes at once: a dialog's or a menu's loop would otherwise
    // hold the end up until the user closed it, and a box shown while the
    // window is made (a failed start) would wait.
    ViewerEnd::EndWindows();
    if (m_closeAsked) {
        LogManager::GetInstance()->Msg(2, "%s while the viewer closes: its close goes on", NameOf(signo));
        return;
    }
    if (!m_window) {
        if (m_windowGiven) {
            LogManager::GetInstance()->Msg(2, "%s after the window has gone: the viewer ends already", NameOf(signo));
        } else {
            LogManager::GetInstance()->Msg(2, "%s before the window is up: it closes once it is", NameOf(signo));
            m_pending = signo;
        }
        return;
    }
    Close(signo);
}

void EndSignals::Close(int signo) {
    if (m_closeAsked || !m_window)
        return;
    m_closeAsked = true;
    LogManager::GetInstance()->Msg(2, "%s: the window closes as its close button closes it", NameOf(signo));
    m_window->close();
}
