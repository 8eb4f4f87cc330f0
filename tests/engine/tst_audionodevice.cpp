// Playback without any audio device: the audio render thread plays against
// a clock of its own, so sound and pictures keep their pace (never ahead of
// real time) and the session still ends.
#include "audioclock.h"
#include "engineinit.h"
#include "engineoutputinit.h"
#include "enginetestmedia.h"
#include "media.h"
#include "mediastate.h"

#include <QElapsedTimer>
#include <QtTest>

class TestAudioNoDevice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void realTimeWithoutDevice();
};

void TestAudioNoDevice::initTestCase() {
    // A server address nothing answers at: no device, and no server started.
    qputenv("PULSE_SERVER", "unix:/nonexistent/kestu-no-sound-server");
    EngineInit();
    EngineOutputInit();
}

void TestAudioNoDevice::realTimeWithoutDevice() {
    const QString path = TestMedia::Path(QStringLiteral("h264_aac.mp4"));   // 6 s
    QVERIFY(!path.isEmpty());
    Media* media = Media::GetInstance();
    QElapsedTimer wall;
    wall.start();
    QCOMPARE(media->Open(path), 0);
    // Both clocks run, neither ahead of the wall clock (by more than the
    // audio clock's model allows), and the session ends, not before the
    // clip's 6 s have passed. How close to real time they stay on this
    // machine is a benchmark figure.
    QTRY_VERIFY_WITH_TIMEOUT(media->GetAudioCurPos() > 200 && media->GetVideoCurPos() > 200, 20000);
    const qint64 t0 = wall.elapsed();
    const qint64 a0 = media->GetAudioCurPos(), v0 = media->GetVideoCurPos();
    QTest::qWait(2500);
    const qint64 span = wall.elapsed() - t0;
    const qint64 audio = media->GetAudioCurPos() - a0, video = media->GetVideoCurPos() - v0;
    const qint64 ahead = CAudioClock::kLeadMs + CAudioClock::kResyncMs;
    QVERIFY2(audio > 0 && audio <= span + ahead, qPrintable(QStringLiteral("audio %1 ms in %2 ms").arg(audio).arg(span)));
    QVERIFY2(video > 0 && video <= span + ahead, qPrintable(QStringLiteral("video %1 ms in %2 ms").arg(video).arg(span)));
    QTRY_COMPARE_WITH_TIMEOUT(media->GetState(), int(MEDIA_STATE_STOPPED), 60000);
    QVERIFY2(wall.elapsed() >= 5400, qPrintable(QStringLiteral("ended after %1 ms").arg(wall.elapsed())));
    media->Close();
}

QTEST_GUILESS_MAIN(TestAudioNoDevice)
#include "tst_audionodevice.moc"
