// The end of a viewer, whatever brings it (a signal, the close button of
// its main window, the host's "EXIT", the host gone): every window the
// viewer shows ends with its main window, and a start that failed ends
// with a code that is not 0.
//
// - Once the main window is given (Watch), its close is the viewer's end.
//   As the end begins, before anything else of it, the first step the
//   viewer gave runs: it stops taking work and gives up its names (a new
//   start of the viewer is taken from then on, and no record comes to this
//   one), before any window is ended and before anything is waited for (a
//   dialog's last save to the service, a thread, a timer). Then, before
//   the main window handles the close, every other window of the process
//   ends: pop-up menus are closed, dialogs and message boxes rejected,
//   the last opened first, so that nothing opened from within one is
//   still shown while its end waits (their exec() returns
//   QDialog::Rejected, their event loops are left), any other window
//   closed. A window that shows after that (code that ran
//   on under a dialog's exec() and opens the next one, a page's pop-up) is
//   ended the same way on the next turn of the event loop, until the
//   process ends. The main windows accept every close but a second one
//   while the first is under way, so a close that comes to the window is
//   its end.
// - EndWindows begins the end without closing the main window: the first
//   step (once the main window is given) and the other windows ended at
//   once. A signal does so before it closes the main window, also when
//   the main window is not given yet (a box shown while the window is
//   being made; the first step then runs as the window's close comes).
// - Fail: the start failed (the viewer cannot serve its host): the event
//   loop ends as soon as it runs, and the viewer ends with that code
//   whatever else closes it (Code).
// GUI thread only, with the application object made.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class ViewerEnd : public QObject {
public:
    using Step = std::function<void()>;

    // `window` is the main window; `first` runs once, as the end begins
    // (its close, or EndWindows), before any other window ends.
    static void Watch(QWidget* window, Step first);
    // Begins the end: the first step, once the main window is given, then
    // every visible window but the main window ended now, and every window
    // that shows from now on.
    static void EndWindows();
    // The viewer's end has begun (EndWindows ran).
    static bool Ending();
    // The start failed: the event loop is asked to end with `code` (1 for
    // a 0) once it runs.
    static void Fail(int code);
    // The code the viewer ends with: the failure's, else `result`.
    static int Code(int result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ViewerEnd();
    static ViewerEnd* Instance();
    void EndAll();
    void End(QWidget* window);

    QPointer<QWidget> m_main;
    Step m_first;
    bool m_firstRun = false;
    bool m_mainClosed = false;
    bool m_ending = false;
};
