// Seek requests, progress labels and the seek hammer: hundreds of seeks
// while playing, none left pending, and the first picture after each
// executed seek at or before its target, within one keyframe interval.
#include "engineglobals.h"
#include "enginetestconsumers.h"
#include "enginetestmedia.h"
#include "enginetestsupport.h"
#include "media.h"
#include "mediastate.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {
constexpr qint64 kGopMs = 1000;    // keyframe every 25 frames at 25 frames per second
constexpr qint64 kFrameMs = 40;
}   // namespace

class TestMediaSeek : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EngineTest::Init(); }
    void cleanup() {
        Media::GetInstance()->Close();
        TestConsumers::SetPace(0);
    }

    void requests();
    void labelWithoutDuration();
    void changeProgress_data();
    void changeProgress();
    void pausedSeekPlays();
    void hammer();
    void audioOnlySeek();
};

// Targets, labels and states of Seek on an open 10-s file.
void TestMediaSeek::requests() {
    Media* media = Media::GetInstance();
    TestConsumers::SetPace(1);
    QCOMPARE(media->Open(TestMedia::Path("long_h264.mp4")), 0);
    const qint64 origin = media->GetVideoFirstPos();
    QString label;
    QCOMPARE(media->Seek(5, label), 5000 + origin);
    QCOMPARE(label, QString("00:00:05 / 00:00:10"));
    // Seeking until the demux thread has carried the seek out, which it may
    // have done already.
    const int state = media->GetState();
    QVERIFY2(state == MEDIA_STATE_SEEKING || media->GetSeek() == -1, qPrintable(QString::number(state)));
    QString again = "untouched";
    QCOMPARE(media->Seek(5, again), 5000 + origin);   // the same target while pending: only logged
    if (again != QLatin1String("untouched")) {
        // The demux thread had carried the first out already: a request
        // of its own.
        qint64 executed = -1;
        int serial = -1;
        media->GetExecutedSeek(executed, serial);
        QCOMPARE(executed, 5000 + origin);
        QCOMPARE(again, QString("00:00:05 / 00:00:10"));
    }
    QVERIFY(EngineTest::WaitUntil([&] { return media->GetSeek() == -1; }, 20000));
    QCOMPARE(media->GetState(), int(MEDIA_STATE_PLAYING));
    int current = 0, total = 0;
    media->GetProgress(current, total);
    QVERIFY2(current >= 4 && current <= 6, qPrintable(QString::number(current)));   // sound may start before the keyframe
    QCOMPARE(media->Seek(-1, label), -1);
    QCOMPARE(media->GetState(), int(MEDIA_STATE_SEEKING));
    media->Resume();
    QString preview;
    QCOMPARE(media->SetProgress(3723, preview), 3723000);
    QCOMPARE(preview, QString("01:02:03 / 00:00:10"));
}

void TestMediaSeek::labelWithoutDuration() {
    Media* media = Media::GetInstance();
    TestConsumers::SetPace(1);
    QCOMPARE(media->Open(TestMedia::Path("no_duration.mkv")), 0);
    QVERIFY(EngineTest::WaitUntil([&] {
        int current = 0, total = 0;
        media->GetProgress(current, total);
        return current >= 1;
    }, 10000));
    int current = 0, total = 0;
    const QString label = media->GetProgress(current, total);
    QCOMPARE(total, -1);
    QCOMPARE(label, QString::asprintf("00:00:%02d", current));
}

void TestMediaSeek::changeProgress_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("expected");
    QTest::newRow("forward") << 2 << 3 << 5;
    QTest::newRow("clamped to the end") << 8 << 10 << 10;
    QTest::newRow("clamped to the start") << 3 << -10 << 0;
}

