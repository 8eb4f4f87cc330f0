// When the video render thread shows a frame: against the audio clock at
// every speed, on its own schedule without usable audio, and across stalls.
#include "videopacer.h"

#include <QtTest>

namespace {
CVideoPacer::Input In(qint64 v, double speed, qint64 audio, bool drives, qint64 now) {
    CVideoPacer::Input in;
    in.v = v;
    in.speed = speed;
    in.audioClock = audio;
    in.audioDrives = drives;
    in.now = now;
    return in;
}
}   // namespace

class TestVideoPacer : public QObject {
    Q_OBJECT

private slots:
    void firstFrame_data();
    void firstFrame();
    void ownSchedule_data();
    void ownSchedule();
    void followsMovingAudio();
    void stalledAudioHandsOver();
    void waitsForAudioToStart();
    void speedChangeRebases();
};

void TestVideoPacer::firstFrame_data() {
    QTest::addColumn<double>("speed");
    QTest::addColumn<bool>("audioDrives");
    QTest::addColumn<qint64>("audio");
    QTest::addColumn<qint64>("v");
    QTest::addColumn<qint64>("wait");
    QTest::newRow("1.0, 40 ms ahead") << 1.0 << true << qint64(1000) << qint64(1040) << qint64(40);
    QTest::newRow("0.5") << 0.5 << true << qint64(1000) << qint64(1040) << qint64(80);
    QTest::newRow("2.0") << 2.0 << true << qint64(1000) << qint64(1040) << qint64(20);
    QTest::newRow("3.0") << 3.0 << true << qint64(1000) << qint64(1040) << qint64(13);
    QTest::newRow("4.0") << 4.0 << true << qint64(1000) << qint64(1040) << qint64(10);
    QTest::newRow("behind the audio") << 1.0 << true << qint64(1000) << qint64(600) << qint64(0);
    QTest::newRow("far ahead: own schedule") << 1.0 << true << qint64(1000) << qint64(3500) << qint64(0);
    QTest::newRow("video drives") << 1.0 << false << qint64(1000) << qint64(1040) << qint64(0);
}

void TestVideoPacer::firstFrame() {
    QFETCH(double, speed);
    QFETCH(bool, audioDrives);
    QFETCH(qint64, audio);
    QFETCH(qint64, v);
    QFETCH(qint64, wait);
    CVideoPacer p;
    QCOMPARE(p.Wait(In(v, speed, audio, audioDrives, 10000)), wait);
}

void TestVideoPacer::ownSchedule_data() {
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("frameMs");
    for (double s : {0.5, 1.0, 2.0, 4.0}) {
        QTest::newRow(qPrintable(QStringLiteral("25 fps at %1").arg(s))) << s << 40;
        QTest::newRow(qPrintable(QStringLiteral("60 fps at %1").arg(s))) << s << 16;
    }
}

void TestVideoPacer::ownSchedule() {
    // Without audio, frame n is due n * frameMs / speed after the first,
    // however long each pass took: no drift accumulates.
    QFETCH(double, speed);
    QFETCH(int, frameMs);
    CVideoPacer p;
    qint64 now = 5000;
    QCOMPARE(p.Wait(In(0, speed, -1, false, now)), qint64(0));
    for (int n = 1; n <= 50; ++n) {
        now += 3 + n % 4;   // time spent showing the last frame
        const qint64 due = 5000 + static_cast<qint64>(n * frameMs / speed);
        const qint64 wait = p.Wait(In(n * frameMs, speed, -1, false, now));
        QCOMPARE(wait, qMax<qint64>(0, due - now));
        now += wait;
    }
}

void TestVideoPacer::followsMovingAudio() {
    CVideoPacer p;
    qint64 now = 0, audio = 2000;
    for (int n = 0; n < 20; ++n) {
        const qint64 v = 2040 + n * 40;
        // Asked again while waiting; the audio clock runs with the wall.
        for (;;) {
            const qint64 wait = p.Wait(In(v, 1.0, audio, true, now));
            QVERIFY(p.FollowsAudio());
            if (wait == 0)
                break;
            QCOMPARE(wait, v - audio);
            now += 10;
            audio += 10;
        }
        QVERIFY(audio >= v && audio < v + 10);   // shown when the audio reached it
    }
}

void TestVideoPacer::stalledAudioHandsOver() {
    CVideoPacer p;
    // The audio clock moves, then stops (its stream ended or the device died).
    QCOMPARE(p.Wait(In(1000, 1.0, 990, true, 0)), qint64(10));
    QCOMPARE(p.Wait(In(1000, 1.0, 1000, true, 10)), qint64(0));
    QCOMPARE(p.Wait(In(1040, 1.0, 1000, true, 20)), qint64(40));
    QVERIFY(p.FollowsAudio());
    QCOMPARE(p.Wait(In(1040, 1.0, 1000, true, 10 + CVideoPacer::kStallMs + 1)), qint64(0));
    QVERIFY(!p.FollowsAudio());
    // From there on the frames keep their own pace.
    const qint64 t = 10 + CVideoPacer::kStallMs + 1;
    QCOMPARE(p.Wait(In(1080, 1.0, 1000, true, t + 5)), qint64(35));
    // The audio clock moves again: followed again.
    QCOMPARE(p.Wait(In(1120, 1.0, 1100, true, t + 80)), qint64(20));
    QVERIFY(p.FollowsAudio());
}

void TestVideoPacer::waitsForAudioToStart() {
    CVideoPacer p;
    // The first picture at once, the next held until the sound runs.
    QCOMPARE(p.Wait(In(0, 1.0, -1, true, 0)), qint64(0));
    QVERIFY(p.Wait(In(40, 1.0, -1, true, 0)) > 0);
    QVERIFY(p.Wait(In(40, 1.0, -1, true, CVideoPacer::kStartStallMs)) > 0);
    QCOMPARE(p.Wait(In(40, 1.0, 5, true, 100)), qint64(35));
    // Audio that never starts does not hold the picture for ever.
    p.Reset();
    QCOMPARE(p.Wait(In(0, 1.0, -1, true, 0)), qint64(0));
    QCOMPARE(p.Wait(In(40, 1.0, -1, true, CVideoPacer::kStartStallMs + 1)), qint64(0));
    QVERIFY(!p.FollowsAudio());
}

void TestVideoPacer::speedChangeRebases() {
    CVideoPacer p;
    QCOMPARE(p.Wait(In(0, 1.0, -1, false, 0)), qint64(0));
    QCOMPARE(p.Wait(In(40, 1.0, -1, false, 0)), qint64(40));
    // At 40 ms the speed doubles: the next 40 ms of video take 20 ms.
    QCOMPARE(p.Wait(In(80, 2.0, -1, false, 40)), qint64(20));
    // After a seek (Reset) the first frame shows at once.
    p.Reset();
    QCOMPARE(p.Wait(In(90000, 2.0, -1, false, 41)), qint64(0));
}

QTEST_GUILESS_MAIN(TestVideoPacer)
#include "tst_videopacer.moc"
