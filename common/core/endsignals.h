// The signals that end a viewer from outside: SIGTERM (the desktop
// session's end, kill), SIGINT (Ctrl+C in its terminal) and SIGHUP (its
// terminal closed). Each ends the viewer as its window's close button does:
// the viewer's names in the temporary folder are given up first and the
// window acts on nothing more (ViewerEnd's first step), every other window
// it shows ends at once (dialogs, boxes and menus, their loops left), the
// window is closed, and its own close stops picture and sound and saves
// the video player's place within its deadline; the process ends with
// code 0 (a failed start's own code, ViewerEnd::Fail).
//
// The handler only writes the signal's number, one byte, to a pipe (errno
// kept as it was); the GUI thread's event loop reads it (QSocketNotifier)
// and closes the window there. The close is asked for once: a signal that
// comes while it runs (the video player's last save waits up to its
// deadline) changes nothing, nor does one after the window is gone, but
// for the windows it ends. A signal that comes before the window is given
// ends what shows meanwhile (a start-up error box) and is kept for the
// window, read once its event loop runs. A signal the process was started with ignored
// (nohup) stays ignored.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <csignal>

class QSocketNotifier;

class EndSignals : public QObject {
public:
    // Installs the handlers; GUI thread, with the application object made.
    // Without one nothing is installed.
    static void Install();
    // Puts the signals' first actions back, until the next Install, for a
    // start that is refused (it holds nothing, and a refusal shown to the
    // user ends on a signal as it always did); a signal that came since
    // Install ends the process now, as it would have.
    static void Restore();
    // The window the signals close. Installs the handlers again where a
    // library put its own in place meanwhile (the web engine does as it
    // starts).
    static void CloseWindow(QWidget* window);

    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

private:
    explicit EndSignals(int readEnd);
    void OnReadable();
    void Close(int signo);

    QSocketNotifier* m_notifier = nullptr;
    QPointer<QWidget> m_window;
    bool m_windowGiven = false;
    bool m_closeAsked = false;
    int m_pending = 0;   // a signal read before the window was given
};
