// The owner-drawn looks of the image button: where the icon, text and right
// icon are painted, the colours of each state, and clicks, hover and
// propagation under real pointer events. The images are the shared set's
// blue "checked" box, which fills its square, and orange "WarningY".
#include "datacenter.h"
#include "labelbutton.h"
#include "widgetevents.h"

#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

using namespace widgetevents;
using Look = CLabelButton::Look;

// Lets Look be used as a QTest data column.
Q_DECLARE_METATYPE(CLabelButton::Look)

namespace {

// A dark grey background and pure green text, chosen so neither passes the Blue, Orange or Green
// tests meant for the other.
const QColor kBackground(0x40, 0x40, 0x40);
const QColor kTextColour(0x00, 0xff, 0x00);

// Loose colour ranges that also accept smoothed image edges. For example 0x2777f8 (39, 119, 248)
// is blue, while the green text fails because its blue is below 90.
bool Blue(const QColor& c) {
    return c.blue() > 200 && c.red() < 90 && c.green() > 90 && c.green() < 150;
}
bool Orange(const QColor& c) {
    return c.red() > 200 && c.green() > 140 && c.green() < 200 && c.blue() < 90;
}
bool Green(const QColor& c) {
    return c.green() > 120 && c.red() < 90 && c.blue() < 90;
}

// The smallest rectangle holding every pixel of `area` (the whole image
// when empty) that passes `test`.
template <typename Test>
QRect Box(const QImage& image, Test test, QRect area = QRect()) {
    // An empty area means the whole image, and any area is clipped to the image. The result stays
    // a null rectangle when no pixel passes, so isEmpty() means nothing was drawn.
    area = area.isEmpty() ? image.rect() : area & image.rect();
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Equal within a pixel on each edge (image smoothing and glyph edges).
bool Near(const QRect& a, const QRect& b) {
    return qAbs(a.left() - b.left()) <= 1 && qAbs(a.top() - b.top()) <= 1 && qAbs(a.right() - b.right()) <= 1 &&
           qAbs(a.bottom() - b.bottom()) <= 1;
}

QString Describe(const QRect& r) {
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The blue image drawn at `expected`, within a pixel.
bool BlueAt(const QImage& image, const QRect& expected) {
    if (expected.isEmpty())
        return true;
    // Searches 2 px beyond the expected rectangle, so a spill of a pixel is found and judged by
    // Near instead of being cut off. An empty expected rectangle is accepted here; blue drawn
    // elsewhere is caught by the allowed-area check in layout.
    const QRect found = Box(image, Blue, expected.adjusted(-2, -2, 2, 2));
    if (!Near(found, expected)) {
        qWarning("blue at %s, expected %s", qPrintable(Describe(found)), qPrintable(Describe(expected)));
        return false;
    }
    return true;
}

// A parent that counts the presses and releases its children pass on.
class Parent : public QWidget {
public:
    int presses = 0;
    int releases = 0;

protected:
    // Counts only, without calling the base class, so the tally shows exactly the events the child
    // passed on.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
};

}   // namespace

class TestPaintedButton : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        Q_INIT_RESOURCE(kestu_images);
        DataCenter::getInstance()->LoadPixmap();
    }

