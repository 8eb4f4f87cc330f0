/*
 * Opens a connection to a named X server, lists its viewable top-level windows with their titles
 * and rectangles, and sends pointer clicks and key presses through XTest functions that are looked
 * up in libXtst at run time. The constructor fills the Api struct of function pointers and stores
 * only the first failure in m_error. Window queries need only an open display. Click and Key also
 * need IsOpen, so they need the XTest calls as well. Each window query rereads the window tree
 * under an error handler that ignores errors, so a window that disappears during the read is
 * skipped instead of ending the process.
 */
#include "xdesk.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

// The XTest calls the tests make, looked up in libXtst at run time.
struct XDesk::Api {
    // The dlopen handle: null until the constructor loads the library, and closed by ~Api only
    // when it was set.
    void* library = nullptr;
    Bool (*queryExtension)(Display*, int*, int*, int*, int*) = nullptr;
    int (*fakeMotion)(Display*, int, int, int, unsigned long) = nullptr;
    int (*fakeButton)(Display*, unsigned int, Bool, unsigned long) = nullptr;
    int (*fakeKey)(Display*, unsigned int, Bool, unsigned long) = nullptr;
    ~Api() {
        if (library)
            dlclose(library);
    }
};

namespace {
Display* Dpy(void* display) {
    return static_cast<Display*>(display);
}

// The title of `window`: its _NET_WM_NAME (UTF-8), else its WM_NAME.
QString TitleOf(Display* dpy, Window window) {
    // With only_if_exists False the server creates these atoms if they do not exist yet, so
    // neither call returns None.
    const Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Reads up to 1024 32-bit units (4096 bytes) of the property as UTF8_STRING and leaves the
    // property in place. For 8-bit data `items` is the byte count, which bounds the text built
    // below.
    if (XGetWindowProperty(dpy, window, netName, 0, 1024, False, utf8, &type, &format, &items, &after, &data) ==
            Success &&
        data) {
        const QString title = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(items));
        XFree(data);
        // An empty or absent _NET_WM_NAME falls through to WM_NAME, so a window that sets only the
        // older name still gets a title.
        if (!title.isEmpty())
            return title;
    }
    char* name = nullptr;
    QString title;
    // Both the status and the pointer are checked. A window with no WM_NAME gets an empty title,
    // not a failure.
    if (XFetchName(dpy, window, &name) && name) {
        title = QString::fromLocal8Bit(name);
        XFree(name);
    }
    return title;
}

// Windows of the viewers come and go while the test looks at them: one
// gone between the list and the question about it is an error the server
// sends back, which Xlib's own handler would end the test's process with.
int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

// The viewable children of the root (the top-level windows: no window
// manager reparents them), with their titles and places; a window gone
// while they are read is left out.
struct Shown {
    QString title;
    QRect rect;
};

QList<Shown> ShownWindows(Display* dpy) {
    QList<Shown> shown;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // The previous handler is saved so that each return path below can put it back.
    const XErrorHandler previous = XSetErrorHandler(IgnoreError);
    // Only direct children of the root are listed. Windows nested inside them are never looked at.
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) {
        XSetErrorHandler(previous);
        return shown;
    }
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes {};
        // The call fails for a child destroyed since XQueryTree. Children that are unmapped, or
        // mapped but not viewable, are skipped as well.
        if (!XGetWindowAttributes(dpy, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        shown.append({TitleOf(dpy, children[i]),
                      QRect(attributes.x, attributes.y, attributes.width, attributes.height)});
    }
    if (children)
        XFree(children);
    XSync(dpy, False);   // the errors of the questions above come in here
    // The handler is restored only after XSync, so errors that arrive late still reach
    // IgnoreError.
    XSetErrorHandler(previous);
    return shown;
}
}   // namespace

