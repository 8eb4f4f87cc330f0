// The move/resize helper of frameless windows: edge shapes and cursors,
// moving by the title strip, resizing by edges and corners with the minimum
// size, the maximised window, the double-click action and the per-program
// strips.
#include "cursorstyle.h"
#include "widgetevents.h"
#include "windowstyle.h"

#include <QtTest>

using namespace widgetevents;

namespace {

// The window's geometry at the start of every test, 600 by 400 at (100, 100); expected rectangles
// below are written relative to it.
const QRect kStart(100, 100, 600, 400);

// A frameless main window that counts the presses its own handler sees.
class Window : public QWidget {
public:
    // Raised by the override below, so a test can check that the window's own press handler still
    // runs alongside the helper.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        QWidget::mousePressEvent(event);
    }
};

// The cursor a window shows; an unset cursor reads as the arrow.
int CursorOf(const QWidget& window) {
    // Returned as an int so it compares directly with the int columns of the test data.
    return int(window.cursor().shape());
}

}   // namespace

// Qt Test calls init before and cleanup after each test function and each data row, so every case
// gets a fresh window and helper.
class TestWindowStyle : public QObject {
    Q_OBJECT

private:
    Window* m_wnd = nullptr;
    WindowStyle* m_style = nullptr;
    // Raised by the double-click action set in init, so tests count how often that action ran.
    int m_doubleClicks = 0;