    // In the rows the image sits 7 px from the edge and is centred vertically. The text area
    // starts 3 px after it and ends 3 px before a right icon. For a 100x30 button with 14 px
    // icons: the left icon is at (7, 8), since (30 - 14) / 2 = 8; the right icon at x 79 = 100 - 7
    // - 14; the text runs from 24 to 75, 52 wide. Without text a single image fills the button. In
    // the vertical layout of 60x70 the icon is centred at x 23 and the text takes rows 45 to 69. A
    // centred 16 px right icon in 60x40 lands at (22, 12).
    void layout_data() {
        QTest::addColumn<Look>("look");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("pixSize");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("main");
        QTest::addColumn<bool>("right");
        QTest::addColumn<int>("layout");   // 0 normal, 1 vertical, 2 centred right icon
        QTest::addColumn<QRect>("mainBox");
        QTest::addColumn<QRect>("rightBox");
        QTest::addColumn<QRect>("textArea");
        const QString text = QStringLiteral("原图");
        const Look p = Look::Painted, d = Look::PaintedIcons;
        QTest::newRow("image fills") << p << QSize(40, 30) << 14 << QString() << true << false << 0
                                     << QRect(0, 0, 40, 30) << QRect() << QRect();
        QTest::newRow("icon and text") << p << QSize(100, 30) << 14 << text << true << false << 0
                                       << QRect(7, 8, 14, 14) << QRect() << QRect(24, 0, 76, 30);
        QTest::newRow("icon, text, right icon") << p << QSize(100, 30) << 14 << text << true << true << 0
                                                << QRect(7, 8, 14, 14) << QRect(79, 8, 14, 14)
                                                << QRect(24, 0, 52, 30);
        QTest::newRow("text and right icon") << p << QSize(100, 30) << 14 << text << false << true << 0 << QRect()
                                             << QRect(79, 8, 14, 14) << QRect(0, 0, 76, 30);
        QTest::newRow("right icon fills") << p << QSize(40, 30) << 14 << QString() << false << true << 0 << QRect()
                                          << QRect(0, 0, 40, 30) << QRect();
        QTest::newRow("icon size 20") << d << QSize(120, 40) << 20 << text << true << false << 0
                                      << QRect(7, 10, 20, 20) << QRect() << QRect(30, 0, 90, 40);
        QTest::newRow("vertical") << d << QSize(60, 70) << 14 << text << true << false << 1 << QRect(23, 15, 14, 14)
                                  << QRect() << QRect(0, 45, 60, 25);
        QTest::newRow("centred right icon") << d << QSize(60, 40) << 16 << QString() << false << true << 2 << QRect()
                                            << QRect(22, 12, 16, 16) << QRect();
    }
    void layout() {
        QFETCH(Look, look);
        QFETCH(QSize, size);
        QFETCH(int, pixSize);
        QFETCH(QString, text);
        QFETCH(bool, main);
        QFETCH(bool, right);
        QFETCH(int, layout);
        QFETCH(QRect, mainBox);
        QFETCH(QRect, rightBox);
        QFETCH(QRect, textArea);
        QWidget dark;   // an image-mode button has no background of its own
        dark.setStyleSheet(QStringLiteral("background:#404040;"));
        dark.resize(size);
        auto* button = new CLabelButton(&dark, look);
        button->setGeometry(QRect(QPoint(), size));
        button->SetPixSize(pixSize);
        const QString blue = QStringLiteral("checked");
        // Layout 1 and 2 use their own setters. Otherwise the main and right images are set with
        // an empty disabled name.
        if (layout == 1)
            button->SetVerticalPixName(blue, blue, blue);
        else if (main)
            button->SetPixName(blue, blue, blue, QString());
        if (layout == 2)
            button->SetCenterPixName(blue, blue, blue);
        else if (right)
            button->SetRightPixName(blue, blue, blue, QString());
        // For the vertical and centred layouts the background is set to the parent's grey, so only
        // the image and the text stand out in the rendering.
        if (layout != 0)
            button->SetColor(kBackground, kBackground, kBackground, kTextColour, kTextColour);
        button->SetTextColors(kTextColour, kTextColour);
        button->SetText(text);
        // The parent is rendered, so the transparent button's pixels include the dark background
        // behind it.
        const QImage image = Painted(&dark);

        // The union of the expected boxes, grown by a pixel. An empty rectangle adds nothing to
        // the union, and any blue outside it fails.
        const QRect allowed = mainBox.united(rightBox).adjusted(-1, -1, 1, 1);
        QVERIFY(BlueAt(image, mainBox));
        QVERIFY(BlueAt(image, rightBox));
        QVERIFY2(allowed.contains(Box(image, Blue)), qPrintable(Describe(Box(image, Blue))));
        const QRect ink = Box(image, Green);
        QCOMPARE(ink.isEmpty(), text.isEmpty());
        if (!text.isEmpty()) {
            QVERIFY2(textArea.contains(ink), qPrintable(Describe(ink)));
            // Centred in its area both ways.
            QVERIFY(qAbs((ink.left() - textArea.left()) - (textArea.right() - ink.right())) <= 2);
            QVERIFY(qAbs((ink.top() - textArea.top()) - (textArea.bottom() - ink.bottom())) <= 3);
        }
    }

