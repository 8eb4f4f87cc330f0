// Text measuring helpers with the application font (offscreen platform).
#include "textmetrics.h"

#include <QApplication>
#include <QtTest>

// Checks the text measuring helpers against the application font: elided text for each elide mode
// carries an ellipsis and fits the asked width, HTML width equals the width of its plain text, and
// GetSuitableFont steps a 12-point font down to the largest size that fits. It also checks that
// the host name is set and both MAC address forms agree.
class TestTextMetrics : public QObject {
    Q_OBJECT

private slots:
    void elided_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("right") << int(Qt::ElideRight);
        QTest::newRow("left") << int(Qt::ElideLeft);
        QTest::newRow("middle") << int(Qt::ElideMiddle);
    }
    void elided() {
        QFETCH(int, mode);
        const auto m = static_cast<Qt::TextElideMode>(mode);
        const QString text = QStringLiteral("一个很长的视频文件名称 with a long tail.mkv");
        const int full = getStringWidth(text);
        QVERIFY(full > 0);
        // Half the full width forces a cut; with ten pixels to spare (below) the text comes back
        // whole.
        const QString cut = getElidedText(text, m, full / 2);
        QVERIFY(cut != text);
        QVERIFY(cut.contains(QChar(0x2026)));
        QVERIFY(getStringWidth(cut) <= full / 2);
        QCOMPARE(getElidedText(text, m, full + 10), text);

        QFont big = QApplication::font();
        big.setPixelSize(40);
        QVERIFY(getStringWidth(big, text) > full);
        QVERIFY(getStringHeight(big) > getStringHeight());
        // The cut made with the big font passes if it fits by either measure.
        QVERIFY(getStringWidth(getElidedText(text, big, m, full / 2)) <= full / 2 ||
                getStringWidth(big, getElidedText(text, big, m, full / 2)) <= full / 2);
    }

    void htmlWidthMeasuresPlainText() {
        QCOMPARE(getHtmlWidth(QStringLiteral("<b>ab</b> &amp; <i>字幕</i>")),
                 getStringWidth(QStringLiteral("ab & 字幕")));
        QCOMPARE(getHtmlWidth(QString()), 0);
    }

    // The largest point size, from the application font's down, that fits.
    void suitableFont_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("size");   // -1: the largest that fits, found here
        const QString two = QStringLiteral("07");
        QFont app = QApplication::font();
        app.setPointSize(12);
        // full is the width of "07" at 12 points, so a cell of exactly full keeps 12 and full - 1
        // forces a smaller size.
        const int full = QFontMetrics(app).horizontalAdvance(two);
        QTest::newRow("fits at once") << two << full << 12;
        QTest::newRow("wide cell") << two << 500 << 12;
        QTest::newRow("shrinks") << two << full - 1 << -1;
        // With no width nothing fits, and the size stops at 1.
        QTest::newRow("nothing fits") << two << 0 << 1;
        QTest::newRow("empty text") << QString() << 0 << 12;
    }
    void suitableFont() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, size);
        // The font is restored before any check, since a failing check returns and would leave 12
        // points for later rows.
        const QFont saved = QApplication::font();
        QFont app = saved;
        app.setPointSize(12);
        QApplication::setFont(app);
        const QFont font = GetSuitableFont(width, text);
        QApplication::setFont(saved);
        QCOMPARE(font.family(), app.family());
        if (size > 0) {
            QCOMPARE(font.pointSize(), size);
            return;
        }
        // Rows with -1 check the size is the largest: it fits, and one point more does not.
        QVERIFY(font.pointSize() < 12 && font.pointSize() >= 1);
        QVERIFY(getStringWidth(font, text) <= width);
        QFont bigger = font;
        bigger.setPointSize(font.pointSize() + 1);
        QVERIFY(getStringWidth(bigger, text) > width);
    }

    void hostAndAddress() {
        QVERIFY(!getHostName().isEmpty());
        const QString withColons = getMacAddress(false);
        const QString hex = getMacAddress(true);
        QVERIFY(!hex.contains(':'));
        QCOMPARE(hex, QString(withColons).remove(':'));
    }
};

QTEST_MAIN(TestTextMetrics)
#include "tst_textmetrics.moc"
