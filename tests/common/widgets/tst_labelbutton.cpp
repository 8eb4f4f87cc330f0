// The image button: density rule (this binary also runs at a screen scale
// factor of 2), image and colour modes, clicks, check states and tooltips.
#include "labelbutton.h"
#include "mainwindow.h"
#include "widgetevents.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

using namespace widgetevents;

namespace {

// Main-window implementation whose only overridden query reports the public fullScreen field, so
// the tooltip test can switch full-screen on and off between hovers.
struct FakeMainWindow : IMainWindow {
    bool fullScreen = false;
    bool IsFullScreenState() const override { return fullScreen; }
};

// The label's current picture as a QImage, so tests compare pixel content rather than pixmap
// handles.
QImage Shown(const CLabelButton& button) {
    return button.pixmap(Qt::ReturnByValue).toImage();
}

// Loads the expected picture straight from the resources, independent of the button's own density
// lookup, so both sides of a comparison do not share one code path.
QImage Image(const char* path) {
    return QPixmap(QLatin1String(path)).toImage();
}

}   // namespace

class TestLabelButton : public QObject {
    Q_OBJECT

private slots:
    // Registers the kestu_images resource set so the ":img" and ":/img" paths resolve; without it
    // every image would load null.
    void initTestCase() {
        Q_INIT_RESOURCE(kestu_images);
    }

