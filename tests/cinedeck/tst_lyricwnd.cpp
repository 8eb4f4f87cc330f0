// The subtitle overlay: colour and size from the settings file (defaults
// written back, the colour read as an unsigned 32-bit value), the plain
// and hovered styles, the drag within the window driven by real mouse
// events through the window, and the rows the window gives each line.
#include "../common/widgetevents.h"
#include "lyricslayout.h"
#include "lyricwnd.h"
#include "subtitlesettingsfile.h"

#include <QtTest>

namespace {
// Expected stylesheet of the label at rest, with a fully transparent background; `hex` is eight
// hex digits with the alpha byte first, as "ffffffff" for opaque white.
QString Plain(const QString& hex, int size) {
    return QStringLiteral("border-radius:5px; background-color:rgba(0, 0, 0, 0);color:#%1; font-size:%2px;")
        .arg(hex)
        .arg(size);
}
// Identical to Plain except for the background alpha of 100, so a comparison against one of the
// two tells hover from rest by that number alone.
QString Hovered(const QString& hex, int size) {
    return QStringLiteral("border-radius:5px; background-color:rgba(0, 0, 0, 100);color:#%1; font-size:%2px;")
        .arg(hex)
        .arg(size);
}
}   // namespace

class TestLyricWnd : public QObject {
    Q_OBJECT

private slots:
    void defaultsWrittenBack();
    void storedValues_data();
    void storedValues();
    void hoverAndChanges();
    void drag_data();
    void drag();
    void rightPressStartsNoDrag();
    void rowsOfEveryLine_data();
    void rowsOfEveryLine();
};

// An empty settings file makes the label fall back to colour 4294967295 (0xFFFFFFFF, opaque white)
// and size 25, and the check is that both land in the file as unsigned text.
void TestLyricWnd::defaultsWrittenBack() {
    QVERIFY(SubtitleSettingsFile::Replace({}));
    CLyricWnd label(nullptr);
    const QByteArray text = SubtitleSettingsFile::Text();
    QVERIFY2(text.contains("subtitle_color=4294967295\n"), text.constData());
    QVERIFY2(text.contains("subtitle_size=25\n"), text.constData());
    // The colour appears as "ffffffff": alpha first, then red, green and blue.
    QCOMPARE(label.styleSheet(), Plain("ffffffff", 25));
    QVERIFY(label.wordWrap());
    QCOMPARE(label.alignment(), Qt::AlignCenter);
    QVERIFY(label.text().isEmpty());
    QCOMPARE(label.font().pixelSize(), 25);

    // Read again from the file it wrote: still white, not an overflowed int.
    QVERIFY(SubtitleSettingsFile::Replace(text));
    // A second label reads the file the first one wrote, so a value above INT_MAX must survive the
    // round trip as white.
    CLyricWnd again(nullptr);
    QCOMPARE(again.styleSheet(), Plain("ffffffff", 25));
}

// Each row holds the file given to the label, the style it must end up with, and one line the file
// must contain afterwards, checked with contains.
void TestLyricWnd::storedValues_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QByteArray>("after");   // the file afterwards must hold this line
    // 4294901760 is 0xFFFF0000, so the style shows "ffff0000" and the stored line is left as it
    // was.
    QTest::newRow("red stays red") << QByteArray("[General]\nsubtitle_color=4294901760\nsubtitle_size=30\n")
                                   << Plain("ffff0000", 30) << QByteArray("subtitle_color=4294901760\n");
    // 255 is 0x000000FF, whose alpha byte is 0, yet the style shows "ff0000ff": the alpha is
    // forced to ff.
    QTest::newRow("alpha byte ignored") << QByteArray("[General]\nsubtitle_color=255\nsubtitle_size=16\n")
                                        << Plain("ff0000ff", 16) << QByteArray("subtitle_size=16\n");
    // -1 is taken as 0xFFFFFFFF, and the file keeps "-1" rather than having it rewritten.
    QTest::newRow("signed white") << QByteArray("[General]\nsubtitle_color=-1\nsubtitle_size=25\n")
                                  << Plain("ffffffff", 25) << QByteArray("subtitle_color=-1\n");
    QTest::newRow("unreadable colour replaced")
        << QByteArray("[General]\nsubtitle_color=blue\nsubtitle_size=20\n") << Plain("ffffffff", 20)
        << QByteArray("subtitle_color=4294967295\n");
    // 4294967296 is 2^32, one past the largest 32-bit value, so it is treated like unreadable text
    // and replaced by the white default.
    QTest::newRow("colour beyond 32 bits replaced")
        << QByteArray("[General]\nsubtitle_color=4294967296\nsubtitle_size=20\n") << Plain("ffffffff", 20)
        << QByteArray("subtitle_color=4294967295\n");
    QTest::newRow("size zero replaced") << QByteArray("[General]\nsubtitle_color=4294967295\nsubtitle_size=0\n")
                                        << Plain("ffffffff", 25) << QByteArray("subtitle_size=25\n");
    // 4278255360 is 0xFF00FF00; only the absent size gets the default 25 written back.
    QTest::newRow("size missing") << QByteArray("[General]\nsubtitle_color=4278255360\n") << Plain("ff00ff00", 25)
                                  << QByteArray("subtitle_size=25\n");
}