    // Pointer down at `from` (after hovering there), dragged to `to`, up.
    void Drag(const QPoint& from, const QPoint& to) {
        // Hovering first lets the helper choose the edge shape, or none, for the press point
        // before the button goes down, as a real pointer would.
        Hover(m_wnd, from);
        QTest::mousePress(m_wnd, Qt::LeftButton, {}, from);
        const QPoint global = m_wnd->mapToGlobal(to);
        Move(m_wnd, m_wnd->mapFromGlobal(global));
        // The release point is mapped again from the same screen point, because the move may
        // already have shifted the window's origin; releasing at `to` in local coordinates would
        // then land elsewhere on the screen.
        QTest::mouseRelease(m_wnd, Qt::LeftButton, {}, m_wnd->mapFromGlobal(global));
    }

private slots:
    void init() {
        m_wnd = new Window;
        // The 300 by 200 minimum is what the resize rows are clamped against.
        m_wnd->setMinimumSize(300, 200);
        m_wnd->setGeometry(kStart);
        m_style = new WindowStyle(m_wnd);
        m_style->activateOn(m_wnd);
        m_doubleClicks = 0;
        // The counter is reset before the action is installed, so each case counts from zero.
        m_style->setDoubleClickAction([this] { ++m_doubleClicks; });
        m_wnd->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_wnd));
        // Checked after showing, so a window manager that placed the window elsewhere fails here
        // rather than inside a later comparison.
        QCOMPARE(m_wnd->geometry(), kStart);
    }
    void cleanup() {
        // Deleting the window each time keeps pointer state, cursors and window state from
        // carrying into the next case.
        delete m_wnd;
    }

    void activation() {
        // activateOn must make the window frameless and turn on hover events, which the cursor
        // tests rely on.
        QVERIFY(m_wnd->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(m_wnd->testAttribute(Qt::WA_Hover));
        // This case passes as long as building and activating a helper with no widget does not
        // crash.
        WindowStyle idle(nullptr);
        idle.activateOn(nullptr);   // ignored
    }

    void hitTest_data() {
        QTest::addColumn<QPoint>("offset");   // from the rectangle's top-left
        QTest::addColumn<int>("shape");
        // From these rows, the band is four pixels deep inside the rectangle: (3, 50) is Left but
        // (4, 4) is Origin; it reaches one pixel beyond the right edge (W is Right, W + 1 is
        // Origin), and (1, -5) still reads as Left while (50, -1) is Origin.
        const int W = 600, H = 400;
        QTest::newRow("top-left") << QPoint(2, 2) << int(CursorStyle::ShapeType_Topleft);
        QTest::newRow("bottom-right") << QPoint(W - 1, H - 1) << int(CursorStyle::ShapeType_Bottomright);
        QTest::newRow("bottom-left") << QPoint(2, H - 1) << int(CursorStyle::ShapeType_Bottomleft);
        QTest::newRow("top-right") << QPoint(W - 2, 3) << int(CursorStyle::ShapeType_Topright);
        QTest::newRow("top") << QPoint(10, 2) << int(CursorStyle::ShapeType_Top);
        QTest::newRow("bottom") << QPoint(10, H - 3) << int(CursorStyle::ShapeType_Bottom);
        QTest::newRow("left") << QPoint(3, 50) << int(CursorStyle::ShapeType_Left);
        QTest::newRow("right") << QPoint(W - 3, 50) << int(CursorStyle::ShapeType_Right);
        QTest::newRow("inside") << QPoint(10, 10) << int(CursorStyle::ShapeType_Origin);
        QTest::newRow("four in") << QPoint(4, 4) << int(CursorStyle::ShapeType_Origin);
        QTest::newRow("one beyond the right") << QPoint(W, 50) << int(CursorStyle::ShapeType_Right);
        QTest::newRow("two beyond the right") << QPoint(W + 1, 50) << int(CursorStyle::ShapeType_Origin);
        QTest::newRow("above, left band") << QPoint(1, -5) << int(CursorStyle::ShapeType_Left);
        QTest::newRow("above") << QPoint(50, -1) << int(CursorStyle::ShapeType_Origin);
    }
    void hitTest() {
        QFETCH(QPoint, offset);
        QFETCH(int, shape);
        CursorStyle cursor;
        // Both the returned shape and the stored one are compared, so updateCursorPos must also
        // leave the shape for GetShapeType.
        QCOMPARE(int(cursor.updateCursorPos(kStart.topLeft() + offset, kStart)), shape);
        QCOMPARE(int(cursor.GetShapeType()), shape);
    }

    void hoverCursor_data() {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("cursor");
        // Positions are window-local: the 600 by 400 window's last column is 599 and last row 399,
        // so (597, 200) lies in the right band.
        QTest::newRow("top-left") << QPoint(2, 2) << int(Qt::SizeFDiagCursor);
        QTest::newRow("bottom-right") << QPoint(599, 399) << int(Qt::SizeFDiagCursor);
        QTest::newRow("bottom-left") << QPoint(2, 399) << int(Qt::SizeBDiagCursor);
        QTest::newRow("top-right") << QPoint(598, 1) << int(Qt::SizeBDiagCursor);
        QTest::newRow("top") << QPoint(10, 2) << int(Qt::SizeVerCursor);
        QTest::newRow("bottom") << QPoint(300, 398) << int(Qt::SizeVerCursor);
        QTest::newRow("left") << QPoint(1, 200) << int(Qt::SizeHorCursor);
        QTest::newRow("right") << QPoint(597, 200) << int(Qt::SizeHorCursor);
        QTest::newRow("inside") << QPoint(10, 10) << int(Qt::ArrowCursor);
    }
    void hoverCursor() {
        QFETCH(QPoint, pos);
        QFETCH(int, cursor);
        Hover(m_wnd, pos);
        QCOMPARE(CursorOf(*m_wnd), cursor);
        // Back inside, the cursor is unset again.
        Hover(m_wnd, QPoint(300, 200));
        QCOMPARE(CursorOf(*m_wnd), int(Qt::ArrowCursor));
    }

    void hoverKeepsShapeWhileHeldOrMaximised() {
        Hover(m_wnd, QPoint(1, 200));
        // The press at the left edge fixes the shape; hovering inside while the button is held
        // keeps the horizontal-resize cursor.
        QTest::mousePress(m_wnd, Qt::LeftButton, {}, QPoint(1, 200));
        Hover(m_wnd, QPoint(300, 200));
        QCOMPARE(CursorOf(*m_wnd), int(Qt::SizeHorCursor));
        QTest::mouseRelease(m_wnd, Qt::LeftButton, {}, QPoint(1, 200));
        // After release the window is maximised, and hovering inside no longer changes the cursor,
        // so it stays as it was.
        m_wnd->setWindowState(Qt::WindowMaximized);
        Hover(m_wnd, QPoint(300, 200));
        QCOMPARE(CursorOf(*m_wnd), int(Qt::SizeHorCursor));
    }

    void move_data() {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<bool>("moves");
        // The strip of a 600-pixel window: columns 120 to 319, rows 3 to 52.
        QTest::newRow("first column") << QPoint(120, 20) << true;
        QTest::newRow("left of the strip") << QPoint(119, 20) << false;
        QTest::newRow("last column") << QPoint(319, 20) << true;
        QTest::newRow("right of the strip") << QPoint(320, 20) << false;
        QTest::newRow("last row") << QPoint(200, 52) << true;
        QTest::newRow("below the strip") << QPoint(200, 53) << false;
        // Row 3 is inside the strip's rows but also in the top edge band, and the edge wins, so
        // the drag resizes instead of moving.
        QTest::newRow("row 3 is an edge") << QPoint(200, 3) << false;
    }
    void move() {
        QFETCH(QPoint, press);
        QFETCH(bool, moves);
        Drag(press, press + QPoint(40, 30));
        // The pointer starts at screen row 103 and ends at 133, and the new top is 133, so the top
        // edge jumps to the pointer rather than moving by the 30-pixel delta.
        if (press.y() == 3)   // the top edge band: the top edge follows the pointer
            QCOMPARE(m_wnd->geometry(), QRect(QPoint(100, 133), kStart.bottomRight()));
        else
            QCOMPARE(m_wnd->geometry(), moves ? kStart.translated(40, 30) : kStart);
        // Exactly one press reaches the window's handler in every row, whether or not the helper
        // acted on it.
        QCOMPARE(m_wnd->presses, 1);   // the window's own handler still ran
    }

    void moveNeedsThePressOnTheWidget() {
        auto* child = new QWidget(m_wnd);
        child->setGeometry(0, 0, 200, 300);
        // After activateOn(child), a strip press on the window outside the child no longer moves
        // it, while one on the child (columns 0 to 199) moves the whole window by the drag.
        m_style->activateOn(child);
        Drag(QPoint(250, 20), QPoint(290, 50));   // in the strip, outside the child
        QCOMPARE(m_wnd->geometry(), kStart);
        Drag(QPoint(150, 20), QPoint(190, 50));
        QCOMPARE(m_wnd->geometry(), kStart.translated(40, 30));
    }

    void resize_data() {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<QRect>("result");
        const QRect r = kStart;
        // Each drag starts on the window's outermost pixel row or column.
        QTest::newRow("right wider") << QPoint(599, 200) << QPoint(50, 0) << r.adjusted(0, 0, 50, 0);
        QTest::newRow("right narrower") << QPoint(599, 200) << QPoint(-100, 0) << r.adjusted(0, 0, -100, 0);
        QTest::newRow("right below the minimum") << QPoint(599, 200) << QPoint(-400, 0) << r;
        // A rejected resize leaves the geometry unchanged rather than clamping: moving the left
        // edge 350 right would give width 250, under 300, so the start rectangle stays; the same
        // holds past the right edge.
        QTest::newRow("left past the right edge") << QPoint(0, 200) << QPoint(1000, 0) << r;
        QTest::newRow("left below the minimum") << QPoint(0, 200) << QPoint(350, 0) << r;
        QTest::newRow("left outwards") << QPoint(0, 200) << QPoint(-30, 0) << r.adjusted(-30, 0, 0, 0);
        QTest::newRow("bottom below the minimum") << QPoint(300, 399) << QPoint(0, -250) << r;
        QTest::newRow("top") << QPoint(300, 0) << QPoint(0, 20) << r.adjusted(0, 20, 0, 0);
        QTest::newRow("top-left") << QPoint(0, 0) << QPoint(-20, -30) << r.adjusted(-20, -30, 0, 0);
        QTest::newRow("bottom-right") << QPoint(599, 399) << QPoint(10, 20) << r.adjusted(0, 0, 10, 20);
        // Only the failing axis is kept: the height would drop to 100, under 200, so it stays at
        // 400 while the left edge still moves 20 right.
        QTest::newRow("bottom-left, height clamped") << QPoint(0, 399) << QPoint(20, -300)
                                                      << r.adjusted(20, 0, 0, 0);
        QTest::newRow("top-right, width clamped") << QPoint(599, 0) << QPoint(-350, 10)
                                                   << r.adjusted(0, 10, 0, 0);
    }
    void resize() {
        QFETCH(QPoint, from);
        QFETCH(QPoint, delta);
        QFETCH(QRect, result);
        Drag(from, from + delta);
        QCOMPARE(m_wnd->geometry(), result);
    }

    void resizeContinuesAfterTheMinimum() {
        Hover(m_wnd, QPoint(599, 200));
        QTest::mousePress(m_wnd, Qt::LeftButton, {}, QPoint(599, 200));
        const QPoint edge = m_wnd->mapToGlobal(QPoint(599, 200));
        // Moving 400 left would give width 200, so the width stays 600; the same held button then
        // moving 25 right of the start widens to 625, so a rejected step does not end the resize.
        Move(m_wnd, m_wnd->mapFromGlobal(edge - QPoint(400, 0)));
        QCOMPARE(m_wnd->width(), 600);
        Move(m_wnd, m_wnd->mapFromGlobal(edge + QPoint(25, 0)));
        QCOMPARE(m_wnd->geometry(), kStart.adjusted(0, 0, 25, 0));
        QTest::mouseRelease(m_wnd, Qt::LeftButton, {}, m_wnd->mapFromGlobal(edge + QPoint(25, 0)));
    }

    // A shape left from hovering an edge before the window was maximised
    // must not resize the maximised window; nor does the strip move it.
    void maximised() {
        Hover(m_wnd, QPoint(599, 200));
        // The shape from hovering the right edge is still set when the window is maximised;
        // processEvents lets the state change apply before its geometry is read.
        m_wnd->setWindowState(Qt::WindowMaximized);
        QCoreApplication::processEvents();
        const QRect maximised = m_wnd->geometry();
        QTest::mousePress(m_wnd, Qt::LeftButton, {}, QPoint(599, 200));
        Move(m_wnd, QPoint(300, 250));
        QTest::mouseRelease(m_wnd, Qt::LeftButton, {}, QPoint(300, 250));
        QCOMPARE(m_wnd->geometry(), maximised);

        Hover(m_wnd, QPoint(300, 200));   // ignored while maximised
        Drag(QPoint(200, 20), QPoint(260, 60));
        QCOMPARE(m_wnd->geometry(), maximised);

        // The double-click action still runs in the strip while maximised, even though dragging
        // there does not move the window.
        QTest::mouseDClick(m_wnd, Qt::LeftButton, {}, QPoint(200, 20));
        QCOMPARE(m_doubleClicks, 1);
    }

    void doubleClick_data() {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("runs");
        QTest::newRow("in the strip") << QPoint(200, 20) << int(Qt::LeftButton) << 1;
        // Row 60 lies below the strip's last row, 52.
        QTest::newRow("outside the strip") << QPoint(200, 60) << int(Qt::LeftButton) << 0;
        QTest::newRow("right button") << QPoint(200, 20) << int(Qt::RightButton) << 0;
    }
    void doubleClick() {
        QFETCH(QPoint, pos);
        QFETCH(int, button);
        QFETCH(int, runs);
        QTest::mouseDClick(m_wnd, Qt::MouseButton(button), {}, pos);
        QCOMPARE(m_doubleClicks, runs);
    }

    // The music player's two strips: the whole top band and the video
    // player's strip.
    void otherStrips() {
        // From the checks below, a double-click at column 589 of row 22 counts and one at column
        // 590 does not; the drag at (200, 40) lies in the default strip and moves the window, so a
        // press in any listed strip counts.
        m_style->setTitleStrips({TitleStrip{10, 3, 10, 22}, WindowStyle::kDefaultStrip});
        QTest::mouseDClick(m_wnd, Qt::LeftButton, {}, QPoint(589, 22));
        QCOMPARE(m_doubleClicks, 1);
        QTest::mouseDClick(m_wnd, Qt::LeftButton, {}, QPoint(590, 22));
        QCOMPARE(m_doubleClicks, 1);
        Drag(QPoint(200, 40), QPoint(210, 45));
        QCOMPARE(m_wnd->geometry(), kStart.translated(10, 5));
    }

    void switches() {
        // With moving off, a strip drag leaves the window in place.
        m_style->setMovable(false);
        Drag(QPoint(200, 20), QPoint(240, 50));
        QCOMPARE(m_wnd->geometry(), kStart);
        // With resizing also off, hovering the right edge shows the arrow and an edge drag changes
        // nothing.
        m_style->setResizable(false);
        Hover(m_wnd, QPoint(599, 200));
        QCOMPARE(CursorOf(*m_wnd), int(Qt::ArrowCursor));
        Drag(QPoint(599, 200), QPoint(650, 200));
        QCOMPARE(m_wnd->geometry(), kStart);
    }
};

// QTEST_MAIN creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(TestWindowStyle)
#include "tst_windowstyle.moc"