XDesk::XDesk(const QString& display) : m_api(new Api) {
    // The temporary QByteArray lives until the end of the full expression, so constData stays
    // valid during XOpenDisplay.
    m_display = XOpenDisplay(display.toLocal8Bit().constData());
    if (!m_display) {
        m_error = QStringLiteral("the X server %1 cannot be reached").arg(display);
        return;
    }
    // RTLD_NOW resolves every symbol at load time, so a broken library fails here. RTLD_LOCAL
    // keeps its symbols out of the global scope, so they are reached only through dlsym.
    m_api->library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!m_api->library) {
        m_error = QStringLiteral("libXtst.so.6 cannot be loaded: %1").arg(QString::fromLocal8Bit(dlerror()));
        return;
    }
    m_api->queryExtension = reinterpret_cast<decltype(m_api->queryExtension)>(
        dlsym(m_api->library, "XTestQueryExtension"));
    m_api->fakeMotion =
        reinterpret_cast<decltype(m_api->fakeMotion)>(dlsym(m_api->library, "XTestFakeMotionEvent"));
    m_api->fakeButton =
        reinterpret_cast<decltype(m_api->fakeButton)>(dlsym(m_api->library, "XTestFakeButtonEvent"));
    m_api->fakeKey = reinterpret_cast<decltype(m_api->fakeKey)>(dlsym(m_api->library, "XTestFakeKeyEvent"));
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    // All four pointers are checked before queryExtension is called through one of them. Whichever
    // failure is stored, the display stays open.
    if (!m_api->queryExtension || !m_api->fakeMotion || !m_api->fakeButton || !m_api->fakeKey)
        m_error = QStringLiteral("libXtst.so.6 lacks the XTest calls");
    else if (!m_api->queryExtension(Dpy(m_display), &event, &error, &major, &minor))
        m_error = QStringLiteral("the X server has no XTest extension");
}

XDesk::~XDesk() {
    if (m_display)
        XCloseDisplay(Dpy(m_display));
    delete m_api;
}

bool XDesk::IsOpen() const {
    // If the display opened but XTest failed, this is false: ShownTitles and WindowRect still
    // work, while Click and Key refuse.
    return m_display && m_error.isEmpty();
}

QStringList XDesk::ShownTitles() {
    QStringList titles;
    if (!m_display)
        return titles;
    for (const Shown& window : ShownWindows(Dpy(m_display)))
        titles << window.title;
    return titles;
}

QRect XDesk::WindowRect(const QString& title) {
    if (!m_display)
        return QRect();
    for (const Shown& window : ShownWindows(Dpy(m_display)))
        if (window.title == title)
            return window.rect;
    return QRect();
}

bool XDesk::Click(const QPoint& at) {
    if (!IsOpen())
        return false;
    Display* dpy = Dpy(m_display);
    // CurrentTime is zero, so passing it as XTest's delay sends each event at once. The motion
    // comes first so that the press and release land at `at` on the default screen.
    m_api->fakeMotion(dpy, DefaultScreen(dpy), at.x(), at.y(), CurrentTime);
    m_api->fakeButton(dpy, Button1, True, CurrentTime);
    m_api->fakeButton(dpy, Button1, False, CurrentTime);
    // XSync flushes the requests and waits until the server has handled them, so the input has
    // reached the server when Click returns.
    XSync(dpy, False);
    return true;
}

bool XDesk::Key(const QPoint& at, unsigned long keysym) {
    if (!IsOpen())
        return false;
    Display* dpy = Dpy(m_display);
    // A keysym missing from the current keyboard map gives 0, and the method then returns false
    // before sending any input, including the motion.
    const KeyCode code = XKeysymToKeycode(dpy, static_cast<KeySym>(keysym));
    if (code == 0)
        return false;
    m_api->fakeMotion(dpy, DefaultScreen(dpy), at.x(), at.y(), CurrentTime);
    m_api->fakeKey(dpy, code, True, CurrentTime);
    m_api->fakeKey(dpy, code, False, CurrentTime);
    XSync(dpy, False);
    return true;
}