void TestLyricWnd::storedValues() {
    QFETCH(QByteArray, file);
    QFETCH(QString, style);
    QFETCH(QByteArray, after);
    QVERIFY(SubtitleSettingsFile::Replace(file));
    CLyricWnd label(nullptr);
    QCOMPARE(label.styleSheet(), style);
    // The file is read twice because QVERIFY2 evaluates the message expression apart from the
    // condition.
    QVERIFY2(SubtitleSettingsFile::Text().contains(after), SubtitleSettingsFile::Text().constData());
}

void TestLyricWnd::hoverAndChanges() {
    QVERIFY(SubtitleSettingsFile::Replace({}));
    QWidget parent;
    parent.resize(400, 300);
    CLyricWnd label(&parent);
    // widgetevents::Enter and Leave deliver the hover events straight to the label, with no real
    // cursor involved.
    widgetevents::Enter(&label);
    QCOMPARE(label.styleSheet(), Hovered("ffffffff", 25));
    widgetevents::Leave(&label);
    QCOMPARE(label.styleSheet(), Plain("ffffffff", 25));

    // Changes apply the plain style even while the cursor is on it.
    widgetevents::Enter(&label);
    // ChangeColor drops the hover background even though no Leave came.
    label.ChangeColor(QColor(0x12, 0x34, 0x56));
    QCOMPARE(label.styleSheet(), Plain("ff123456", 25));
    // The label is entered again because the colour change reset it to plain; the size change
    // below must reset it once more.
    widgetevents::Enter(&label);
    label.ChangeSize(40);
    QCOMPARE(label.styleSheet(), Plain("ff123456", 40));
    QCOMPARE(label.font().pixelSize(), 40);
    // The hover style is rebuilt from the current colour and size, not from the values at
    // construction.
    widgetevents::Enter(&label);
    QCOMPARE(label.styleSheet(), Hovered("ff123456", 40));
    // Nothing of it is stored: that is the settings dialog's business.
    QVERIFY(SubtitleSettingsFile::Text().contains("subtitle_size=25\n"));
}

void TestLyricWnd::drag_data() {
    // Window 800 x 600.
    QTest::addColumn<QRect>("start");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QPoint>("end");
    // At (100, 300) in the 800 × 600 window, the label spans x 100..299 and y 300..339.
    const QRect label(100, 300, 200, 40);
    QTest::newRow("free move") << label << QPoint(50, -100) << QPoint(150, 200);
    // 300 - 290 = 10, which is raised to the top limit of 56.
    QTest::newRow("above the top") << label << QPoint(0, -290) << QPoint(100, 56);
    QTest::newRow("y 55 goes to 56") << label << QPoint(0, -245) << QPoint(100, 56);
    QTest::newRow("y 56 stays") << label << QPoint(0, -244) << QPoint(100, 56);
    // 300 + 400 = 700, which is capped at 600 - 75 - 40 = 485, keeping 75 px clear below the
    // label.
    QTest::newRow("below the bottom") << label << QPoint(0, 400) << QPoint(100, 600 - 75 - 40);
    // 100 + 700 = 800, which is capped at 800 - 1 - 200 = 599.
    QTest::newRow("to the right") << label << QPoint(700, 0) << QPoint(800 - 1 - 200, 300);
    QTest::newRow("to the left") << label << QPoint(-300, 10) << QPoint(0, 310);
    // -20 is first raised to 0 by the left limit, then lowered to 800 - 1 - 900 = -101, so the
    // right limit is applied last.
    QTest::newRow("wider than the window: right wins") << QRect(0, 300, 900, 40) << QPoint(-20, 0)
                                                       << QPoint(800 - 1 - 900, 300);
    // 60 - 30 = 30 is first raised to 56, then lowered to 600 - 75 - 500 = 25, so the bottom limit
    // wins.
    QTest::newRow("taller than the room: bottom wins") << QRect(100, 60, 200, 500) << QPoint(0, -30)
                                                       << QPoint(100, 600 - 75 - 500);
}