    void textOffset() {
        CLabelButton button(nullptr, Look::PaintedIcons);
        button.resize(80, 40);
        button.SetColor(kBackground, kBackground, kBackground, kTextColour, kTextColour);
        button.SetText(QStringLiteral("刷新"));
        const QRect centred = Box(Painted(&button), Green);
        button.SetTextYOffset(10);
        const QRect moved = Box(Painted(&button), Green);
        // The offset moves the ink by exactly 10 px without changing its size.
        QCOMPARE(moved.translated(0, -10), centred);   // the area (x, 10, w, h) moves down whole
    }

    // Selected uses the pressed background with the hover text in both looks. For disabled,
    // Painted uses a transparent background (so the white parent shows) and the third text colour
    // 0x112233. The icons look keeps the current state's background and uses grey 0x999999 text, a
    // colour the test never passes in.
    void stateColours_data() {
        QTest::addColumn<Look>("look");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("text");
        const QColor normal(0x27, 0x77, 0xf8), hover(0x26, 0x66, 0xe3), click(0x10, 0x30, 0x80);
        const QColor white(Qt::white), hoverText(0xff, 0xee, 0x00), grey(0x99, 0x99, 0x99);
        const QColor disabledBg(Qt::transparent), disabledText(0x11, 0x22, 0x33);
        for (Look look : {Look::Painted, Look::PaintedIcons}) {
            const bool photo = look == Look::Painted;
            const char* name = photo ? "painted" : "icons";
            QTest::addRow("%s normal", name) << look << "normal" << normal << white;
            QTest::addRow("%s hover", name) << look << "hover" << hover << hoverText;
            QTest::addRow("%s pressed", name) << look << "pressed" << click << white;
            QTest::addRow("%s selected", name) << look << "selected" << click << hoverText;
            // Painted: the disabled colours win; icons: the state's look with grey text.
            QTest::addRow("%s disabled", name) << look << "disabled" << (photo ? disabledBg : normal)
                                               << (photo ? disabledText : grey);
            QTest::addRow("%s hovered, then disabled", name)
                << look << "hover disabled" << (photo ? disabledBg : hover) << (photo ? disabledText : grey);
        }
    }
    void stateColours() {
        QFETCH(Look, look);
        QFETCH(QString, state);
        QFETCH(QColor, background);
        QFETCH(QColor, text);
        QWidget white;
        white.setStyleSheet(QStringLiteral("background:#ffffff;"));
        white.resize(120, 40);
        auto* button = new CLabelButton(&white, look);
        button->setGeometry(0, 0, 120, 40);
        button->SetColor(QColor(0x27, 0x77, 0xf8), QColor(0x26, 0x66, 0xe3), QColor(0x10, 0x30, 0x80), Qt::white,
                         QColor(0xff, 0xee, 0x00));
        button->SetTextColors(Qt::white, QColor(0xff, 0xee, 0x00), QColor(0x11, 0x22, 0x33));
        // Sampled at (60, 20) in the middle of the glyph and at (3, 20) for the background.
        button->SetText(QStringLiteral("■"));   // a square of ink in the middle
        // "hover disabled" enters first and then disables, so the disabled colours must override
        // the hover.
        if (state.startsWith(QLatin1String("hover")))
            Enter(button);
        if (state == QLatin1String("pressed"))
            QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
        if (state == QLatin1String("selected"))
            button->SetSelected(true);
        if (state.endsWith(QLatin1String("disabled")))
            button->SetButtonEnabled(false);
        const QImage image = Painted(&white);
        // A transparent expected background means the parent's white shows through.
        const QColor expected = background.alpha() == 0 ? QColor(Qt::white) : background;
        QCOMPARE(image.pixelColor(3, 20), expected);
        QCOMPARE(image.pixelColor(60, 20), text);   // the middle of the glyph
    }

