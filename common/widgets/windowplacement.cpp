/*
 * Computes a first window rectangle, each side capped at 0.7 of the available size and centred,
 * and applies it. For example, wanted 1600×1000 on a 1920×1040 area gives 1344×728 at (288, 156).
 * Without a primary screen, the wanted size stands in for the available one.
 */
#include "windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QRect WindowPlacement::Initial(QSize wanted, QSize available) {
    const int width = qMin(wanted.width(), static_cast<int>(available.width() * 0.7));
    const int height = qMin(wanted.height(), static_cast<int>(available.height() * 0.7));
    return QRect((available.width() - width) / 2, (available.height() - height) / 2, width, height);
}

void WindowPlacement::Apply(QWidget* window, QSize wanted) {
    QSize available = wanted;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        available = screen->availableGeometry().size();
    const QRect rect = Initial(wanted, available);
    window->resize(rect.size());
    window->move(rect.topLeft());
}
