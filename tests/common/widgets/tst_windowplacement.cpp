// The first size and place of the viewers' main windows: capped at 0.7 of
// the screen's available area (truncated, also just under a whole number)
// and centred from the point (0, 0).
#include "windowplacement.h"

#include <QtTest>

class TestWindowPlacement : public QObject {
    Q_OBJECT

private slots:
    void initial_data() {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("music, small screen") << QSize(800, 600) << QSize(1000, 800) << QRect(150, 120, 700, 560);
        QTest::newRow("music, large screen") << QSize(800, 600) << QSize(1920, 1040) << QRect(560, 220, 800, 600);
        // 0.7 x 720 is just under 504 in double precision.
        QTest::newRow("video, 1280 x 720") << QSize(1024, 768) << QSize(1280, 720) << QRect(192, 108, 896, 503);
        QTest::newRow("video, 1920 x 1080") << QSize(1024, 768) << QSize(1920, 1080) << QRect(448, 162, 1024, 756);
        QTest::newRow("odd remainder") << QSize(800, 600) << QSize(1921, 1041) << QRect(560, 220, 800, 600);
    }

    void initial() {
        QFETCH(QSize, wanted);
        QFETCH(QSize, available);
        QFETCH(QRect, expected);
        QCOMPARE(WindowPlacement::Initial(wanted, available), expected);
    }
};

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
