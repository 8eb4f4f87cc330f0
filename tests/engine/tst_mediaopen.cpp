// Opening and closing the media session over generated files: streams
// chosen, picture size, audio output format, HDR detection, duration, the
// threads started, the common clock origin, and the failures.
#include "engineglobals.h"
#include "enginetestconsumers.h"
#include "enginetestmedia.h"
#include "enginetestsupport.h"
#include "inputpacketqueue.h"
#include "media.h"
#include "mediastate.h"
#include "outaudioframequeue.h"
#include "outvideoframequeue.h"
#include "threadmanager.h"

#include <QtTest>

class TestMediaOpen : public QObject {
    Q_OBJECT

private slots:
    // Runs once before any test and prepares the engine through EngineTest::Init.
    void initTestCase() { EngineTest::Init(); }
    // Runs after every test so each one starts with no open session, even when a test fails midway
    // or, like commonOrigin, never closes.
    void cleanup() { Media::GetInstance()->Close(); }

    void open_data();
    void open();
    void failure_data();
    void failure();
    void commonOrigin();
    void closeTwice();
};

void TestMediaOpen::open_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("rate");       // -1: not checked (no audio)
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("hdr");
    // Duration in whole seconds as GetProgress reports it; -1 is expected where the file carries
    // no duration ("no duration" row).
    QTest::addColumn<int>("total");

    QTest::newRow("h264 aac mp4") << "h264_aac.mp4" << true << true << 320 << 180 << 44100 << 2 << 0 << 6;
    QTest::newRow("width raised to 8") << "odd_width.mp4" << true << false << 320 << 176 << -1 << -1 << 0 << 1;
    QTest::newRow("hevc 10-bit pq") << "hevc10_pq.mp4" << true << false << 256 << 144 << -1 << -1 << 1 << 2;
    QTest::newRow("vp9 opus webm") << "vp9_opus.webm" << true << true << 320 << 180 << 48000 << 2 << 0 << 3;
    QTest::newRow("mpeg-ts") << "ts_late_audio.ts" << true << true << 320 << 180 << 48000 << 1 << 0 << 4;
    // The output format need not match the source: this 22050 Hz mono file comes out at 44100 Hz
    // with 1 channel, and the 96 kHz 6-channel file in the next row comes out at 48000 Hz stereo.
    QTest::newRow("audio 22050 mono") << "audio_only.m4a" << false << true << 0 << 0 << 44100 << 1 << 0 << 3;
    QTest::newRow("audio 96k 5.1") << "audio_96k_6ch.mka" << false << true << 0 << 0 << 48000 << 2 << 0 << 1;
    QTest::newRow("no duration") << "no_duration.mkv" << true << true << 320 << 180 << 44100 << 2 << 0 << -1;
    // A truncated file still opens and still reports its 6-second duration.
    QTest::newRow("truncated") << "truncated.mp4" << true << true << 320 << 180 << 44100 << 2 << 0 << 6;
}

void TestMediaOpen::open() {
    QFETCH(QString, file);
    QFETCH(bool, video);
    QFETCH(bool, audio);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, hdr);
    QFETCH(int, total);
    const QString path = TestMedia::Path(file);
    // Path returns an empty string when the media could not be generated, so the row fails here
    // rather than at Open.
    QVERIFY2(!path.isEmpty(), "test media could not be made");
    // Resets the consumers' counters so the frames waited for below come from this open only.
    TestConsumers::Clear();
    Media* media = Media::GetInstance();

    QCOMPARE(media->Open(path), 0);
    QCOMPARE(g_error, 0);
    QVERIFY(media->GetOpenFlag());
    QCOMPARE(g_vs >= 0, video);
    QCOMPARE(g_as >= 0, audio);
    QCOMPARE(g_W, width);
    QCOMPARE(g_H, height);
    // Rows with rate -1 have no audio stream, so the output format is not checked.
    if (rate > 0) {
        QCOMPARE(g_outSampleRates, rate);
        QCOMPARE(g_outChannels, channels);
    }
    QCOMPARE(media->GetHdrFlag(), hdr);
    int current = 0, seconds = 0;
    media->GetProgress(current, seconds);
    QCOMPARE(seconds, total);
    // Progress follows the audio clock (0) whenever there is audio, and falls back to video (1)
    // only for video-only files.
    QCOMPARE(media->GetProgressBy(), audio ? 0 : 1);

    // The demux and push threads start for every file; each decode thread starts only if its
    // stream was chosen.
    QVERIFY(EngineTest::Running(THREAD_DEMUX));
    QVERIFY(EngineTest::Running(THREAD_PUSH_DECODE));
    QCOMPARE(EngineTest::Running(THREAD_VIDEODECODE), video);
    QCOMPARE(EngineTest::Running(THREAD_AUDIODECODE), audio);
    // Waits up to 10000 ms for at least one frame of each chosen stream to reach the consumers.
    QVERIFY(EngineTest::WaitUntil([&] {
        const TestConsumers::Stats s = TestConsumers::Take();
        return (!video || s.videoFrames > 0) && (!audio || s.audioFrames > 0);
    }, 10000));
    QCOMPARE(TestConsumers::Take().unknownPts, 0);

    // Close must stop all four threads, empty all three queues and reset both current positions to
    // -1 before the next open.
    QCOMPARE(media->Close(), 0);
    QCOMPARE(media->GetState(), int(MEDIA_STATE_STOPPED));
    QVERIFY(!media->GetOpenFlag());
    for (int type : {THREAD_DEMUX, THREAD_PUSH_DECODE, THREAD_VIDEODECODE, THREAD_AUDIODECODE})
        QVERIFY(!EngineTest::Running(type));
    QCOMPARE(InputPacketQueue::GetInstance()->Size(), 0);
    QCOMPARE(OutVideoFrameQueue::GetInstance()->Size(), 0);
    QCOMPARE(OutAudioFrameQueue::GetInstance()->Size(), 0);
    QCOMPARE(media->GetVideoCurPos(), -1);
    QCOMPARE(media->GetAudioCurPos(), -1);
}

