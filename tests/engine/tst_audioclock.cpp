// The audio clock's model, on a wall clock of the test's own: it starts at
// the first measurement, runs on with the wall clock at the playback speed,
// follows a device that reports in bursts without running away from it,
// takes a jump beyond kResyncMs as it is, and never runs more than kLeadMs
// (at the speed) beyond the last measurement.
#include "audioclock.h"

#include <QtTest>

class TestAudioClock : public QObject {
    Q_OBJECT

private slots:
    void runsOnFromAMeasurement_data();
    void runsOnFromAMeasurement();
    void pulledGentlyTowardMeasurements();
    void jumpsAndSpeedChangesTakenAsTheyAre();
    void followsABurstyDevice_data();
    void followsABurstyDevice();
};

void TestAudioClock::runsOnFromAMeasurement_data() {
    QTest::addColumn<double>("speed");
    QTest::addColumn<qint64>("after");   // wall ms after the measurement of 1000 ms
    QTest::addColumn<qint64>("clock");
    QTest::newRow("at once") << 1.0 << qint64(0) << qint64(1000);
    QTest::newRow("100 ms on") << 1.0 << qint64(100) << qint64(1100);
    QTest::newRow("up to the lead") << 1.0 << qint64(CAudioClock::kLeadMs) << 1000 + CAudioClock::kLeadMs;
    QTest::newRow("no further") << 1.0 << qint64(5000) << 1000 + CAudioClock::kLeadMs;
    QTest::newRow("at 2.0") << 2.0 << qint64(50) << qint64(1100);
    QTest::newRow("lead at 2.0") << 2.0 << qint64(5000) << 1000 + 2 * CAudioClock::kLeadMs;
    QTest::newRow("at 0.5") << 0.5 << qint64(100) << qint64(1050);
}

void TestAudioClock::runsOnFromAMeasurement() {
    QFETCH(double, speed);
    QFETCH(qint64, after);
    QFETCH(qint64, clock);
    CAudioClock c;
    QCOMPARE(c.Now(0), qint64(-1));   // nothing measured yet
    c.Update(1000, speed, 7000);
    QCOMPARE(c.Now(7000 + after), clock);
    c.Reset();
    QCOMPARE(c.Now(7000 + after), qint64(-1));
}

void TestAudioClock::pulledGentlyTowardMeasurements() {
    CAudioClock c;
    c.Update(1000, 1.0, 0);
    // A report 80 ms behind what the model says: an eighth of the way.
    c.Update(1020, 1.0, 100);
    QCOMPARE(c.Now(100), qint64(1090));
    // The same report again changes nothing.
    c.Update(1020, 1.0, 150);
    QCOMPARE(c.Now(150), qint64(1140));
    // Ahead of the model (1190): pulled forward by an eighth of 110.
    c.Update(1300, 1.0, 200);
    QCOMPARE(c.Now(200), qint64(1203));
}

void TestAudioClock::jumpsAndSpeedChangesTakenAsTheyAre() {
    CAudioClock c;
    c.Update(1000, 1.0, 0);
    c.Update(5000, 1.0, 100);   // a seek: far from the model
    QCOMPARE(c.Now(100), qint64(5000));
    c.Update(5000 - CAudioClock::kResyncMs - 100, 1.0, 200);   // an underrun: far behind
    QCOMPARE(c.Now(200), 5000 - CAudioClock::kResyncMs - 100);
    c.Update(6000, 2.0, 300);   // the speed changed
    QCOMPARE(c.Now(300), qint64(6000));
    QCOMPARE(c.Now(350), qint64(6100));
}

void TestAudioClock::followsABurstyDevice_data() {
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("burstMs");
    QTest::newRow("20 ms bursts") << 1.0 << 20;
    QTest::newRow("200 ms bursts, the idle null sink") << 1.0 << 200;
    QTest::newRow("100 ms bursts at 2.0") << 2.0 << 100;
}

void TestAudioClock::followsABurstyDevice() {
    // The device reports what it played in steps of `burstMs`, each a
    // little late (0, 7 or 14 ms). Read every 10 ms, the clock stays near
    // the sound actually heard and never runs away from the reports.
    QFETCH(double, speed);
    QFETCH(int, burstMs);
    CAudioClock c;
    qint64 maxError = 0;
    for (qint64 now = 0; now <= 10000; now += 10) {
        const qint64 heard = static_cast<qint64>(now * speed);
        qint64 step = now / burstMs;
        if (now - step * burstMs < (step % 3) * 7)
            --step;   // this step's report has not come yet
        const qint64 measured = static_cast<qint64>(qMax<qint64>(0, step) * burstMs * speed);
        c.Update(measured, speed, now);
        const qint64 clock = c.Now(now);
        QVERIFY2(clock <= measured + CAudioClock::kLeadMs * speed,
                 qPrintable(QStringLiteral("at %1: clock %2, measured %3").arg(now).arg(clock).arg(measured)));
        if (now >= 2000)
            maxError = qMax(maxError, qAbs(clock - heard));
    }
    QVERIFY2(maxError <= burstMs * speed, qPrintable(QStringLiteral("off by %1 ms").arg(maxError)));
}

QTEST_GUILESS_MAIN(TestAudioClock)
#include "tst_audioclock.moc"
