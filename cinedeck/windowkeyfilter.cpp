#include "windowkeyfilter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

CWindowKeyFilter::CWindowKeyFilter(QWidget* window) : QObject(window), m_window(window) {
    qApp->installEventFilter(this);
}

CWindowKeyFilter::~CWindowKeyFilter() {
    qApp->removeEventFilter(this);
}

bool CWindowKeyFilter::IsTextField(const QWidget* widget) {
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
            qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
            return true;
        if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
            if (combo->isEditable())
                return true;
        }
    }
    return false;
}

bool CWindowKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    if (!watched->isWidgetType() || watched == m_window)
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != m_window || IsTextField(widget))
        return false;
    // The window's key handlers decide, and the child never sees the key.
    // Accepted, so that it does not go on to the child's parents (which
    // would hand it to the window again).
    QCoreApplication::sendEvent(m_window, event);
    event->accept();
    return true;
}