void TestMediaOpen::failure_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("missing file") << TestMedia::Folder() + "/no-such-file.mp4";
    QTest::newRow("text file") << TestMedia::Path("not_media.txt");
    QTest::newRow("empty file") << TestMedia::Path("empty.mp4");
}

// 11 attempts 300 ms apart, then the failure results and a closed session.
void TestMediaOpen::failure() {
    QFETCH(QString, path);
    QVERIFY(!path.isEmpty());
    Media* media = Media::GetInstance();
    QElapsedTimer t;
    t.start();
    const int ret = media->Open(path);
    QVERIFY2(ret < 0, qPrintable(QString::number(ret)));
    // Eleven attempts 300 ms apart leave ten gaps, 10 × 300 = 3000 ms; the 2900 bound allows 100
    // ms of timer slack.
    QVERIFY(t.elapsed() >= 2900);
    QCOMPARE(g_error, -1);
    QCOMPARE(g_vs, -1);
    QCOMPARE(g_as, -1);
    QCOMPARE(g_W, 0);
    QCOMPARE(g_H, 0);
    QCOMPARE(media->GetState(), int(MEDIA_STATE_STOPPED));
    QVERIFY(!media->GetOpenFlag());
    QVERIFY(!EngineTest::Running(THREAD_DEMUX));
    // After a failed open, Close is still accepted and is what brings g_error back from -1 to 0.
    media->Close();
    QCOMPARE(g_error, 0);
}

// Audio starting a second after the picture: both clocks count from the
// picture's start, so the first sound lies at 1 s on the shared scale.
void TestMediaOpen::commonOrigin() {
    const QString path = TestMedia::Path("ts_late_audio.ts");
    QVERIFY(!path.isEmpty());
    TestConsumers::Clear();
    Media* media = Media::GetInstance();
    QCOMPARE(media->Open(path), 0);
    // Both streams report the same first position, the shared origin that all pts values are
    // measured against.
    QCOMPARE(media->GetVideoFirstPos(), media->GetAudioFirstPos());
    QVERIFY(EngineTest::WaitUntil([] {
        const TestConsumers::Stats s = TestConsumers::Take();
        return s.videoFrames > 0 && s.audioFrames > 0;
    }, 10000));
    const TestConsumers::Stats s = TestConsumers::Take();
    const qint64 origin = media->GetVideoFirstPos();
    // The first picture must lie within 50 ms of the origin, and the first sound within 100 ms of
    // origin + 1000 ms.
    QVERIFY2(qAbs(s.firstVideoPts - origin) <= 50, qPrintable(QString::number(s.firstVideoPts - origin)));
    QVERIFY2(qAbs(s.firstAudioPts - origin - 1000) <= 100, qPrintable(QString::number(s.firstAudioPts - origin)));
}

void TestMediaOpen::closeTwice() {
    Media* media = Media::GetInstance();
    // Close with no session open still returns 0, and a second Close does the same.
    QCOMPARE(media->Close(), 0);
    QCOMPARE(media->Close(), 0);
    QCOMPARE(media->GetState(), int(MEDIA_STATE_STOPPED));
}

// Builds a main that runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestMediaOpen)
#include "tst_mediaopen.moc"