    void densityRule_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QString>("expected");
        const QString title = QStringLiteral(":img/wihte_guanbi_normal.png");
        QTest::newRow("1.0") << title << 1.0 << title;
        QTest::newRow("1.49") << title << 1.49 << title;
        QTest::newRow("1.5") << title << 1.5 << QStringLiteral(":img/wihte_guanbi_normal@2x.png");
        QTest::newRow("2.0") << title << 2.0 << QStringLiteral(":img/wihte_guanbi_normal@2x.png");
        QTest::newRow("2.49") << title << 2.49 << QStringLiteral(":img/wihte_guanbi_normal@2x.png");
        QTest::newRow("2.5") << title << 2.5 << QStringLiteral(":img/wihte_guanbi_normal@3x.png");
        QTest::newRow("3.0") << title << 3.0 << QStringLiteral(":img/wihte_guanbi_normal@3x.png");
        QTest::newRow("two dots") << QStringLiteral(":/img/a.b.png") << 2.0 << QStringLiteral(":/img/a.b@2x.png");
        QTest::newRow("no dot") << QStringLiteral(":/img/zuidahua_normal") << 3.0
                                << QStringLiteral(":/img/zuidahua_normal");
    }
    // PixmapNameForRatio takes the ratio as an argument, so these rows need no screen of that
    // density.
    void densityRule() {
        QFETCH(QString, path);
        QFETCH(qreal, ratio);
        QFETCH(QString, expected);
        QCOMPARE(CLabelButton::PixmapNameForRatio(path, ratio), expected);
    }

    // The screen this run has: plain without a scale factor, "@2x" at 2.
    void screenDensity() {
        // The run's density is read as an integer from QT_SCALE_FACTOR (1 when unset), and the
        // next check confirms the primary screen really has that ratio before any name is judged
        // by it.
        const int density = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariableIntValue("QT_SCALE_FACTOR") : 1;
        QCOMPARE(qApp->primaryScreen()->devicePixelRatio(), qreal(density));
        const QString suffix = density == 1 ? QString() : QStringLiteral("@%1x").arg(density);
        QCOMPARE(CLabelButton::GetPixmapBasedRatio(QStringLiteral(":img/guanbi_normal.png")),
                 QStringLiteral(":img/guanbi_normal%1.png").arg(suffix));
        // A path without an extension is returned as given at any density.
        QCOMPARE(CLabelButton::GetPixmapBasedRatio(QStringLiteral(":/img/guanbi_normal")),
                 QStringLiteral(":/img/guanbi_normal"));

        // Named images: ":img/NAME.png" by density; no name, no path.
        QCOMPARE(CLabelButton::GetPixmapPath(QStringLiteral("guanbi_normal")),
                 QStringLiteral(":img/guanbi_normal%1.png").arg(suffix));
        // An empty name yields an empty path, not a path built around an empty name.
        QCOMPARE(CLabelButton::GetPixmapPath(QString()), QString());

        CLabelButton button(nullptr);
        const QString sheet = button.styleSheet();
        button.SetPixmap(QStringLiteral(":img/guanbi_normal.png"), QStringLiteral(":img/guanbi_hover.png"),
                         QStringLiteral(":img/guanbi_press.png"));
        // The image is picked by density, so the 22-pixel-wide picture is 44 pixels wide at
        // density 2.
        QCOMPARE(button.pixmap(Qt::ReturnByValue).width(), 22 * density);
        // Unlike SetImage, SetPixmap leaves the style sheet as it was.
        QCOMPARE(button.styleSheet(), sheet);
    }

    void imageSwaps() {
        CLabelButton button(nullptr);
        // A new button starts with a sheet led by a QToolTip rule; SetImage replaces the whole
        // sheet with a transparent background.
        QVERIFY(button.styleSheet().startsWith(QLatin1String("QToolTip{")));
        button.SetImage(QStringLiteral(":img/guanbi_normal.png"), QStringLiteral(":img/guanbi_hover.png"),
                        QStringLiteral(":img/guanbi_press.png"));
        QCOMPARE(button.styleSheet(), QStringLiteral("background-color:transparent"));
        const QImage normal = Image(":/img/guanbi_normal.png"), hover = Image(":/img/guanbi_hover.png"),
                     press = Image(":/img/guanbi_press.png");
        // Guards against identical pictures, which would let every swap check below pass without
        // any swap happening.
        QVERIFY(!normal.isNull() && normal != hover && hover != press);
        QCOMPARE(Shown(button), normal);
        Enter(&button);
        QCOMPARE(Shown(button), hover);
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(Shown(button), press);
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(Shown(button), press);   // the pressed look lasts until leave
        Leave(&button);
        QCOMPARE(Shown(button), normal);

        // Selection pins the pressed picture: entering and leaving do not change it until
        // selection is cleared.
        button.SetSelected(true);
        QCOMPARE(Shown(button), press);
        Enter(&button);
        QCOMPARE(Shown(button), press);
        Leave(&button);
        QCOMPARE(Shown(button), press);
        button.SetSelected(false);
        QCOMPARE(Shown(button), normal);

        // With a text the label shows the text and hovering changes nothing.
        button.SetText(QStringLiteral("确定"));
        // Setting a text clears the label's pixmap, and hovering does not bring a picture back
        // while the text is set.
        QVERIFY(button.pixmap(Qt::ReturnByValue).isNull());
        Enter(&button);
        QVERIFY(button.pixmap(Qt::ReturnByValue).isNull());
        Leave(&button);
        button.SetImage(QStringLiteral(":img/guanbi_normal.png"), QStringLiteral(":img/guanbi_hover.png"),
                        QStringLiteral(":img/guanbi_press.png"));
        // SetImage clears the text again and shows the normal picture.
        QVERIFY(button.text().isEmpty());
        QCOMPARE(Shown(button), normal);

        // Loaded as named, the style sheet kept (the light players' bars).
        CLabelButton kept(nullptr);
        // With KeepStyleSheet a sheet set beforehand survives SetImage, and the hover swap still
        // works on top of it.
        kept.setStyleSheet(QStringLiteral("background-color:#f7f9fa;"));
        kept.SetImage(QStringLiteral(":img/guanbi_normal.png"), QStringLiteral(":img/guanbi_hover.png"),
                      QStringLiteral(":img/guanbi_press.png"), CLabelButton::ImageBackground::KeepStyleSheet);
        QCOMPARE(kept.styleSheet(), QStringLiteral("background-color:#f7f9fa;"));
        QCOMPARE(Shown(kept), normal);
        Enter(&kept);
        QCOMPARE(Shown(kept), hover);
        Leave(&kept);
    }

    void colourStyles() {
        CLabelButton button(nullptr);
        // From the expected sheets: normal shows the first colour with the fourth as text, hover
        // shows the second with the fifth as text, and press shows the darker background with
        // white text. The comparisons are exact strings, so the hex form ("#ff2777f8" for opaque
        // 0x27,0x77,0xf8, "#ffffff" while pressed) and the trailing space of the first sheet all
        // matter.
        const QColor blue(0x27, 0x77, 0xf8), darker(0x26, 0x66, 0xe3), grey(0x6e, 0x6e, 0x6e);
        button.SetColor(blue, darker, darker, Qt::white, grey);
        QCOMPARE(button.styleSheet(), QStringLiteral("border-radius:3px; background-color:#ff2777f8; color:#ffffffff; "));
        Enter(&button);
        QCOMPARE(button.styleSheet(), QStringLiteral("border-radius:3px; background-color:#ff2666e3; color:#ff6e6e6e;"));
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(button.styleSheet(), QStringLiteral("border-radius:3px; background-color:#ff2666e3; color:#ffffff;"));
        Leave(&button);
        QCOMPARE(button.styleSheet(), QStringLiteral("border-radius:3px; background-color:#ff2777f8; color:#ffffffff;"));

        // The text is painted by the button in the colour of its state.
        button.resize(60, 24);
        button.SetText(QStringLiteral("确定"));
        // Looks for an exact colour match; antialiased glyph edges blend with the background, so
        // only fully covered pixels of the text match.
        const auto hasPixel = [](const QImage& image, const QColor& colour) {
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y) == colour)
                        return true;
            return false;
        };
        // At rest the text is painted white; under the pointer it switches to the grey hover
        // colour.
        QVERIFY(hasPixel(Painted(&button), Qt::white));
        Enter(&button);
        QVERIFY(hasPixel(Painted(&button), grey));
        Leave(&button);
    }

    // The label is 22 wide, so a release at (30, 10) falls outside it. Only a left press followed
    // by a left release inside counts as a click.
    void clicked_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<bool>("pressFirst");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("clicks");
        QTest::newRow("left inside") << int(Qt::LeftButton) << QPoint(10, 10) << true << true << 1;
        QTest::newRow("left released outside") << int(Qt::LeftButton) << QPoint(30, 10) << true << true << 0;
        QTest::newRow("right") << int(Qt::RightButton) << QPoint(10, 10) << true << true << 0;
        QTest::newRow("middle") << int(Qt::MiddleButton) << QPoint(10, 10) << true << true << 0;
        QTest::newRow("release without press") << int(Qt::LeftButton) << QPoint(10, 10) << false << true << 0;
        QTest::newRow("disabled") << int(Qt::LeftButton) << QPoint(10, 10) << true << false << 0;
    }
    void clicked() {
        QFETCH(int, button);
        QFETCH(QPoint, release);
        QFETCH(bool, pressFirst);
        QFETCH(bool, enabled);
        QFETCH(int, clicks);
        CLabelButton label(nullptr);
        label.resize(22, 22);
        // Disabled before the spy attaches, so the disabled row's press and release must give no
        // click.
        if (!enabled)
            label.Disable();
        QSignalSpy spy(&label, &CLabelButton::clicked);
        const auto mouseButton = Qt::MouseButton(button);
        if (pressFirst)
            QTest::mousePress(&label, mouseButton, {}, QPoint(10, 10));
        QTest::mouseRelease(&label, mouseButton, {}, release);
        QCOMPARE(spy.count(), clicks);
        // One press gives at most one click.
        QTest::mouseRelease(&label, mouseButton, {}, release);
        QCOMPARE(spy.count(), clicks);
        // Re-enabling and a full left click inside must add exactly one click, showing that the
        // zero counts above came from the row's condition, not from a label that never clicks.
        label.Enable();
        QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(spy.count(), clicks + 1);
    }

    void checkStates() {
        CLabelButton button(nullptr);
        // With no state set yet, the check state reads -1.
        QCOMPARE(button.GetCheck(), -1);
        button.SetCheck(1);
        QCOMPARE(button.GetCheck(), 1);
        QCOMPARE(Shown(button), Image(":/img/checked.png"));
        // The same state again loads nothing: a picture shown meanwhile stays.
        QPixmap marker(5, 5);
        marker.fill(Qt::red);
        // Shows a red marker directly through QLabel so a reload by SetCheck would be visible as a
        // change.
        button.setPixmap(marker);
        button.SetCheck(1);
        QCOMPARE(Shown(button), marker.toImage());
        // An unknown state is only stored.
        button.SetCheck(5);
        QCOMPARE(button.GetCheck(), 5);
        QCOMPARE(Shown(button), marker.toImage());

        const struct {
            int check;
            const char* image;
        } states[] = {{0, ":/img/uncheck.png"}, {11, ":/img/icon3X/on.png"}, {10, ":/img/icon3X/off.png"}};
        for (const auto& state : states) {
            button.SetCheck(state.check);
            QCOMPARE(Shown(button), Image(state.image));
            Enter(&button);   // one image for every look
            QCOMPARE(Shown(button), Image(state.image));
            Leave(&button);
        }
    }

    void tooltip() {
        FakeMainWindow wnd;
        // The button reads the global main window to decide on tooltips. It is reset to nullptr at
        // the end because wnd is a local that goes out of scope.
        g_mainWnd = &wnd;
        QWidget top;
        top.resize(200, 100);
        // Owned by top, which deletes it.
        auto* button = new CLabelButton(&top);
        button->setGeometry(20, 20, 40, 30);
        button->SetImage(QStringLiteral(":img/guanbi_normal.png"), QStringLiteral(":img/guanbi_hover.png"),
                         QStringLiteral(":img/guanbi_press.png"));
        button->SetToolTipText(QStringLiteral("关闭"));
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));

        Enter(button);
        // QTRY_VERIFY polls, allowing for the tooltip's show delay.
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("关闭"));
        Leave(button);
        QTRY_VERIFY(!QToolTip::isVisible());

        // In full-screen state no tooltip appears. The fixed 50 ms wait only shows that none
        // appeared within that time.
        wnd.fullScreen = true;
        Enter(button);
        QTest::qWait(50);
        QVERIFY(!QToolTip::isVisible());
        Leave(button);

        // A button with a text shows no tooltip.
        wnd.fullScreen = false;
        // Once the button has a text, the tooltip is suppressed even outside full-screen.
        button->SetText(QStringLiteral("关闭"));
        Enter(button);
        QTest::qWait(50);
        QVERIFY(!QToolTip::isVisible());
        Leave(button);
        g_mainWnd = nullptr;
    }
};

QTEST_MAIN(TestLabelButton)
#include "tst_labelbutton.moc"
