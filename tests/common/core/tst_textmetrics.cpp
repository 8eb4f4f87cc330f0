// Text measuring helpers with the application font (offscreen platform).
#include "textmetrics.h"

#include <QApplication>
#include <QtTest>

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
        const QString cut = getElidedText(text, m, full / 2);
        QVERIFY(cut != text);
        QVERIFY(cut.contains(QChar(0x2026)));
        QVERIFY(getStringWidth(cut) <= full / 2);
        QCOMPARE(getElidedText(text, m, full + 10), text);

        QFont big = QApplication::font();
        big.setPixelSize(40);
        QVERIFY(getStringWidth(big, text) > full);
        QVERIFY(getStringHeight(big) > getStringHeight());
        QVERIFY(getStringWidth(getElidedText(text, big, m, full / 2)) <= full / 2 ||
                getStringWidth(big, getElidedText(text, big, m, full / 2)) <= full / 2);
    }

    void htmlWidthMeasuresPlainText() {
        QCOMPARE(getHtmlWidth(QStringLiteral("<b>ab</b> &amp; <i>字幕</i>")),
                 getStringWidth(QStringLiteral("ab & 字幕")));
        QCOMPARE(getHtmlWidth(QString()), 0);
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
