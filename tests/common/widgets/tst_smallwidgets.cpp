// The small shared widgets: check button, clickable text label, jumping
// slider, thumbnail cell, menu row, and the time texts.
#include "checkbutton.h"
#include "converttime.h"
#include "datacenter.h"
#include "labelthumb.h"
#include "menuwidget.h"
#include "myslider.h"
#include "textlabel.h"
#include "textmetrics.h"
#include "widgetevents.h"

#include <QSignalSpy>
#include <QtTest>

using namespace widgetevents;

namespace {

// A parent that records the mouse events its children pass on.
class Parent : public QWidget {
public:
    Parent() { setMouseTracking(true); }
    int presses = 0;
    int moves = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseMoveEvent(QMouseEvent*) override { ++moves; }
};

bool Bright(const QColor& c) {
    return c.lightness() > 128;
}

// The first and last columns of `image` holding a bright pixel in rows
// `top` to `bottom`; (-1, -1) when none.
QPair<int, int> BrightColumns(const QImage& image, int top, int bottom) {
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = top; y <= bottom; ++y)
            if (Bright(image.pixelColor(x, y))) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

// A progress bar as a player shows it: the slider of `size` in a window,
// values 0 to `maximum` with no step of their own, its handle drawn by
// `sheet`, laid out in `direction`.
struct ShownSlider {
    ShownSlider(const QString& sheet, QSize size, QSize handle, int maximum, int value,
                Qt::LayoutDirection direction = Qt::LeftToRight)
        : slider(&window) {
        window.setLayoutDirection(direction);
        window.resize(size.width() + 20, 40);
        slider.setOrientation(Qt::Horizontal);
        slider.setRange(0, maximum);
        slider.setSingleStep(0);
        slider.setPageStep(0);
        slider.SetHandleSize(handle);
        slider.setStyleSheet(sheet);
        slider.setGeometry(QRect(QPoint(10, 10), size));
        slider.setValue(value);
        window.show();
    }
    bool Exposed() { return QTest::qWaitForWindowExposed(&window); }

    QWidget window;
    MySlider slider;
};

}   // namespace

