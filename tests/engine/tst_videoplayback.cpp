// Video playback through the real render threads into the OpenGL widget:
// which pictures are shown and when, at every menu speed, at 60 fps, with
// frames without durations and with sound: every frame once and in order,
// none before it is due against the clock the session follows, none
// dropped but those a seek leaves behind; and opening and closing while the
// widget paints (AddressSanitizer watches). How fast a machine gets them
// onto the screen is a benchmark figure (bench/playback_bench), never a
// test's: a late picture is no fault of the pacer on a loaded machine.
// Skipped without an X server (DISPLAY unset). Sound goes to the sound
// server when there is one, else to the render thread's own clock.
#include "audioclock.h"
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
#include "videorenderthread.h"

#include <QtTest>
#include <cmath>

namespace {
using Shown = OutputTestWindow::Shown;

// How much earlier than due a picture may come, in wall milliseconds: the
// time between the render thread's decision and the note of it (a loaded
// machine may hold a thread that long), plus how far the audio clock's
// model may run ahead of what the device reported, plus the lead by which
// a picture is handed to the window before it is due (the window's time
// to paint one).
constexpr qint64 kEarlyMs = 400 + CAudioClock::kLeadMs + CVideoRenderThread::kMaxDisplayLeadMs;

// Waits at most this long for the video to get somewhere: a machine many
// times slower than needed still gets there.
constexpr int kPlayWaitMs = 60000;

// Plays on until the video shown reached `untilMs` (or the session
// stopped); the pictures shown meanwhile are added to `shown`.
bool PlayUntil(OutputTestWindow& window, qint64 untilMs, QVector<Shown>& shown) {
    Media* media = Media::GetInstance();
    return QTest::qWaitFor(
        [&] {
            shown += window.TakeShown();
            return (!shown.isEmpty() && shown.last().v >= untilMs) || media->GetState() == MEDIA_STATE_STOPPED;
        },
        kPlayWaitMs);
}

// Opens `path` for the shown window, as the player's window does.
bool OpenIn(OutputTestWindow& window, const QString& path) {
    if (!QTest::qWaitForWindowExposed(&window.Widget()) || Media::GetInstance()->Open(path) != 0)
        return false;
    window.Widget().Init(g_W, g_H);
    return true;
}

QString Describe(const Shown& s) {
    return QStringLiteral("v %1 at wall %2 (audio %3)").arg(s.v).arg(s.wall).arg(s.audio);
}

// What is wrong with the stretch shown[begin, end) of one session or seek,
// empty when nothing is: every frame (`frameMs` apart, in whole
// milliseconds) once and in order, none missing; and none before it was
// due at `speed`, against either clock the pacer may follow: a schedule of
// its own from the stretch's first picture, or the audio clock (whose
// zero is estimated from its readings, the earliest estimate counting).
QString StretchFault(const QVector<Shown>& shown, int begin, int end, double frameMs, double speed) {
    if (end - begin < 2)
        return QStringLiteral("only %1 pictures shown").arg(end - begin);
    const qint64 low = static_cast<qint64>(std::floor(frameMs)), high = static_cast<qint64>(std::ceil(frameMs));
    const Shown& first = shown.at(begin);
    double audioZero = first.wall;   // wall time at which the audio clock was (at the latest) 0
    for (int i = begin; i < end; ++i) {
        if (shown.at(i).audio >= 0)
            audioZero = qMin(audioZero, shown.at(i).wall - shown.at(i).audio / speed);
    }
    const double tolerance = kEarlyMs * speed;
    for (int i = begin + 1; i < end; ++i) {
        const Shown& s = shown.at(i);
        const qint64 step = s.v - shown.at(i - 1).v;
        if (step < low || step > high)
            return QStringLiteral("after %1: %2 (a step of %3 ms)").arg(Describe(shown.at(i - 1)), Describe(s)).arg(step);
        const bool ownSchedule = s.v - first.v <= (s.wall - first.wall) * speed + tolerance;
        const bool audioClock = s.v <= (s.wall - audioZero) * speed + tolerance;
        if (!ownSchedule && !audioClock)
            return QStringLiteral("%1 shown before it was due (the first %2)").arg(Describe(s), Describe(first));
    }
    return QString();
}
}   // namespace

class TestVideoPlayback : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void pacing_data();
    void pacing();
    void seekDropsOnlyEarlierFrames();
    void openCloseWhilePainting();

private:
    OutputTestSound m_sound;
};