void TestMediaSeek::changeProgress() {
    QFETCH(int, start);
    QFETCH(int, delta);
    QFETCH(int, expected);
    Media* media = Media::GetInstance();
    TestConsumers::SetPace(1);
    QCOMPARE(media->Open(TestMedia::Path("long_h264.mp4")), 0);
    media->Pause();
    media->SetProgress(qint64(start) * 1000);
    QCOMPARE(media->ChangeProgress(delta), expected);
    // The seek to the target is requested; the demux thread may carry it
    // out at once, before it is looked at.
    const qint64 target = qint64(expected) * 1000 + media->GetVideoFirstPos();
    const qint64 pending = media->GetSeek();
    if (pending < 0) {
        qint64 executed = -1;
        int serial = -1;
        media->GetExecutedSeek(executed, serial);
        QCOMPARE(executed, target);
    } else {
        QCOMPARE(pending, target);
    }
    // While the seek is pending nothing else is requested: the answer is
    // the position shown, the old one or, once the demux thread has begun
    // executing the seek, its target. Only a seek that already finished
    // lets a new request through, from the position it reached: the
    // target's second, or the one before where the first frame shown lies
    // just before the target.
    const int again = media->ChangeProgress(delta);
    if (again != start && again != expected)
        QVERIFY2(again == qBound(0, expected + delta, 10) || again == qBound(0, expected - 1 + delta, 10),
                 qPrintable(QString::number(again)));
}

void TestMediaSeek::pausedSeekPlays() {
    Media* media = Media::GetInstance();
    TestConsumers::SetPace(1);
    QCOMPARE(media->Open(TestMedia::Path("long_h264.mp4")), 0);
    media->Pause();
    QString label;
    media->Seek(4, label);
    QVERIFY(EngineTest::WaitUntil([&] { return media->GetState() == MEDIA_STATE_PLAYING; }, 20000));
    QCOMPARE(media->GetSeek(), -1);
}

void TestMediaSeek::hammer() {
    Media* media = Media::GetInstance();
    TestConsumers::Clear();
    TestConsumers::SetPace(4);
    QCOMPARE(media->Open(TestMedia::Path("long_h264.mp4")), 0);
    const qint64 origin = media->GetVideoFirstPos();
    QRandomGenerator rng(20240611);
    qint64 last = -1;
    for (int i = 0; i < 400; ++i) {
        QString label;
        const qint64 sec = rng.bounded(10);
        last = media->Seek(sec, label);
        const int pause = rng.bounded(15);
        if (pause >= 10) {   // now and then let a seek run to its first picture
            QVERIFY(EngineTest::WaitUntil([&] {
                const auto seeks = TestConsumers::Take().seeks;
                return !seeks.isEmpty() && seeks.last().target == last;
            }, 20000));
        } else {
            QThread::msleep(pause);
        }
    }
    QVERIFY(EngineTest::WaitUntil([&] { return media->GetSeek() == -1; }, 20000));
    QCOMPARE(media->GetState(), int(MEDIA_STATE_PLAYING));
    qint64 executed = -1;
    int serial = -1;
    media->GetExecutedSeek(executed, serial);
    QCOMPARE(executed, last);
    QVERIFY(EngineTest::WaitUntil([&] {
        const auto seeks = TestConsumers::Take().seeks;
        return !seeks.isEmpty() && seeks.last().target == last;
    }, 20000));

    const TestConsumers::Stats stats = TestConsumers::Take();
    QVERIFY2(stats.seeks.size() >= 50, qPrintable(QString::number(stats.seeks.size())));
    for (const TestConsumers::SeekStart& s : stats.seeks) {
        const QString what = QString("target %1 first picture %2").arg(s.target - origin).arg(s.firstPts - origin);
        QVERIFY2(s.firstPts <= s.target + kFrameMs / 2, qPrintable(what));
        QVERIFY2(s.firstPts >= s.target - kGopMs - kFrameMs, qPrintable(what));
    }
}

void TestMediaSeek::audioOnlySeek() {
    Media* media = Media::GetInstance();
    TestConsumers::SetPace(1);
    QCOMPARE(media->Open(TestMedia::Path("audio_only.m4a")), 0);
    QString label;
    media->Seek(2, label);
    QVERIFY(EngineTest::WaitUntil([&] { return media->GetState() == MEDIA_STATE_PLAYING; }, 20000));
    qint64 executed = -1;
    int serial = -1;
    media->GetExecutedSeek(executed, serial);
    QCOMPARE(executed, 2000 + media->GetAudioFirstPos());
    // The first reading past the target is near it (read every 10 ms).
    qint64 first = -1;
    QVERIFY(EngineTest::WaitUntil([&] { return (first = media->GetAudioCurPos()) >= 2000; }, 20000));
    QVERIFY2(first < 2600, qPrintable(QString::number(first)));
}

QTEST_GUILESS_MAIN(TestMediaSeek)
#include "tst_mediaseek.moc"
