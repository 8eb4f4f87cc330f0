// The process-wide audio device as render threads share it. A render
// thread that does not stop in time is abandoned by the registry and may
// go on while the next session's thread sets the device's format, and may
// still run when the process ends. Nothing here needs a sound server; what
// these cases catch is a data race, which only a ThreadSanitizer build
// reports (KESTU_TSAN=1 ./test.sh -R tst_audiodevice).
#include "engineglobals.h"
#include "xaudioplay.h"

#include <QProcess>
#include <QtTest>
#include <atomic>
#include <cstring>
#include <thread>

namespace {

const char kUsedAtExit[] = "--used-at-exit";
std::atomic<bool> g_started{false};

// A render thread that goes on using the device while main returns and the
// process ends: run as a child of the test.
int UsedAtExit() {
    XAudioPlay* device = XAudioPlay::Get();
    std::thread([device] {
        for (;;) {
            device->Close();
            device->GetFree();
            g_started = true;
        }
    }).detach();
    while (!g_started)
        std::this_thread::yield();
    return 0;
}

}   // namespace

class TestAudioDevice : public QObject {
    Q_OBJECT

private slots:
    void formatSetWhileAnAbandonedThreadReadsIt();
    void deviceOutlivesTheEndOfTheProcess();
};

void TestAudioDevice::formatSetWhileAnAbandonedThreadReadsIt() {
    XAudioPlay* device = XAudioPlay::Get();
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::atomic<qint64> total{0};
    std::thread abandoned([&] {
        qint64 sum = 0;
        while (!stop) {
            sum += device->BytesPerSecond() + device->BytesPerFrame() + g_outSampleRates + g_outChannels;
            ++rounds;
        }
        total = sum;
    });
    // The next session, while the abandoned thread goes on: Media::Open
    // chooses the output, its render thread sets the device's format.
    for (int i = 0; i < 2000 || rounds < 2000; ++i) {
        const int rate = i % 2 ? 48000 : 44100, channels = i % 2 ? 1 : 2;
        g_outSampleRates = rate;
        g_outChannels = channels;
        device->sampleRate = rate;
        device->channels = channels;
        device->sampleSize = 16;
    }
    stop = true;
    abandoned.join();
    QVERIFY(total > 0);
    device->sampleRate = 48000;
    device->channels = 1;
    QCOMPARE(device->BytesPerSecond(), 48000 * 1 * 2);
}

void TestAudioDevice::deviceOutlivesTheEndOfTheProcess() {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kUsedAtExit)});
    QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], kUsedAtExit) == 0)
        return UsedAtExit();
    QCoreApplication app(argc, argv);
    TestAudioDevice test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_audiodevice.moc"
