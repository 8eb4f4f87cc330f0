// Video playback through the real render threads into the OpenGL widget:
// pacing at every menu speed and at 60 fps, frames without durations, and
// opening and closing while the widget paints (AddressSanitizer watches).
// Skipped without an X server (DISPLAY unset). Sound goes to the sound
// server when there is one, else to the render thread's own clock.
#include "datacenter.h"
#include "engineglobals.h"
#include "engineinit.h"
#include "engineoutputinit.h"
#include "enginetestmedia.h"
#include "media.h"
#include "mediastate.h"
#include "outputtestmedia.h"
#include "outputtestsound.h"
#include "outputtestwindow.h"

#include <QElapsedTimer>
#include <QtTest>
#include <cmath>

class TestVideoPlayback : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void pacing_data();
    void pacing();
    void openCloseWhilePainting();

private:
    OutputTestSound m_sound;
};

void TestVideoPlayback::initTestCase() {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X server: DISPLAY is not set (test.sh starts Xvfb)");
    OutputTestWindow::KeepGlDriverLoaded();
    EngineInit();
    EngineOutputInit();
    if (OutputTestSound::Available())
        QVERIFY(m_sound.Start(QStringLiteral("tst_videoplayback")));
}

void TestVideoPlayback::cleanup() {
    Media::GetInstance()->Close();
    DataCenter::getInstance()->SetSpeed(1.0f);
}

void TestVideoPlayback::pacing_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<float>("speed");
    QTest::addColumn<int>("fps");
    const QString mp4 = OutputTestMedia::Path("video_25fps.mp4");
    for (float s : {0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f})
        QTest::newRow(qPrintable(QStringLiteral("25 fps at %1").arg(s))) << mp4 << s << 25;
    QTest::newRow("TS, no frame durations") << OutputTestMedia::Path("video_25fps.ts") << 1.0f << 25;
    QTest::newRow("60 fps") << OutputTestMedia::Path("video_60fps.mp4") << 1.0f << 60;
    QTest::newRow("with sound") << TestMedia::Path("h264_aac.mp4") << 1.0f << 25;
    QTest::newRow("with sound at 2.0") << TestMedia::Path("h264_aac.mp4") << 2.0f << 25;
}

void TestVideoPlayback::pacing() {
    // The video clock keeps pace with the wall at the chosen speed, and
    // (nearly) every frame reaches the screen.
    QFETCH(QString, path);
    QFETCH(float, speed);
    QFETCH(int, fps);
    QVERIFY(!path.isEmpty());
    DataCenter::getInstance()->SetSpeed(speed);
    OutputTestWindow window(320, 180);
    QVERIFY(QTest::qWaitForWindowExposed(&window.Widget()));
    Media* media = Media::GetInstance();
    QCOMPARE(media->Open(path), 0);
    window.Widget().Init(g_W, g_H);
    QTRY_VERIFY_WITH_TIMEOUT(media->GetVideoCurPos() > 200, 8000);
    QElapsedTimer wall;
    wall.start();
    const qint64 v0 = media->GetVideoCurPos();
    const int uploads0 = window.Widget().UploadCount();
    // A window of two seconds of wall time, within the clip: long enough
    // that one stall of a loaded machine and the catch-up after it do not
    // decide the rate.
    const int windowMs = 2000;
    QTRY_VERIFY_WITH_TIMEOUT(
        media->GetVideoCurPos() - v0 >= windowMs * speed || media->GetState() != MEDIA_STATE_PLAYING, 10000);
    QTest::qWait(static_cast<int>(qMax(0.0, windowMs - wall.elapsed() * 1.0)));
    const qint64 span = wall.elapsed();
    const qint64 advanced = media->GetVideoCurPos() - v0;
    const int uploads = window.Widget().UploadCount() - uploads0;
    media->Close();
    const double rate = static_cast<double>(advanced) / span;
    qInfo("video ran at %.3f x real time (speed %.1f), %d pictures shown for %lld ms of video", rate, speed, uploads,
          static_cast<long long>(advanced));
    QVERIFY2(std::fabs(rate / speed - 1.0) < 0.1, qPrintable(QStringLiteral("rate %1").arg(rate)));
    // At normal speed the frames reach the screen; at 60 fps a loaded
    // machine may merge some in its software renderer (tst_videowidget
    // shows that each new picture is painted at once, not on the timer).
    if (speed <= 1.0f && fps <= 30) {
        const double frames = static_cast<double>(advanced) * fps / 1000;
        QVERIFY2(uploads >= frames * 0.75, qPrintable(QStringLiteral("%1 of %2").arg(uploads).arg(frames)));
    }
}

void TestVideoPlayback::openCloseWhilePainting() {
    const QString path = TestMedia::Path(QStringLiteral("h264_aac.mp4"));
    QVERIFY(!path.isEmpty());
    OutputTestWindow window(320, 180);
    QVERIFY(QTest::qWaitForWindowExposed(&window.Widget()));
    Media* media = Media::GetInstance();
    int shown = 0;
    for (int round = 0; round < 6; ++round) {
        const int before = window.Widget().UploadCount();
        QCOMPARE(media->Open(path), 0);
        window.Widget().Init(g_W, g_H);
        QTest::qWait(150 + 120 * round);
        QString label;
        if (round % 2)
            media->Seek(3, label);   // a seek in flight when closing
        media->Close();
        shown += window.Widget().UploadCount() - before;
        // Closed: the widget shows black again.
        const QImage img = window.Widget().grabFramebuffer();
        QCOMPARE(QColor(img.pixel(160, 90)), QColor(Qt::black));
    }
    QVERIFY(shown > 0);
}

QTEST_MAIN(TestVideoPlayback)
#include "tst_videoplayback.moc"
