// The form of the subtitle settings dialog (SubtitleSetWnd): size and sync
// sliders with their labels, the colour swatch and the two buttons, each
// with its object name (the dialog's slots are bound to them by name).
#pragma once

class QDialog;
class QLabel;
class QPushButton;
class QSlider;

struct Ui_SubtitleSetWnd {
    QLabel* labelSize = nullptr;
    QLabel* label_2 = nullptr;
    QSlider* fontSizeSlider = nullptr;
    QLabel* label_3 = nullptr;
    QLabel* labelSync = nullptr;
    QLabel* label_4 = nullptr;
    QSlider* synSlider = nullptr;
    QLabel* label_6 = nullptr;
    QLabel* label_7 = nullptr;
    QLabel* labelClr = nullptr;
    QPushButton* btnselFont = nullptr;
    QPushButton* btnDefault = nullptr;

    // Creates the widgets as children of `dialog` and sizes it (447 x 199).
    void setupUi(QDialog* dialog);
};
