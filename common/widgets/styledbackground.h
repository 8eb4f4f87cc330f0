// Paints a plain widget's style-sheet background (a QWidget subclass draws
// none of its own): the style's widget primitive, as QWidget would for a
// widget with the WA_StyledBackground attribute.
#pragma once

class QPainter;
class QWidget;

void PaintStyledBackground(QWidget* widget, QPainter& painter);
void PaintStyledBackground(QWidget* widget);
