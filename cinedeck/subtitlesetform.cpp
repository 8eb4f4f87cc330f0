#include "subtitlesetform.h"

#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStringList>

namespace {
// The transport bar's slider colours, laid horizontally.
const char* const kSliderStyle =
    "QSlider{background:transparent;}"
    "QSlider::groove:horizontal{background:#C0C0C0;height:5px;border:none;border-radius:2px;}"
    "QSlider::sub-page:horizontal{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #5DCCFF,stop:1 #1874CD);"
    "height:5px;border-radius:2px;}"
    "QSlider::add-page:horizontal{background:#575757;height:5px;border-radius:2px;}"
    "QSlider::handle:horizontal{width:11px;height:11px;margin:-3px 0;border-radius:5px;"
    "background:qradialgradient(spread:pad,cx:0.5,cy:0.5,radius:0.5,fx:0.5,fy:0.5,stop:0.6 #ffffff,stop:1 #45ADED);}"
    "QSlider::handle:horizontal:hover{"
    "background:qradialgradient(spread:pad,cx:0.5,cy:0.5,radius:0.5,fx:0.5,fy:0.5,stop:0.6 #ffffff,stop:1 #2A8BDA);}";

const char* const kButtonStyle =
    "QPushButton{background-color:#2777f8;color:#ffffff;border-radius:4px;}"
    "QPushButton:hover,QPushButton:focus{background-color:#2666e3;}";

template <typename T>
T* Make(QDialog* dialog, const char* name, int x, int y, int w, int h) {
    T* widget = new T(dialog);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

QLabel* Label(QDialog* dialog, const char* name, int x, int y, int w, int h, const QString& text) {
    QLabel* label = Make<QLabel>(dialog, name, x, y, w, h);
    label->setText(text);
    return label;
}

// Room kept between two neighbours of a row, and right of the last one.
constexpr int kGap = 4;
constexpr int kRightMargin = 16;

// Widens `widget` to the widest of `texts` in its font, with `pad` pixels
// each side, where its width is less: to the left for one that ends at a
// slider or near the dialog's edge, else to the right.
enum class Grow { Left, Right };
void Fit(QWidget* widget, Grow grow, const QStringList& texts, int pad = 0) {
    const QFontMetrics metrics(widget->font());
    int width = widget->width();
    for (const QString& text : texts)
        width = qMax(width, metrics.horizontalAdvance(text) + 2 * pad);
    QRect rect = widget->geometry();
    if (grow == Grow::Left)
        rect.setLeft(rect.right() + 1 - width);
    else
        rect.setWidth(width);
    widget->setGeometry(rect);
}

// How far `next` must move right to stand kGap clear of `widget`.
int Overlap(const QWidget* widget, const QWidget* next) {
    return qMax(0, widget->geometry().right() + 1 + kGap - next->x());
}

void Shift(QWidget* widget, int dx) {
    widget->move(widget->x() + dx, widget->y());
}

QSlider* Slider(QDialog* dialog, const char* name, int x, int y) {
    QSlider* slider = Make<QSlider>(dialog, name, x, y, 191, 20);
    slider->setOrientation(Qt::Horizontal);
    slider->setStyleSheet(QLatin1String(kSliderStyle));
    return slider;
}

QPushButton* Button(QDialog* dialog, const char* name, int x, int y, int w, const QString& text) {
    QPushButton* button = Make<QPushButton>(dialog, name, x, y, w, 24);
    button->setText(text);
    button->setStyleSheet(QLatin1String(kButtonStyle));
    return button;
}
}   // namespace

void Ui_SubtitleSetWnd::setupUi(QDialog* dialog) {
    dialog->resize(447, 199);
    labelSize = Label(dialog, "labelSize", 28, 65, 101, 16, QStringLiteral("字幕大小(20px)"));
    label_2 = Label(dialog, "label_2", 144, 65, 31, 16, QStringLiteral("16px"));
    fontSizeSlider = Slider(dialog, "fontSizeSlider", 182, 65);
    fontSizeSlider->setRange(16, 56);
    label_3 = Label(dialog, "label_3", 390, 65, 41, 16, QStringLiteral("56px"));
    labelSync = Label(dialog, "labelSync", 28, 99, 101, 16, QStringLiteral("字幕同步(0.0)"));
    label_4 = Label(dialog, "label_4", 140, 99, 41, 16, QStringLiteral("-10秒"));
    synSlider = Slider(dialog, "synSlider", 182, 99);
    synSlider->setRange(-100, 100);
    label_6 = Label(dialog, "label_6", 385, 99, 41, 16, QStringLiteral("+10秒"));
    label_7 = Label(dialog, "label_7", 28, 145, 54, 24, QStringLiteral("字幕颜色"));
    labelClr = Label(dialog, "labelClr", 88, 147, 20, 20, QString());
    btnselFont = Button(dialog, "btnselFont", 122, 145, 61, QStringLiteral("选择"));
    btnDefault = Button(dialog, "btnDefault", 293, 145, 121, QStringLiteral("重置为默认设置"));

    // The places above are for a narrow font: in the application's, a
    // label or button takes the room its text needs (the size and sync
    // labels that of their longest texts), so that no text is cut.
    Fit(labelSize, Grow::Right, {QStringLiteral("字幕大小(56px)")});
    Fit(label_2, Grow::Left, {label_2->text()});
    Fit(label_3, Grow::Right, {label_3->text()});
    Fit(labelSync, Grow::Right, {QStringLiteral("字幕同步(-10.0)")});
    Fit(label_4, Grow::Left, {label_4->text()});
    Fit(label_6, Grow::Right, {label_6->text()});
    Fit(label_7, Grow::Right, {label_7->text()});
    Fit(btnselFont, Grow::Right, {btnselFont->text()}, kGap);
    Fit(btnDefault, Grow::Left, {btnDefault->text()}, kGap);

    // In a large or wide font (10 points on a 120-dpi screen) the labels
    // grown above run into each other: the two sliders give way alike, so
    // that the labels left of them stand clear of the size and sync labels
    // and those right of them inside the dialog; the colour swatch and its
    // button move right of their label.
    const int fromLeft = qMax(Overlap(labelSize, label_2), Overlap(labelSync, label_4));
    const int fromRight =
        qMax(0, qMax(label_3->geometry().right(), label_6->geometry().right()) + 1 + kRightMargin - dialog->width());
    for (QWidget* label : {label_2, label_4})
        Shift(label, fromLeft);
    for (QWidget* label : {label_3, label_6})
        Shift(label, -fromRight);
    for (QSlider* slider : {fontSizeSlider, synSlider})
        slider->setGeometry(slider->geometry().adjusted(fromLeft, 0, -fromRight, 0));
    const int swatch = Overlap(label_7, labelClr);
    for (QWidget* widget : std::initializer_list<QWidget*>{labelClr, btnselFont})
        Shift(widget, swatch);
}
