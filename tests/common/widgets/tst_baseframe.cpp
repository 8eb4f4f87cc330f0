// The frameless dialog and window bases: layout of title, separator and
// buttons, the title strip drag, keys, the maximise button, centring and
// painting.
#include "basedialog.h"
#include "basewnd.h"
#include "labelbutton.h"
#include "widgetevents.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QtTest>

using namespace widgetevents;

namespace {

// Reaches the frame's parts, as subclasses do.
class Dialog : public CBaseDialog {
public:
    // Subclasses the dialog base to reach its protected buttons, title label and separator. The
    // frame look defaults to Standard.
    explicit Dialog(FrameLook look = FrameLook::Standard) : CBaseDialog(nullptr, look) {}
    CLabelButton* Close() const { return m_pCloseBtn; }
    CLabelButton* Max() const { return m_pMaxBtn; }
    CLabelButton* Min() const { return m_pMinBtn; }
    QLabel* Title() const { return m_pTitle; }
    QFrame* Separator() const { return m_pFrame; }
    // Counts enterPressed calls; keys() expects Return and keypad Enter to give one each.
    void enterPressed() override { ++entered; }
    int entered = 0;
};

class Window : public CBaseWnd {
public:
    explicit Window(FrameLook look = FrameLook::Standard) : CBaseWnd(nullptr, look) {}
    CLabelButton* Close() const { return m_pCloseBtn; }
    CLabelButton* Max() const { return m_pMaxBtn; }
};

// Loads the image the button class resolves for a bare name, which the photo look uses. Image
// below loads a resource path as written.
QImage Named(const char* name) {
    return QPixmap(CLabelButton::GetPixmapPath(QLatin1String(name))).toImage();
}

QImage Image(const char* path) {
    return QPixmap(QLatin1String(path)).toImage();
}

// The pixmap the button currently shows, compared with the expected image file.
QImage Shown(const CLabelButton* button) {
    return button->pixmap(Qt::ReturnByValue).toImage();
}

}   // namespace