    void bottomBar() {
        CLabelButton button(nullptr, Look::Painted);
        button.resize(60, 30);
        button.SetColor(Qt::white, Qt::white, Qt::white, Qt::black, Qt::black);
        // Without the bar, row 27 shows the white background.
        QCOMPARE(Painted(&button).pixelColor(30, 27), QColor(Qt::white));
        button.SetBottomBar(true);
        const QImage image = Painted(&button);
        // The bar covers rows 26 to 28 of the 30-high button; rows 25 and 29 stay white.
        for (int y : {26, 27, 28})
            QCOMPARE(image.pixelColor(30, y), QColor(0x05, 0x55, 0x55));
        QCOMPARE(image.pixelColor(30, 25), QColor(Qt::white));
        QCOMPARE(image.pixelColor(30, 29), QColor(Qt::white));
    }

    void disabledImage() {
        // A disabled button whose disabled name was empty draws no image.
        QWidget white;
        white.setStyleSheet(QStringLiteral("background:#ffffff;"));
        white.resize(30, 30);
        auto* button = new CLabelButton(&white, Look::Painted);
        button->setGeometry(0, 0, 30, 30);
        button->SetPixName(QStringLiteral("checked"), QStringLiteral("checked"), QStringLiteral("checked"), QString());
        QVERIFY(!Box(Painted(&white), Blue).isEmpty());
        button->SetButtonEnabled(false);
        QVERIFY(Box(Painted(&white), Blue).isEmpty());
        // Names set while disabled take effect at once: the disabled image now comes from the
        // fourth name.
        button->SetPixName(QStringLiteral("checked"), QStringLiteral("checked"), QStringLiteral("checked"),
                           QStringLiteral("WarningY"));
        QVERIFY(Box(Painted(&white), Blue).isEmpty());
        QVERIFY(!Box(Painted(&white), Orange).isEmpty());
    }

    // The button is 30 wide, so a release at (50, 10) is outside. A selected Painted button does
    // not click, but a selected icons button does. With propagation the parent receives both the
    // press and the release, even for the right button, while a click still needs the left button.
    void clicks_data() {
        QTest::addColumn<Look>("look");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("propagate");
        QTest::addColumn<int>("button");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("parentEvents");   // presses + releases the parent saw
        const QPoint in(10, 10), out(50, 10);
        const int left = Qt::LeftButton, right = Qt::RightButton;
        QTest::newRow("painted") << Look::Painted << false << false << left << in << 1 << 0;
        QTest::newRow("painted, released outside") << Look::Painted << false << false << left << out << 0 << 0;
        QTest::newRow("painted, right button") << Look::Painted << false << false << right << in << 0 << 0;
        QTest::newRow("painted, selected") << Look::Painted << true << false << left << in << 0 << 0;
        QTest::newRow("icons, selected") << Look::PaintedIcons << true << false << left << in << 1 << 0;
        QTest::newRow("icons, released outside") << Look::PaintedIcons << false << false << left << out << 0 << 0;
        QTest::newRow("icons, propagate") << Look::PaintedIcons << false << true << left << in << 1 << 2;
        QTest::newRow("icons, propagate, right") << Look::PaintedIcons << false << true << right << in << 0 << 2;
    }
    void clicks() {
        QFETCH(Look, look);
        QFETCH(bool, selected);
        QFETCH(bool, propagate);
        QFETCH(int, button);
        QFETCH(QPoint, release);
        QFETCH(int, clicks);
        QFETCH(int, parentEvents);
        Parent parent;
        // The third argument turns on passing presses and releases to the parent.
        auto* label = new CLabelButton(&parent, look, propagate);
        label->setGeometry(0, 0, 30, 30);
        label->SetSelected(selected);
        QSignalSpy spy(label, &CLabelButton::clicked);
        QTest::mousePress(label, Qt::MouseButton(button), {}, QPoint(10, 10));
        QTest::mouseRelease(label, Qt::MouseButton(button), {}, release);
        QCOMPARE(spy.count(), clicks);
        QCOMPARE(parent.presses + parent.releases, parentEvents);

        // Disabled, nothing clicks.
        label->SetButtonEnabled(false);
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(spy.count(), clicks);
    }