void TestVideoPlayback::initTestCase() {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X server: DISPLAY is not set (test.sh starts Xvfb)");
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
    QTest::addColumn<double>("frameMs");
    const QString mp4 = OutputTestMedia::Path("video_25fps.mp4");
    for (float s : {0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f})
        QTest::newRow(qPrintable(QStringLiteral("25 fps at %1").arg(s))) << mp4 << s << 40.0;
    QTest::newRow("TS, no frame durations") << OutputTestMedia::Path("video_25fps.ts") << 1.0f << 40.0;
    QTest::newRow("60 fps") << OutputTestMedia::Path("video_60fps.mp4") << 1.0f << 1000.0 / 60;
    QTest::newRow("with sound") << TestMedia::Path("h264_aac.mp4") << 1.0f << 40.0;
    QTest::newRow("with sound at 2.0") << TestMedia::Path("h264_aac.mp4") << 2.0f << 40.0;
}

void TestVideoPlayback::pacing() {
    // From the first frame on, each frame is shown once, in order, none
    // dropped for being late and none before it is due.
    QFETCH(QString, path);
    QFETCH(float, speed);
    QFETCH(double, frameMs);
    QVERIFY(!path.isEmpty());
    DataCenter::getInstance()->SetSpeed(speed);
    OutputTestWindow window(320, 180);
    QVERIFY(OpenIn(window, path));
    Media* media = Media::GetInstance();
    QVector<Shown> shown;
    QVERIFY2(PlayUntil(window, 2500, shown), qPrintable(QStringLiteral("%1 pictures shown").arg(shown.size())));
    media->Close();
    shown += window.TakeShown();
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.first().v, qint64(0));
    const QString fault = StretchFault(shown, 0, shown.size(), frameMs, speed);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    qInfo("%d pictures, video %lld ms in %lld ms of wall time at speed %.1f", shown.size(),
          static_cast<long long>(shown.last().v), static_cast<long long>(shown.last().wall - shown.first().wall),
          speed);
}

void TestVideoPlayback::seekDropsOnlyEarlierFrames() {
    // A seek from about 1 s to 8 s: the frames of before it stop (those
    // still queued are dropped), the frames from the key frame at or before
    // 8 s follow, each once and in order, paced afresh.
    const QString path = OutputTestMedia::Path("video_25fps.mp4");   // 12 s, a key frame every second
    QVERIFY(!path.isEmpty());
    OutputTestWindow window(320, 180);
    QVERIFY(OpenIn(window, path));
    Media* media = Media::GetInstance();
    QVector<Shown> shown;
    QVERIFY(PlayUntil(window, 1000, shown));
    QString label;
    media->Seek(8, label);
    QVERIFY2(PlayUntil(window, 9500, shown), qPrintable(Describe(shown.last())));
    media->Close();
    shown += window.TakeShown();

    // The first jump in time is the seek.
    int jump = 1;
    while (jump < shown.size() && shown.at(jump).v - shown.at(jump - 1).v == 40)
        ++jump;
    QVERIFY2(jump < shown.size(), "no picture after the seek");
    QCOMPARE(shown.first().v, qint64(0));
    QVERIFY2(shown.at(jump - 1).v >= 1000, qPrintable(Describe(shown.at(jump - 1))));
    QVERIFY2(shown.at(jump).v >= 8000 - 1040 && shown.at(jump).v <= 8000, qPrintable(Describe(shown.at(jump))));
    QString fault = StretchFault(shown, 0, jump, 40.0, 1.0);
    QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("before the seek: ") + fault));
    fault = StretchFault(shown, jump, shown.size(), 40.0, 1.0);
    QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("after the seek: ") + fault));
}

void TestVideoPlayback::openCloseWhilePainting() {
    const QString path = TestMedia::Path(QStringLiteral("h264_aac.mp4"));
    QVERIFY(!path.isEmpty());
    OutputTestWindow window(320, 180);
    QVERIFY(QTest::qWaitForWindowExposed(&window.Widget()));
    Media* media = Media::GetInstance();
    for (int round = 0; round < 6; ++round) {
        const int before = window.Widget().UploadCount();
        QCOMPARE(media->Open(path), 0);
        window.Widget().Init(g_W, g_H);
        // Closed while pictures are being painted, however long the first
        // one takes to come.
        QTRY_VERIFY_WITH_TIMEOUT(window.Widget().UploadCount() > before, 20000);
        QTest::qWait(20 + 60 * round);
        QString label;
        if (round % 2)
            media->Seek(3, label);   // a seek in flight when closing
        media->Close();
        // Closed: the widget shows black again.
        const QImage img = window.Widget().grabFramebuffer();
        QCOMPARE(QColor(img.pixel(160, 90)), QColor(Qt::black));
    }
    window.TakeShown();
}

QTEST_MAIN(TestVideoPlayback)
#include "tst_videoplayback.moc"