class TestBaseFrame : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Registers the compiled resources so the ":/img/..." paths load. This must happen before
        // any frame is built.
        Q_INIT_RESOURCE(kestu_images);
    }

    void construction() {
        Dialog dialog;
        QVERIFY(dialog.isWindow());
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(dialog.styleSheet(), QStringLiteral("background-color: #ffffff;color:#6e6e6e;border:none;"));
        // Title and separator stay hidden until SetTitle gets non-empty text; only the close
        // button is visible.
        QVERIFY(dialog.Title()->isHidden() && dialog.Separator()->isHidden());
        QVERIFY(dialog.Max()->isHidden() && dialog.Min()->isHidden() && !dialog.Close()->isHidden());
        QCOMPARE(dialog.Close()->size(), QSize(22, 22));
        QCOMPARE(Shown(dialog.Close()), Image(":/img/guanbi_normal.png"));
        QCOMPARE(Shown(dialog.Max()), Image(":/img/zuidahua_normal.png"));
        QCOMPARE(Shown(dialog.Min()), Image(":/img/zuixiaohua_normal.png"));
        QVERIFY(!dialog.windowIcon().isNull());

        // The window names its images without a suffix; they load all the same.
        Window window;
        QVERIFY(window.isWindow());
        QCOMPARE(Shown(window.Max()), Image(":/img/zuidahua_normal.png"));
    }

    // For a width of 400: the default close button sits at x = W - 42 = 358, y 12. The popup and
    // dark close buttons sit at W - 34 = 366, y 16. Each further button is 15 + 22 = 37 left of
    // the previous one, so with three default buttons max is at 321 and min at 284. The popup max
    // is at 329, y 12.
    void layout_data() {
        QTest::addColumn<int>("closeStyle");   // 0 default, 1 popup, 2 dark
        QTest::addColumn<bool>("minHidden");
        QTest::addColumn<bool>("maxHidden");
        QTest::addColumn<bool>("closeHidden");
        QTest::addColumn<QPoint>("close");
        QTest::addColumn<QPoint>("max");
        QTest::addColumn<QPoint>("min");
        const int W = 400;
        QTest::newRow("default close") << 0 << true << true << false << QPoint(W - 42, 12) << QPoint() << QPoint();
        QTest::newRow("popup close") << 1 << true << true << false << QPoint(W - 34, 16) << QPoint() << QPoint();
        QTest::newRow("dark close") << 2 << true << true << false << QPoint(W - 34, 16) << QPoint() << QPoint();
        QTest::newRow("three buttons") << 0 << false << false << false << QPoint(W - 42, 12)
                                       << QPoint(W - 42 - 15 - 22, 12) << QPoint(W - 42 - 2 * (15 + 22), 12);
        QTest::newRow("popup close and max") << 1 << true << false << false << QPoint(W - 34, 16)
                                             << QPoint(W - 34 - 15 - 22, 12) << QPoint();
        // With close hidden, max takes close's place at W - 42 and min the next place, so a hidden
        // button leaves no gap.
        QTest::newRow("close hidden") << 0 << false << false << true << QPoint() << QPoint(W - 42, 12)
                                      << QPoint(W - 42 - 15 - 22, 12);
    }
    void layout() {
        QFETCH(int, closeStyle);
        QFETCH(bool, minHidden);
        QFETCH(bool, maxHidden);
        QFETCH(bool, closeHidden);
        QFETCH(QPoint, close);
        QFETCH(QPoint, max);
        QFETCH(QPoint, min);
        Dialog dialog;
        dialog.resize(400, 300);
        // closeStyle 1 gives SetPopup(true, false) and 2 gives SetPopup(false, true).
        dialog.SetPopup(closeStyle == 1, closeStyle == 2);
        dialog.SetTitle(QStringLiteral("字幕设置"));
        dialog.SetWndButtonsHidden(minHidden, maxHidden, closeHidden);
        // Title and separator keep the same geometry in every row. The separator leaves 5 pixels
        // at each side: 400 - 10 = 390 wide.
        QCOMPARE(dialog.Title()->geometry(), QRect(20, 11, 150, 24));
        QCOMPARE(dialog.Separator()->geometry(), QRect(5, 40, 390, 1));
        if (!closeHidden)
            QCOMPARE(dialog.Close()->pos(), close);
        if (!maxHidden)
            QCOMPARE(dialog.Max()->pos(), max);
        if (!minHidden)
            QCOMPARE(dialog.Min()->pos(), min);
        const char* closeImage = closeStyle == 2   ? ":/img/pop_close_white_normal.png"
                                 : closeStyle == 1 ? ":/img/pop_close_normal.png"
                                                   : ":/img/guanbi_normal.png";
        QCOMPARE(Shown(dialog.Close()), Image(closeImage));
    }

    void title() {
        Dialog dialog;
        dialog.setWindowTitle(QStringLiteral("before"));
        // An empty title hides the label and separator and leaves the window title as it was.
        // Non-empty text shows both and sets the window title too.
        dialog.SetTitle(QString());
        QVERIFY(dialog.Title()->isHidden() && dialog.Separator()->isHidden());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("before"));
        dialog.SetTitle(QStringLiteral("提示"));
        QVERIFY(!dialog.Title()->isHidden() && !dialog.Separator()->isHidden());
        QCOMPARE(dialog.Title()->text(), QStringLiteral("提示"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("提示"));
    }

    void drag_data() {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<bool>("moves");
        // The strip of a 400 x 300 frame: columns 10 to 289, rows 3 to 39.
        QTest::newRow("inside") << QPoint(50, 20) << int(Qt::LeftButton) << false << true;
        // Both ends of the strip count: (10, 3) and (289, 39) still drag. The rows after it probe
        // one step outside each edge.
        QTest::newRow("first column") << QPoint(10, 3) << int(Qt::LeftButton) << false << true;
        QTest::newRow("last column") << QPoint(289, 39) << int(Qt::LeftButton) << false << true;
        QTest::newRow("5 from the left") << QPoint(5, 20) << int(Qt::LeftButton) << false << false;
        QTest::newRow("top rows") << QPoint(50, 2) << int(Qt::LeftButton) << false << false;
        // Column 290 is 110 pixels from the right edge of 400, the first column outside the strip.
        QTest::newRow("110 from the right") << QPoint(290, 20) << int(Qt::LeftButton) << false << false;
        QTest::newRow("below the strip") << QPoint(50, 40) << int(Qt::LeftButton) << false << false;
        // Only the left button drags, and a maximised frame never moves.
        QTest::newRow("right button") << QPoint(50, 20) << int(Qt::RightButton) << false << false;
        QTest::newRow("maximised") << QPoint(50, 20) << int(Qt::LeftButton) << true << false;
    }
    void drag() {
        QFETCH(QPoint, press);
        QFETCH(int, button);
        QFETCH(bool, maximised);
        QFETCH(bool, moves);
        Dialog dialog;
        dialog.setGeometry(60, 50, 400, 300);
        dialog.show();
        // Positions are compared only once the window system shows the window.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (maximised)
            dialog.setWindowState(Qt::WindowMaximized);
        // Taken after maximising, so a maximised frame is compared with its own position.
        const QPoint start = dialog.pos();
        const Qt::MouseButton mouseButton = Qt::MouseButton(button);
        QTest::mousePress(&dialog, mouseButton, {}, press);
        // The held move goes 30 right and 20 down; a dragging frame moves by the same offset.
        Move(&dialog, press + QPoint(30, 20), mouseButton);
        QCOMPARE(dialog.pos(), moves ? start + QPoint(30, 20) : start);
        QTest::mouseRelease(&dialog, mouseButton, {}, press + QPoint(30, 20));
        // Released: further moves leave the frame where it is.
        const QPoint after = dialog.pos();
        // A move with no button held after the release must not move the frame.
        Move(&dialog, QPoint(100, 100), Qt::NoButton);
        QCOMPARE(dialog.pos(), after);
    }

    void rightPressEndsDrag() {
        Dialog dialog;
        dialog.setGeometry(60, 50, 400, 300);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // A right press while the left drag is active ends the drag, so the next move with the
        // left button held leaves the frame in place.
        QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(50, 20));
        QTest::mousePress(&dialog, Qt::RightButton, {}, QPoint(50, 20));
        const QPoint start = dialog.pos();
        Move(&dialog, QPoint(80, 40));
        QCOMPARE(dialog.pos(), start);
    }

    void keys() {
        Dialog dialog;
        dialog.resize(300, 200);
        // The keys are queued to run once exec's event loop starts, because exec blocks until the
        // dialog closes.
        QTimer::singleShot(0, &dialog, [&dialog] {
            QTest::keyClick(&dialog, Qt::Key_Return);
            QTest::keyClick(&dialog, Qt::Key_Enter, Qt::KeypadModifier);
            QTest::keyClick(&dialog, Qt::Key_A);
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        // Escape rejects the dialog. Return and keypad Enter reach enterPressed, two calls in all,
        // and A reaches neither.
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QCOMPARE(dialog.entered, 2);

        // The base's Return does nothing: the dialog stays open.
        CBaseDialog plain(nullptr);
        plain.show();
        QTest::keyClick(&plain, Qt::Key_Return);
        QVERIFY(plain.isVisible());
        QTest::keyClick(&plain, Qt::Key_Escape);
        QVERIFY(!plain.isVisible());
    }

    void buttons() {
        Dialog dialog;
        dialog.resize(400, 300);
        dialog.SetWndButtonsHidden(false, false, false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The click lands at (5, 5), inside the 22 x 22 button.
        QTest::mouseClick(dialog.Max(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(dialog.windowState(), Qt::WindowMaximized);
        // While maximised, the button shows the restore image; a second click restores the frame
        // and the first image.
        QCOMPARE(Shown(dialog.Max()), Image(":/img/chuangkouhua_normal.png"));
        QTest::mouseClick(dialog.Max(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(dialog.windowState(), Qt::WindowNoState);
        QCOMPARE(Shown(dialog.Max()), Image(":/img/zuidahua_normal.png"));
        QTest::mouseClick(dialog.Min(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(dialog.windowState() & Qt::WindowMinimized);
        QTest::mouseClick(dialog.Close(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!dialog.isVisible());

        // The window's maximise button works only in maximise style.
        Window window;
        window.show();
        // With the maximise style off, a click on the button leaves the window state unchanged.
        window.SetMaxmiumStyle(false);
        QTest::mouseClick(window.Max(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(window.windowState(), Qt::WindowNoState);
        window.SetMaxmiumStyle(true);
        QTest::mouseClick(window.Max(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(window.windowState(), Qt::WindowMaximized);
        QCOMPARE(Shown(window.Max()), Image(":/img/chuangkouhua_normal.png"));
    }

    // The photo look: images by density, the popup close button from the
    // start, no outline; maximise switches the density-named images.
    void photoLook() {
        // The photo look uses a 14 x 14 close button and images resolved by name.
        Window window(FrameLook::Photo);
        QCOMPARE(window.Close()->size(), QSize(14, 14));
        QCOMPARE(Shown(window.Close()), Named("pop_close_normal"));
        QCOMPARE(Shown(window.Max()), Named("zuidahua_normal"));
        window.resize(400, 300);
        // Resize() lays out the buttons. The close button lands at W - 34, y 16, the same place as
        // the popup close in the standard look.
        window.Resize();
        QCOMPARE(window.Close()->pos(), QPoint(400 - 34, 16));
        window.show();
        QTest::mouseClick(window.Max(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(window.windowState(), Qt::WindowMaximized);
        QCOMPARE(Shown(window.Max()), Named("chuangkouhua_normal"));
        QTest::mouseClick(window.Max(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(Shown(window.Max()), Named("zuidahua_normal"));

        Dialog dialog(FrameLook::Photo);
        QCOMPARE(Shown(dialog.Close()), Named("pop_close_normal"));
        dialog.resize(120, 80);
        // The photo dialog paints white corners and a white bottom edge, unlike the grey outline
        // in painting().
        const QImage image = Painted(&dialog);
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
        QCOMPARE(image.pixelColor(60, 79), QColor(Qt::white));
        // Close is clicked once exec runs; exec then returns 0, the Rejected result.
        QTimer::singleShot(0, &dialog, [&dialog] { QTest::mouseClick(dialog.Close(), Qt::LeftButton, {}, QPoint(5, 5)); });
        QCOMPARE(dialog.exec(), 0);
    }

    void center() {
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        Dialog dialog;
        dialog.resize(301, 201);
        dialog.center();
        // Integer division rounds down, so the odd size 301 x 201 shows where the half pixel goes.
        // The size is unchanged.
        QCOMPARE(dialog.pos(), QPoint((screen.width() - 301) / 2, (screen.height() - 201) / 2));
        QCOMPARE(dialog.size(), QSize(301, 201));
    }

    void painting() {
        Dialog dialog;
        dialog.resize(120, 80);
        QImage image = Painted(&dialog);
        // The standard dialog draws a 0x999999 grey line on its border pixels (corners and the
        // middle of the bottom edge), with a white inside.
        const QColor outline(0x99, 0x99, 0x99);
        QCOMPARE(image.pixelColor(0, 0), outline);
        QCOMPARE(image.pixelColor(119, 79), outline);
        QCOMPARE(image.pixelColor(60, 79), outline);
        QCOMPARE(image.pixelColor(60, 60), QColor(Qt::white));

        // A background image shows from the next paint.
        dialog.SetBackgroundPixname(QStringLiteral(":/img/upgrade_bg.png"));
        image = Painted(&dialog);
        QVERIFY(image.pixelColor(60, 20) != QColor(Qt::white));
        QCOMPARE(image.pixelColor(0, 40), outline);

        // The window has no outline.
        Window window;
        window.resize(120, 80);
        image = Painted(&window);
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
        QCOMPARE(image.pixelColor(119, 79), QColor(Qt::white));
    }
};

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(TestBaseFrame)
#include "tst_baseframe.moc"
