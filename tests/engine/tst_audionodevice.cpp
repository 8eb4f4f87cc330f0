// Playback without any audio device: the audio render thread plays against
// a clock of its own, so sound and pictures keep real time and the session
// still ends.
#include "engineinit.h"
#include "engineoutputinit.h"
#include "enginetestmedia.h"
#include "media.h"
#include "mediastate.h"

#include <QElapsedTimer>
#include <QtTest>
#include <cmath>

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
    QTRY_VERIFY_WITH_TIMEOUT(media->GetAudioCurPos() > 200 && media->GetVideoCurPos() > 200, 5000);
    const qint64 t0 = wall.elapsed();
    const qint64 a0 = media->GetAudioCurPos(), v0 = media->GetVideoCurPos();
    QTest::qWait(2500);
    const double span = static_cast<double>(wall.elapsed() - t0);
    const double audioRate = (media->GetAudioCurPos() - a0) / span;
    const double videoRate = (media->GetVideoCurPos() - v0) / span;
    QVERIFY2(std::fabs(audioRate - 1.0) < 0.05, qPrintable(QStringLiteral("audio at %1 x").arg(audioRate)));
    QVERIFY2(std::fabs(videoRate - 1.0) < 0.05, qPrintable(QStringLiteral("video at %1 x").arg(videoRate)));
    QTRY_COMPARE_WITH_TIMEOUT(media->GetState(), int(MEDIA_STATE_STOPPED), 8000);
    QVERIFY2(wall.elapsed() >= 5400, qPrintable(QStringLiteral("ended after %1 ms").arg(wall.elapsed())));
    media->Close();
}

QTEST_GUILESS_MAIN(TestAudioNoDevice)
#include "tst_audionodevice.moc"