void TestLyricWnd::drag() {
    QFETCH(QRect, start);
    QFETCH(QPoint, delta);
    QFETCH(QPoint, end);
    QWidget parent;
    parent.resize(800, 600);
    CLyricWnd label(&parent);
    label.setGeometry(start);
    parent.show();
    // The events go through the real QWindow, so the window has to be exposed before they can
    // reach the label.
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QWindow* window = parent.windowHandle();
    // Grab the label near its left end (inside the window even when the
    // label is wider than it).
    const QPoint grab = start.topLeft() + QPoint(qMin(20, start.width() / 2), start.height() / 2);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, grab);
    // The half-way move comes first, so the final position must follow from the whole offset
    // measured against the press point.
    QTest::mouseMove(window, grab + delta / 2);
    QTest::mouseMove(window, grab + delta);
    QCOMPARE(label.pos(), end);
    QCOMPARE(label.size(), start.size());
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, grab + delta);

    // After the release a move, even one claiming the left button, moves
    // nothing.
    widgetevents::Move(&label, QPoint(5, 5) - delta);
    QCOMPARE(label.pos(), end);
}

void TestLyricWnd::rightPressStartsNoDrag() {
    QWidget parent;
    parent.resize(800, 600);
    CLyricWnd label(&parent);
    label.setGeometry(100, 300, 200, 40);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QWindow* window = parent.windowHandle();
    const QPoint grab(200, 320);
    QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, grab);
    QTest::mouseMove(window, grab + QPoint(30, -100));
    QCOMPARE(label.pos(), QPoint(100, 300));
    // Even a move that claims the left button is held does nothing, because the drag could only
    // have begun with a left press.
    widgetevents::Move(&label, QPoint(30, -100), Qt::RightButton | Qt::LeftButton);
    QCOMPARE(label.pos(), QPoint(100, 300));
    QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, grab + QPoint(30, -100));
}

// Rows per line are ceil((width + 50) / 800), for example 900 + 50 = 950 gives 2 rows; the result
// width is the widest line plus 50, capped at 800.
void TestLyricWnd::rowsOfEveryLine_data() {
    // Window 800 wide, rows 45 high; a line takes its text width + 50.
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("width");
    QTest::newRow("narrower later line still wraps") << QList<int>{900, 850} << 4 << 800;
    // 1750 / 800 and 1650 / 800 both round up to 3 rows, so 6 rows in total.
    QTest::newRow("narrower later line of three rows") << QList<int>{1700, 1600} << 6 << 800;
    // The widest line is 400 + 50 = 450, so that is the width, with one row for each of the three
    // lines.
    QTest::newRow("short lines one row each") << QList<int>{400, 100, 10} << 3 << 450;
    QTest::newRow("exactly the window") << QList<int>{750} << 1 << 800;
    // 751 + 50 = 801 is one pixel past the 800 of the window, which forces a second row.
    QTest::newRow("one pixel more") << QList<int>{751} << 2 << 800;
}

void TestLyricWnd::rowsOfEveryLine() {
    QFETCH(QList<int>, widths);
    QFETCH(int, rows);
    QFETCH(int, width);
    const CLyricsLayout::Result r = CLyricsLayout::Place(widths, 0, 800, 600, 45, true, 0, 0.5f);
    // The height has to equal the rows of every line added up at 45 px each, not the rows of the
    // widest line alone.
    QCOMPARE(r.rect.height(), rows * 45);
    QCOMPARE(r.rect.width(), width);
}

QTEST_MAIN(TestLyricWnd)
#include "tst_lyricwnd.moc"
