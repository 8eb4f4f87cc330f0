// The first size and place of a viewer's main window.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace WindowPlacement {
// `wanted`, each side capped at 0.7 of the available size (truncated), at
// ((available width - width) / 2, (available height - height) / 2): measured
// from (0, 0), not from the available area's corner.
QRect Initial(QSize wanted, QSize available);
// Resizes and moves `window` so on the primary screen's available area.
void Apply(QWidget* window, QSize wanted);
}   // namespace WindowPlacement