    // A selected Painted button keeps the arrow cursor and emits no entered signal. A selected
    // icons button shows the hand cursor and emits entered. Label style keeps the arrow cursor but
    // still emits entered.
    void hover_data() {
        QTest::addColumn<Look>("look");
        QTest::addColumn<bool>("labelStyle");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("entered");
        QTest::newRow("painted") << Look::Painted << false << false << int(Qt::PointingHandCursor) << 1;
        QTest::newRow("painted, selected") << Look::Painted << false << true << int(Qt::ArrowCursor) << 0;
        QTest::newRow("icons, selected") << Look::PaintedIcons << false << true << int(Qt::PointingHandCursor) << 1;
        QTest::newRow("icons, label style") << Look::PaintedIcons << true << false << int(Qt::ArrowCursor) << 1;
    }
    void hover() {
        QFETCH(Look, look);
        QFETCH(bool, labelStyle);
        QFETCH(bool, selected);
        QFETCH(int, cursor);
        QFETCH(int, entered);
        CLabelButton button(nullptr, look);
        button.resize(30, 30);
        if (labelStyle)
            button.EnableLabelStyle();
        button.SetSelected(selected);
        QSignalSpy enters(&button, &CLabelButton::entered), leaves(&button, &CLabelButton::leaved);
        Enter(&button);
        QCOMPARE(int(button.cursor().shape()), cursor);
        QCOMPARE(enters.count(), entered);
        Leave(&button);
        // Leaving always restores the arrow cursor and emits leaved once.
        QCOMPARE(button.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(leaves.count(), 1);

        // Disabled, enter and leave do nothing.
        button.SetButtonEnabled(false);
        Enter(&button);
        Leave(&button);
        QCOMPARE(enters.count(), entered);
        QCOMPARE(leaves.count(), 1);
    }

    // Disabling a painted button forgets its hover; the icons look keeps it.
    void disableForgetsHover_data() {
        QTest::addColumn<Look>("look");
        QTest::addColumn<bool>("hovered");
        QTest::newRow("painted") << Look::Painted << false;
        QTest::newRow("icons") << Look::PaintedIcons << true;
    }
    void disableForgetsHover() {
        QFETCH(Look, look);
        QFETCH(bool, hovered);
        CLabelButton button(nullptr, look);
        button.resize(30, 30);
        // Normal white, hover red, pressed blue. The centre pixel at (15, 15) shows which state is
        // painted.
        button.SetColor(Qt::white, Qt::red, Qt::blue, Qt::black, Qt::black);
        Enter(&button);
        button.SetButtonEnabled(false);
        button.SetButtonEnabled(true);
        QCOMPARE(Painted(&button).pixelColor(15, 15), hovered ? QColor(Qt::red) : QColor(Qt::white));
        // ClearState returns either look to its normal background.
        button.ClearState();
        QCOMPARE(Painted(&button).pixelColor(15, 15), QColor(Qt::white));
    }

    void tooltip() {
        QWidget top;
        top.resize(100, 60);
        auto* button = new CLabelButton(&top, Look::PaintedIcons);
        button->setGeometry(10, 10, 30, 30);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        // No tooltip text has been set yet at this point.
        Enter(button);   // an empty tooltip text shows nothing
        QTest::qWait(50);
        QVERIFY(!QToolTip::isVisible());
        Leave(button);
        button->SetToolTipText(QStringLiteral("刷新"));
        Enter(button);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("刷新"));
        Leave(button);
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // The images come by density from the resources (painted) or from the
    // data center's icon cache (icons); unknown names give no image.
    void imageSources() {
        QWidget white;
        white.setStyleSheet(QStringLiteral("background:#ffffff;"));
        white.resize(30, 30);
        for (Look look : {Look::Painted, Look::PaintedIcons}) {
            auto* button = new CLabelButton(&white, look);
            button->setGeometry(0, 0, 30, 30);
            // Only the normal image is named. The sheet becomes transparent in both looks.
            button->SetPixName(QStringLiteral("checked"), QString(), QString(), QString());
            QCOMPARE(button->styleSheet(), QStringLiteral("background-color:transparent"));
            QVERIFY(!Box(Painted(&white), Blue).isEmpty());
            Enter(button);   // no hover image: nothing drawn
            QVERIFY(Box(Painted(&white), Blue).isEmpty());
            // Deleted before the next look, so only one button paints over the white parent.
            delete button;
        }
    }
};

QTEST_MAIN(TestPaintedButton)
#include "tst_paintedbutton.moc"
