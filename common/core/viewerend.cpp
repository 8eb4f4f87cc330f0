#include "viewerend.h"

#include "log.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

namespace {
QPointer<ViewerEnd> s_instance;
int s_failCode = 0;

QByteArray NameOf(const QWidget* window) {
    const QString title = window->windowTitle();
    return (title.isEmpty() ? QString::fromLatin1(window->metaObject()->className()) : title).toUtf8();
}
}   // namespace

ViewerEnd::ViewerEnd() : QObject(QCoreApplication::instance()) {}

ViewerEnd* ViewerEnd::Instance() {
    if (!s_instance && QCoreApplication::instance())
        s_instance = new ViewerEnd;
    return s_instance;
}

void ViewerEnd::Watch(QWidget* window, Step first) {
    ViewerEnd* self = Instance();
    if (!self || !window)
        return;
    if (self->m_main)
        self->m_main->removeEventFilter(self);
    self->m_main = window;
    self->m_first = std::move(first);
    self->m_firstRun = false;
    self->m_mainClosed = false;
    window->installEventFilter(self);
}

void ViewerEnd::EndWindows() {
    if (ViewerEnd* self = Instance())
        self->EndAll();
}

bool ViewerEnd::Ending() {
    return s_instance && s_instance->m_ending;
}

void ViewerEnd::Fail(int code) {
    s_failCode = code != 0 ? code : 1;
    LogManager::GetInstance()->Msg(3, "the start failed: the viewer ends with code %d", s_failCode);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        const int failed = s_failCode;
        QTimer::singleShot(0, app, [failed] { QCoreApplication::exit(failed); });
    }
}

int ViewerEnd::Code(int result) {
    return s_failCode != 0 ? s_failCode : result;
}

void ViewerEnd::EndAll() {
    if (!m_ending) {
        m_ending = true;
        // From now on every window that shows is seen here.
        QCoreApplication::instance()->installEventFilter(this);
    }
    // The viewer's own first step, before a window's end can wait for
    // anything (a dialog's save to the service, in a loop of its own).
    if (m_main && !m_firstRun) {
        m_firstRun = true;
        LogManager::GetInstance()->Msg(1, "the viewer's end begins");
        if (m_first)
            m_first();
    }
    // Pop-ups first: a menu's own loop ends as it closes. One that will
    // not close is hidden (a pop-up that stayed would take every click).
    while (QWidget* popup = QApplication::activePopupWidget()) {
        End(popup);
        if (QApplication::activePopupWidget() == popup)
            break;
    }
    // Then the dialogs and boxes run in loops of their own, the last opened
    // first: a dialog's end may wait (its last save), and what was opened
    // from within it is gone by then.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal == m_main)
            break;
        End(modal);
        if (QApplication::activeModalWidget() == modal)
            break;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != m_main && window->isVisible())
            End(window);
    }
}

void ViewerEnd::End(QWidget* window) {
    LogManager::GetInstance()->Msg(1, "ends with the viewer: %s", NameOf(window).constData());
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();   // hidden, and its exec() returns
    else
        window->close();
    if (window->isVisible())
        window->hide();
}

bool ViewerEnd::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && watched == m_main && !m_mainClosed) {
        m_mainClosed = true;
        EndAll();
    } else if (event->type() == QEvent::Show && m_ending && watched != m_main && watched->isWidgetType() &&
               static_cast<QWidget*>(watched)->isWindow()) {
        // Not inside the show: exec() enters its loop after it, and a
        // dialog ended before that loop exists would leave it waiting.
        const QPointer<QWidget> window(static_cast<QWidget*>(watched));
        QTimer::singleShot(0, this, [this, window] {
            if (window && window->isVisible())
                End(window);
        });
    }
    return QObject::eventFilter(watched, event);
}
