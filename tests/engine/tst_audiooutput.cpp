// The audio path end to end against a real sound server: media opened by
// the session, played by the audio render thread through Qt Multimedia
// into a null sink of the test's own, and what the sink played recorded
// from its monitor. Skipped without a sound server (PULSE_SERVER unset).
#include "audioclock.h"
#include "datacenter.h"
#include "engineinit.h"
#include "engineoutputinit.h"
#include "enginetestmedia.h"
#include "media.h"
#include "mediastate.h"
#include "outputtestmedia.h"
#include "outputtestsound.h"

#include <QElapsedTimer>
#include <QtTest>
#include <cmath>

namespace {
bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}
}   // namespace

class TestAudioOutput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void playsEverySample_data();
    void playsEverySample();
    void clockRunsWithTheSound();

private:
    OutputTestSound m_sound;
};

void TestAudioOutput::initTestCase() {
    if (!OutputTestSound::Available())
        QSKIP("no sound server: PULSE_SERVER is not set (test.sh starts one)");
    EngineInit();
    EngineOutputInit();
    QVERIFY(m_sound.Start(QStringLiteral("tst_audiooutput")));
    DataCenter::getInstance()->SetVolume(100);
}

void TestAudioOutput::cleanupTestCase() {
    Media::GetInstance()->Close();
    m_sound.Stop();
}

void TestAudioOutput::cleanup() {
    Media::GetInstance()->Close();
    DataCenter::getInstance()->SetSpeed(1.0f);
}

void TestAudioOutput::playsEverySample_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<float>("speed");
    QTest::addColumn<int>("soundMs");
    QTest::newRow("22050 Hz mono") << TestMedia::Path("audio_only.m4a") << 1.0f << 3000;
    QTest::newRow("96 kHz 5.1") << TestMedia::Path("audio_96k_6ch.mka") << 1.0f << 1000;
    QTest::newRow("FLAC large frames") << OutputTestMedia::Path("flac_bigframes.mka") << 1.0f << 4000;
    QTest::newRow("TS channel changes") << OutputTestMedia::Path("ts_channels.ts") << 1.0f << 6000;
    QTest::newRow("speed 2.0") << OutputTestMedia::Path("tone_8s.m4a") << 2.0f << 4000;
}

void TestAudioOutput::playsEverySample() {
    QFETCH(QString, path);
    QFETCH(float, speed);
    QFETCH(int, soundMs);
    QVERIFY(!path.isEmpty());
    DataCenter::getInstance()->SetSpeed(speed);
    QVERIFY(m_sound.StartRecording());
    QElapsedTimer wall;
    wall.start();
    Media* media = Media::GetInstance();
    QCOMPARE(media->Open(path), 0);
    // The session stops itself at the end of the stream (a loaded machine
    // may starve the sound now and then, which only delays it).
    QVERIFY(WaitFor([&] { return media->GetState() == MEDIA_STATE_STOPPED; }, soundMs + 60000));
    const qint64 played = wall.elapsed();
    // The session stops only once its last sound was heard (the next file
    // would otherwise cut what the device still holds).
    const qint64 clockAtStop = media->GetAudioCurPos();
    const qint64 sourceMs = static_cast<qint64>(soundMs * speed);
    QVERIFY2(clockAtStop >= sourceMs - 120,
             qPrintable(QStringLiteral("stopped at %1 ms of %2 ms").arg(clockAtStop).arg(sourceMs)));
    // The last block and what the device still holds, recorded once the
    // monitor has passed them.
    const QByteArray pcm = m_sound.StopRecording(1500);
    const int heard = OutputTestSound::SoundMs(pcm);
    qInfo("heard %d ms of %d ms, session ran %lld ms", heard, soundMs, static_cast<long long>(played));
    QVERIFY2(std::abs(heard - soundMs) <= qMax(150, soundMs / 20),
             qPrintable(QStringLiteral("heard %1 ms of %2 ms").arg(heard).arg(soundMs)));
    // Played at its pace, not faster.
    QVERIFY2(played >= soundMs * 9 / 10, qPrintable(QStringLiteral("ended after %1 ms").arg(played)));
}

void TestAudioOutput::clockRunsWithTheSound() {
    // The clock counts the sound the device has taken: it runs, and never
    // gets ahead of the wall clock by more than its model allows (running
    // on past the last report, catching up on one it lagged).
    // How close to real time it stays on this machine is a benchmark
    // figure: a loaded machine may starve the sound now and then, so the
    // test waits for the clock to run a second rather than asking how far
    // it ran in a given time.
    const QString path = OutputTestMedia::Path(QStringLiteral("tone_8s.m4a"));
    QVERIFY(!path.isEmpty());
    Media* media = Media::GetInstance();
    QCOMPARE(media->Open(path), 0);
    // The idle sink takes nothing for up to 2 s; then the clock must run.
    QVERIFY(WaitFor([&] { return media->GetAudioCurPos() > 300; }, 20000));
    QElapsedTimer wall;
    wall.start();
    const qint64 start = media->GetAudioCurPos();
    QVERIFY(WaitFor([&] { return media->GetAudioCurPos() - start >= 1000; }, 60000));
    // Watched over a few seconds more (the tone lasts 8).
    QTest::qWait(static_cast<int>(qMax<qint64>(0, 4000 - wall.elapsed())));
    const qint64 end = media->GetAudioCurPos();
    const qint64 elapsed = wall.elapsed();
    qInfo("clock ran %lld ms in %lld ms", static_cast<long long>(end - start), static_cast<long long>(elapsed));
    QVERIFY2(end - start <= elapsed + CAudioClock::kLeadMs + CAudioClock::kResyncMs,
             qPrintable(QStringLiteral("clock ran %1 ms in %2 ms").arg(end - start).arg(elapsed)));
    // The position follows the clock that is heard.
    int current = 0, total = 0;
    media->GetProgress(current, total);
    QVERIFY(std::abs(current * 1000 - static_cast<int>(end)) <= 1500);
}

QTEST_GUILESS_MAIN(TestAudioOutput)
#include "tst_audiooutput.moc"