class TestSmallWidgets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        Q_INIT_RESOURCE(kestu_images);
        DataCenter::getInstance()->LoadPixmap();
    }

    void convertTime_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("useShort");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << true << "00:00";
        QTest::newRow("59") << 59 << true << "00:59";
        QTest::newRow("61") << 61 << true << "01:01";
        QTest::newRow("3599") << 3599 << true << "59:59";
        QTest::newRow("3600") << 3600 << true << "01:00:00";
        QTest::newRow("3725") << 3725 << true << "01:02:05";
        QTest::newRow("360000") << 360000 << true << "100:00:00";
        QTest::newRow("long 125") << 125 << false << QStringLiteral("2分5秒");
        QTest::newRow("long 0") << 0 << false << QStringLiteral("0分0秒");
        QTest::newRow("long 3600") << 3600 << false << QStringLiteral("1小时0分0秒");
        QTest::newRow("long 3725") << 3725 << false << QStringLiteral("1小时2分5秒");
    }
    void convertTime() {
        QFETCH(int, seconds);
        QFETCH(bool, useShort);
        QFETCH(QString, text);
        QCOMPARE(ConvertTime(seconds, useShort), text);
    }

    void checkButtonGeometry() {
        CheckButton button(nullptr);
        button.setText(QStringLiteral("阅读并同意"));
        button.resize(200, 20);
        QCOMPARE(button.ImageRect(), QRect(0, 3, 13, 13));
        QCOMPARE(button.TextRect().left(), 19);
        button.Resize();
        QCOMPARE(button.width(), QFontMetrics(QApplication::font()).horizontalAdvance(button.text()) + 19);

        // Painted: the checked image is blue, the text starts after the gap.
        button.setCheck(true);
        QImage image = Painted(&button);
        QCOMPARE(image.pixelColor(6, 4), QColor(0x27, 0x77, 0xf8));
        const QColor background = image.pixelColor(16, 1);
        for (int x = 13; x < 19; ++x)
            for (int y = 0; y < 20; ++y)
                QCOMPARE(image.pixelColor(x, y), background);
        bool inked = false;
        for (int x = 19; x < image.width() && !inked; ++x)
            for (int y = 0; y < 20 && !inked; ++y)
                inked = image.pixelColor(x, y) != background;
        QVERIFY(inked);

        // Without a text the image fills the button.
        CheckButton bare(nullptr);
        bare.resize(26, 26);
        QCOMPARE(bare.ImageRect(), QRect(0, 0, 26, 26));
    }

    void checkButtonVisibility() {
        CheckButton button(nullptr);
        button.resize(13, 13);
        const QImage shown = Painted(&button);
        button.setCheckVisible(false);
        const QImage hidden = Painted(&button);
        QVERIFY(shown != hidden);   // unchecked: the image follows the switch
        button.setCheck(true);
        const QImage checkedHidden = Painted(&button);
        button.setCheckVisible(true);
        QCOMPARE(Painted(&button), checkedHidden);   // checked: always drawn
    }

    void checkButtonClicks_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<bool>("toggles");
        QTest::newRow("left inside") << int(Qt::LeftButton) << QPoint(5, 5) << true;
        QTest::newRow("left released outside") << int(Qt::LeftButton) << QPoint(40, 5) << false;
        QTest::newRow("right") << int(Qt::RightButton) << QPoint(5, 5) << false;
    }
    void checkButtonClicks() {
        QFETCH(int, button);
        QFETCH(QPoint, release);
        QFETCH(bool, toggles);
        Parent parent;
        auto* check = new CheckButton(&parent);
        check->setGeometry(0, 0, 13, 13);
        QSignalSpy spy(check, &CheckButton::clicked);
        QTest::mousePress(check, Qt::MouseButton(button), {}, QPoint(5, 5));
        Move(check, release, Qt::MouseButton(button));
        QTest::mouseRelease(check, Qt::MouseButton(button), {}, release);
        QCOMPARE(check->isChecked(), toggles);
        QCOMPARE(spy.count(), toggles ? 1 : 0);
        QCOMPARE(parent.presses + parent.moves, 0);   // nothing reaches the parent

        check->setCheck(!check->isChecked());   // emits nothing
        check->setCheck(check->isChecked());
        QCOMPARE(spy.count(), toggles ? 1 : 0);
    }

    void textLabel_data() {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("x");
        QTest::addColumn<bool>("clickable");
        const int textWidth = QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("最近观看"));
        QTest::newRow("left, on the text") << int(Qt::AlignLeft | Qt::AlignVCenter) << textWidth / 2 << true;
        QTest::newRow("left, beside the text") << int(Qt::AlignLeft | Qt::AlignVCenter) << textWidth + 10 << false;
        QTest::newRow("right, anywhere") << int(Qt::AlignRight | Qt::AlignVCenter) << 2 << true;
    }
    void textLabel() {
        QFETCH(int, alignment);
        QFETCH(int, x);
        QFETCH(bool, clickable);
        Parent parent;
        auto* label = new CTextLabel(&parent);
        label->setGeometry(0, 0, 200, 24);
        label->setText(QStringLiteral("最近观看"));
        label->setAlignment(Qt::Alignment(alignment));
        QCOMPARE(label->styleSheet(), QStringLiteral("CTextLabel{color:#ffffff;}"));
        QVERIFY(label->hasMouseTracking());
        QSignalSpy spy(label, &CTextLabel::clicked);
        const QPoint pos(x, 12);
        Move(label, pos, Qt::NoButton);
        QCOMPARE(label->cursor().shape(), clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        QCOMPARE(parent.moves, clickable ? 0 : 1);
        QTest::mouseClick(label, Qt::LeftButton, {}, pos);
        QCOMPARE(spy.count(), clickable ? 1 : 0);
        QCOMPARE(parent.presses, clickable ? 0 : 1);   // beside the text the parent gets the press

        // A press on the text released after leaving it is no click.
        if (clickable) {
            QTest::mousePress(label, Qt::LeftButton, {}, pos);
            Leave(label);
            QCOMPARE(label->cursor().shape(), Qt::ArrowCursor);
            QTest::mouseRelease(label, Qt::LeftButton, {}, pos);
            QCOMPARE(spy.count(), 1);
        }
    }

    void slider_data() {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("width");
        QTest::addColumn<QSize>("handle");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("result");
        const QSize video(11, 18), music(5, 12);
        // The handle's centre goes under the pointer: at value v (of 0 to
        // m) its 11 pixels start at trunc(v * (311 - 11) / m).
        QTest::newRow("jump to the middle") << 100000 << 311 << video << 0 << 155 << 50000;
        QTest::newRow("on the handle") << 100000 << 311 << video << 50000 << 155 << 50000;
        QTest::newRow("beside the handle") << 100000 << 311 << video << 50000 << 161 << 52000;
        QTest::newRow("left of the middle") << 100000 << 311 << video << 0 << 150 << 48333;
        QTest::newRow("past the end") << 100000 << 311 << video << 0 << 310 << 100000;
        QTest::newRow("music volume") << 100 << 60 << music << 50 << 50 << 87;
        QTest::newRow("music volume handle") << 100 << 60 << music << 50 << 29 << 50;
        QTest::newRow("no room") << 100 << 11 << video << 40 << 5 << 40;
    }
    void slider() {
        QFETCH(int, maximum);
        QFETCH(int, width);
        QFETCH(QSize, handle);
        QFETCH(int, value);
        QFETCH(int, x);
        QFETCH(int, result);
        MySlider slider(nullptr);
        slider.setOrientation(Qt::Horizontal);
        slider.setRange(0, maximum);
        slider.setSingleStep(0);
        slider.setPageStep(0);
        slider.SetHandleSize(handle);
        slider.resize(width, handle.height());
        slider.setValue(value);
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(x, handle.height() / 2));
        QCOMPARE(slider.value(), result);
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(x, handle.height() / 2));
    }

    // Where one step of the value is wider on the screen than the handle (a
    // short video or song: 20 to 50 pixels a second), a press beside the
    // handle, left or right of it, still grabs it: the slider reports the
    // press and the release that the bars seek on, and holds the value
    // whose handle is nearest the pointer (the one at the pointer's place
    // of the track, or the next). So does a press above or below a handle
    // lower than the slider, and a press on a slider laid out right to
    // left, measured from its right edge. The handles are styled as the
    // players' are.
    void sliderGrabsWhereStepsAreWide_data() {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QSize>("size");     // the slider's
        QTest::addColumn<QSize>("handle");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("rightToLeft");   // the layout's direction
        const QString video = QStringLiteral(
            "QSlider::groove:horizontal{height:5px;border:1px solid #4A708B;border-radius:3px;}"
            "QSlider::handle:horizontal{width:11px;height:11px;margin:-3px 0;border-radius:5px;}");
        const QString music =
            QStringLiteral("QSlider::groove:horizontal{border:0px;}QSlider::handle:horizontal{width:5px;height:8px;}");
        const QSize v(11, 11), m(5, 12);
        // The video bar of the default window, 20 s: 44.15 pixels a second,
        // the handle of second s from trunc(s * 44.15).
        const QSize videoBar(894, 11);
        QTest::newRow("video, right of the handle")
            << video << videoBar << v << 20 << 0 << QPoint(240, 5) << 5 << false;
        QTest::newRow("video, nearer the next handle")
            << video << videoBar << v << 20 << 0 << QPoint(258, 5) << 6 << false;
        QTest::newRow("video, left of the handle")
            << video << videoBar << v << 20 << 15 << QPoint(600, 5) << 13 << false;
        QTest::newRow("video, first second") << video << videoBar << v << 20 << 10 << QPoint(20, 5) << 0 << false;
        QTest::newRow("video, last second") << video << videoBar << v << 20 << 0 << QPoint(870, 5) << 20 << false;
        QTest::newRow("video, right edge") << video << videoBar << v << 20 << 0 << QPoint(893, 5) << 20 << false;
        // 20 and 50 pixels a second.
        QTest::newRow("20 px, between two handles")
            << video << QSize(411, 11) << v << 20 << 0 << QPoint(135, 5) << 6 << false;
        QTest::newRow("20 px, left of the handle")
            << video << QSize(411, 11) << v << 20 << 19 << QPoint(217, 5) << 11 << false;
        QTest::newRow("50 px, right of the handle")
            << video << QSize(1011, 11) << v << 20 << 0 << QPoint(530, 5) << 10 << false;
        QTest::newRow("50 px, nearer the next")
            << video << QSize(1011, 11) << v << 20 << 0 << QPoint(540, 5) << 11 << false;
        // The music bar of the default window, 20 s: 13.4 pixels a second.
        const QSize musicBar(273, 12);
        QTest::newRow("music, right of the handle")
            << music << musicBar << m << 20 << 0 << QPoint(100, 6) << 7 << false;
        QTest::newRow("music, left of the handle")
            << music << musicBar << m << 20 << 18 << QPoint(155, 6) << 11 << false;
        QTest::newRow("music, above the handle") << music << musicBar << m << 20 << 0 << QPoint(100, 0) << 7 << false;
        QTest::newRow("music, above its handle") << music << musicBar << m << 20 << 7 << QPoint(95, 0) << 7 << false;
        // Right to left the bars run from the right, as the style draws
        // them: the handle of second s ends trunc(s * 44.15) (video) or
        // trunc(s * 13.4) (music) pixels left of the right edge.
        QTest::newRow("right to left, video") << video << videoBar << v << 20 << 0 << QPoint(240, 5) << 15 << true;
        QTest::newRow("right to left, video, nearer the next")
            << video << videoBar << v << 20 << 20 << QPoint(632, 5) << 6 << true;
        QTest::newRow("right to left, left edge") << video << videoBar << v << 20 << 0 << QPoint(0, 5) << 20 << true;
        QTest::newRow("right to left, right edge") << video << videoBar << v << 20 << 10 << QPoint(893, 5) << 0 << true;
        QTest::newRow("right to left, music") << music << musicBar << m << 20 << 0 << QPoint(100, 6) << 13 << true;
    }
    void sliderGrabsWhereStepsAreWide() {
        QFETCH(QString, sheet);
        QFETCH(QSize, size);
        QFETCH(QSize, handle);
        QFETCH(int, maximum);
        QFETCH(int, value);
        QFETCH(QPoint, press);
        QFETCH(int, result);
        QFETCH(bool, rightToLeft);
        ShownSlider bar(sheet, size, handle, maximum, value, rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        QVERIFY(bar.Exposed());
        MySlider& slider = bar.slider;
        QSignalSpy pressed(&slider, &QSlider::sliderPressed);
        QSignalSpy released(&slider, &QSlider::sliderReleased);
        QTest::mousePress(&slider, Qt::LeftButton, {}, press);
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(slider.value(), result);
        QVERIFY(slider.isSliderDown());
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, press);
        QCOMPARE(released.count(), 1);
        QCOMPARE(slider.value(), result);
        QVERIFY(!slider.isSliderDown());
    }

    // A press beside the handle grabs it: a drag then moves it with the
    // pointer, and the release comes once, where the drag ended.
    void sliderDragAfterPressBeside() {
        ShownSlider bar(QStringLiteral("QSlider::handle:horizontal{width:11px;height:11px;margin:-3px 0;}"),
                        QSize(894, 11), QSize(11, 11), 20, 0);
        QVERIFY(bar.Exposed());
        MySlider& slider = bar.slider;
        QSignalSpy pressed(&slider, &QSlider::sliderPressed);
        QSignalSpy moved(&slider, &QSlider::sliderMoved);
        QSignalSpy released(&slider, &QSlider::sliderReleased);
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(240, 5));
        QCOMPARE(slider.value(), 5);
        Move(&slider, QPoint(500, 5));
        Move(&slider, QPoint(710, 5));
        QVERIFY(!moved.isEmpty());
        // The handle's centre stays where the pointer moved it.
        QCOMPARE(slider.value(), 16);
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(710, 5));
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(released.count(), 1);
        QCOMPARE(slider.value(), 16);
    }

    // Only a press of the left button alone jumps to the pointer. A press
    // the slider does not act on (the right button, or one while another
    // button is held, as a second press during a drag) moves neither the
    // value nor the handle: a player seeks only on the release of a press
    // taken, so a handle moved by another press would show a place that
    // playback never goes to. The middle button sets the value where it
    // is pressed, as the style has it. The bar is the video player's, a
    // 20-s clip in its first window size, at second 5.
    void sliderOtherPresses_data() {
        QTest::addColumn<int>("held");       // button held before, pressed on the handle (NoButton: none)
        QTest::addColumn<QPoint>("heldMove");   // where the held button moved to
        QTest::addColumn<int>("button");     // then pressed
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("down");
        const QPoint none;
        QTest::newRow("right button beside the handle")
            << int(Qt::NoButton) << none << int(Qt::RightButton) << QPoint(600, 5) << 5 << false;
        QTest::newRow("right button at the right edge")
            << int(Qt::NoButton) << none << int(Qt::RightButton) << QPoint(893, 5) << 5 << false;
        QTest::newRow("right button during a drag")
            << int(Qt::LeftButton) << QPoint(446, 5) << int(Qt::RightButton) << QPoint(800, 5) << 10 << true;
        QTest::newRow("left button while the right is held")
            << int(Qt::RightButton) << none << int(Qt::LeftButton) << QPoint(600, 5) << 5 << false;
        QTest::newRow("middle button beside the handle")
            << int(Qt::NoButton) << none << int(Qt::MiddleButton) << QPoint(600, 5) << 13 << true;
    }
    void sliderOtherPresses() {
        QFETCH(int, held);
        QFETCH(QPoint, heldMove);
        QFETCH(int, button);
        QFETCH(QPoint, press);
        QFETCH(int, result);
        QFETCH(bool, down);
        ShownSlider bar(QStringLiteral("QSlider::handle:horizontal{width:11px;height:11px;margin:-3px 0;}"),
                        QSize(894, 11), QSize(11, 11), 20, 5);
        QVERIFY(bar.Exposed());
        MySlider& slider = bar.slider;
        QSignalSpy pressed(&slider, &QSlider::sliderPressed);
        QSignalSpy released(&slider, &QSlider::sliderReleased);
        const auto send = [&slider](QEvent::Type type, const QPoint& at, int which, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, at, slider.mapToGlobal(at), Qt::MouseButton(which), buttons, Qt::NoModifier);
            QApplication::sendEvent(&slider, &event);
        };
        const QPoint onHandle = slider.HandleRect().center();
        Qt::MouseButtons buttons = Qt::MouseButton(held);
        if (held != Qt::NoButton) {
            send(QEvent::MouseButtonPress, onHandle, held, buttons);
            if (!heldMove.isNull())
                Move(&slider, heldMove, buttons);
        }
        const int before = slider.value();
        const int pressesBefore = pressed.count();
        buttons |= Qt::MouseButton(button);
        send(QEvent::MouseButtonPress, press, button, buttons);
        QCOMPARE(slider.value(), result);
        QCOMPARE(slider.isSliderDown(), down);
        if (button != Qt::MiddleButton)
            QCOMPARE(slider.value(), before);
        QCOMPARE(pressed.count() - pressesBefore, button == Qt::MiddleButton ? 1 : 0);
        // The buttons go up, the second first; the value stays.
        buttons &= ~Qt::MouseButtons(Qt::MouseButton(button));
        send(QEvent::MouseButtonRelease, press, button, buttons);
        if (held != Qt::NoButton)
            send(QEvent::MouseButtonRelease, slider.HandleRect().center(), held, Qt::NoButton);
        QCOMPARE(slider.value(), result);
        QVERIFY(!slider.isSliderDown());
        QCOMPARE(released.count(), pressed.count());
    }

    void sliderWheelAndKeys() {
        MySlider slider(nullptr);
        slider.setOrientation(Qt::Horizontal);
        slider.setRange(0, 100);
        slider.setValue(50);
        slider.resize(100, 18);
        slider.SetWheelAndKeysEnabled(false);
        QTest::keyClick(&slider, Qt::Key_Right);
        QWheelEvent wheel(QPointF(50, 9), QPointF(50, 9), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&slider, &wheel);
        QCOMPARE(slider.value(), 50);
        slider.SetWheelAndKeysEnabled(true);
        QTest::keyClick(&slider, Qt::Key_Right);
        QCOMPARE(slider.value(), 51);
    }

    void thumbFit_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("area");
        QTest::newRow("wide, shrunk") << QSize(160, 90) << QRect(0, 9, 42, 23);
        QTest::newRow("tall, shrunk") << QSize(90, 160) << QRect(9, 0, 23, 42);
        QTest::newRow("small square") << QSize(20, 20) << QRect(11, 11, 20, 20);
        QTest::newRow("small wide") << QSize(30, 10) << QRect(6, 16, 30, 10);
        QTest::newRow("small tall") << QSize(10, 30) << QRect(16, 6, 10, 30);
        QTest::newRow("large square") << QSize(100, 100) << QRect(0, 0, 42, 42);
        QTest::newRow("empty") << QSize(0, 10) << QRect();
    }
    void thumbFit() {
        QFETCH(QSize, picture);
        QFETCH(QRect, area);
        QCOMPARE(CLabelThumb::FitRect(picture, QSize(42, 42)), area);
    }

    void thumbPainting() {
        CLabelThumb thumb;
        thumb.resize(42, 42);
        QPixmap picture(160, 90);
        picture.fill(Qt::red);
        thumb.setPixmap(picture);
        const QImage image = Painted(&thumb);
        QVERIFY(image.pixelColor(21, 8) != QColor(Qt::red));
        QCOMPARE(image.pixelColor(21, 9), QColor(Qt::red));
        QCOMPARE(image.pixelColor(21, 31), QColor(Qt::red));
        QVERIFY(image.pixelColor(21, 32) != QColor(Qt::red));

        // The badge of a non-square picture sits at the area's right end.
        QCOMPARE(CLabelThumb::BadgeRect(QRect(0, 9, 42, 23), false, false), QRect(20, 0, 22, 22));
        QCOMPARE(CLabelThumb::BadgeRect(QRect(11, 11, 20, 20), true, true), QRect(7, 16, 22, 22));
        QCOMPARE(CLabelThumb::BadgeRect(QRect(11, 11, 20, 20), true, false), QRect(2, 0, 22, 22));

        // The caption strip darkens the bottom 15 rows.
        thumb.SetTitle(QStringLiteral("01:02"));
        const QImage captioned = Painted(&thumb);
        QVERIFY(captioned.pixelColor(1, 30).lightness() < image.pixelColor(1, 30).lightness());
        QCOMPARE(captioned.pixelColor(21, 20), QColor(Qt::red));
    }

    // The index cell: a grey caption in the bottom 12 rows, else a 16 x 16
    // icon, else nothing.
    void thumbIndexCell() {
        QWidget white;
        white.setStyleSheet(QStringLiteral("background:#ffffff;"));
        white.resize(32, 16);
        auto* cell = new CLabelThumb;
        cell->setParent(&white);
        cell->setGeometry(0, 0, 32, 16);
        cell->SetIndexCell(true);
        QPixmap icon(40, 40);
        icon.fill(Qt::red);
        cell->setPixmap(icon);
        QImage image = Painted(&white);
        QCOMPARE(image.pixelColor(15, 15), QColor(Qt::red));
        QCOMPARE(image.pixelColor(16, 8), QColor(Qt::white));

        cell->SetTitle(QStringLiteral("07"));   // the caption wins over the icon
        image = Painted(&white);
        // Grey ink (never darker than #555555), centred on the band of rows
        // 4 to 15.
        int inked = 0, rows = 0, darkest = 255;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) {
                const QColor c = image.pixelColor(x, y);
                QVERIFY(c != QColor(Qt::red));
                if (c == QColor(Qt::white))
                    continue;
                QVERIFY(c.red() == c.green() && c.green() == c.blue() && c.red() >= 0x55);
                darkest = qMin(darkest, c.red());
                ++inked;
                rows += y;
            }
        QVERIFY(inked > 0);
        QVERIFY(darkest < 0xa0);
        const double middle = double(rows) / inked;
        QVERIFY2(middle > 8.0 && middle < 12.5, qPrintable(QString::number(middle)));

        cell->SetTitle(QString());
        cell->setPixmap(QPixmap());
        image = Painted(&white);
        QCOMPARE(image.pixelColor(8, 8), QColor(Qt::white));
    }

    void thumbClicks() {
        Parent parent;
        auto* thumb = new CLabelThumb;
        thumb->setParent(&parent);
        thumb->resize(42, 42);
        QSignalSpy spy(thumb, &CLabelThumb::clicked);
        QTest::mouseClick(thumb, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(parent.presses, 1);

        thumb->SetButtonStyle(true);
        QTest::mouseClick(thumb, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(parent.presses, 1);
        QTest::mouseClick(thumb, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
        QTest::mouseClick(thumb, Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(spy.count(), 1);
        Enter(thumb);
        QCOMPARE(thumb->cursor().shape(), Qt::PointingHandCursor);
        Leave(thumb);
        QCOMPARE(thumb->cursor().shape(), Qt::ArrowCursor);
    }

    void menuHover() {
        CMenuWidget row(nullptr, 1);
        QCOMPARE(row.styleSheet(), QStringLiteral("background:transparent; color:#ffffff;"));
        Enter(&row);
        QCOMPARE(row.styleSheet(), QStringLiteral("background:transparent; color:#9acdfe;"));
        Leave(&row);
        QCOMPARE(row.styleSheet(), QStringLiteral("background:transparent; color:#ffffff;"));

        row.setEnabled(false);
        Enter(&row);
        QCOMPARE(row.styleSheet(), QStringLiteral("background:transparent; color:#ffffff;"));

        CMenuWidget separator(nullptr, 1);
        separator.SetSeperator(true, true);
        const QString line = QStringLiteral("background:transparent; border-bottom:1px solid #555555;");
        QCOMPARE(separator.styleSheet(), line);
        Enter(&separator);
        QCOMPARE(separator.styleSheet(), line);
        separator.SetSeperator(true, false);
        QCOMPARE(separator.styleSheet(), QStringLiteral("background:transparent; border-bottom:1px solid #000000;"));
        CMenuWidget plainLine(nullptr, 0);
        plainLine.SetSeperator(true);   // the one-argument form: the black line
        QCOMPARE(plainLine.styleSheet(), QStringLiteral("background:transparent; border-bottom:1px solid #000000;"));

        // The music player's colours.
        CMenuWidget light(nullptr, 0);
        light.SetTextColors(QStringLiteral("#5a5a5a"), QStringLiteral("#2777f8"));
        Enter(&light);
        QCOMPARE(light.styleSheet(), QStringLiteral("background:transparent; color:#2777f8;"));
    }

    void menuLayout_data() {
        QTest::addColumn<int>("align");
        QTest::addColumn<QString>("image");
        QTest::newRow("title and shortcut") << 1 << QString();
        QTest::newRow("centred") << 0 << QString();
        QTest::newRow("icon") << 1 << QStringLiteral(":/img/home.png");
    }
    void menuLayout() {
        QFETCH(int, align);
        QFETCH(QString, image);
        QWidget dark;
        dark.setStyleSheet(QStringLiteral("background:#000000;"));
        dark.resize(200, 24);
        auto* row = new CMenuWidget(&dark, align);
        row->setGeometry(0, 0, 200, 24);
        const QString title = QStringLiteral("打开文件"), shortcut = QStringLiteral("Ctrl+O");
        row->SetItem(title, image, shortcut);
        QCOMPARE(row->GetText(), title);
        const QImage painted = Painted(&dark);
        const QPair<int, int> ink = BrightColumns(painted, 0, 23);
        const QFontMetrics metrics(row->font());
        if (!image.isEmpty()) {
            QVERIFY(ink.first >= 20 && ink.first < 34);   // the icon at (20, 8)
            const int titleStart = BrightColumns(painted.copy(34, 0, 166, 24), 0, 23).first + 34;
            QVERIFY(titleStart >= 44 && titleStart <= 46);
            QVERIFY(ink.second < 44 + 60);   // no shortcut beside an icon
        } else if (align == 1) {
            QVERIFY(ink.first >= 15 && ink.first <= 17);
            QVERIFY(ink.second <= 185 && ink.second >= 182);
        } else {
            const int left = (200 - metrics.horizontalAdvance(title)) / 2;
            QVERIFY(qAbs(ink.first - left) <= 2);
            QVERIFY(qAbs((200 - 1 - ink.second) - ink.first) <= 3);
        }
    }
};

QTEST_MAIN(TestSmallWidgets)
#include "tst_smallwidgets.moc"
