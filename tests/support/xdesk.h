// A test's own hands on an X server where a viewer runs as a process: the
// top-level windows shown there, found by their titles, and real pointer
// and key input through the server's XTest extension (as from the user's
// mouse and keyboard; the extension's library, libXtst, is loaded when
// needed: the web engine's libraries need it, so it is there wherever the
// viewers run).
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

class XDesk {
public:
    // `display`: the X server's name (":5"). Check IsOpen.
    explicit XDesk(const QString& display);
    ~XDesk();
    XDesk(const XDesk&) = delete;
    XDesk& operator=(const XDesk&) = delete;

    // Whether the server was reached and can take input; else Error says
    // why.
    bool IsOpen() const;
    QString Error() const { return m_error; }

    // The titles of the top-level windows shown (mapped and viewable).
    QStringList ShownTitles();
    // Where the shown top-level window titled `title` stands on the screen;
    // empty when none is shown.
    QRect WindowRect(const QString& title);
    // The pointer moved to `at` on the screen, then the left button
    // pressed and released there.
    bool Click(const QPoint& at);
    // The pointer moved to `at`, then the key of the X key symbol `keysym`
    // pressed and released there (without a window manager the server
    // gives the keyboard to the window under the pointer).
    bool Key(const QPoint& at, unsigned long keysym);

private:
    struct Api;
    void* m_display = nullptr;
    Api* m_api = nullptr;
    QString m_error;
};
