/*
 * Drives a PulseAudio test sink with the pactl, pacat and parec commands. Start loads a null sink
 * named after the test and the process id, keeps pacat feeding it silence, waits until Qt lists
 * the sink and then points CXAudioPlay at it. Stop undoes these steps. StartRecording runs parec
 * on the sink's monitor, and Recorded and StopRecording gather its output. SoundMs and
 * TrailingSilenceMs judge the 16-bit mono result in 10 ms windows.
 */
#include "outputtestsound.h"

#include "cxaudioplay.h"

#include <QAudioDeviceInfo>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cmath>
#include <cstring>

namespace {

constexpr int kWindow = 480;   // 10 ms at 48 kHz

// Root mean square of the 480 samples from `start` (counted in samples, 2 bytes each), compared
// with the threshold; memcpy reads each sample without needing an aligned int16_t.
bool Loud(const QByteArray& pcm, int start, double threshold) {
    double sum = 0;
    for (int i = 0; i < kWindow; ++i) {
        int16_t s;
        std::memcpy(&s, pcm.constData() + 2 * (start + i), 2);
        sum += static_cast<double>(s) * s;
    }
    return std::sqrt(sum / kWindow) > threshold;
}

}   // namespace

bool OutputTestSound::Available() {
    return !qEnvironmentVariableIsEmpty("PULSE_SERVER");
}

QString OutputTestSound::Pactl(const QStringList& args, bool* ok) {
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    *ok = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!*ok)
        qWarning("pactl %s: %s", qPrintable(args.join(' ')), p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool OutputTestSound::Start(const QString& name) {
    m_sink = QStringLiteral("%1_%2").arg(name).arg(QCoreApplication::applicationPid());
    bool ok = false;
    // load-module prints the new module's index, which is kept so that Stop can unload it.
    m_module = Pactl({"load-module", "module-null-sink", "sink_name=" + m_sink}, &ok);
    if (!ok)
        return false;
    // pacat reads zeros from /dev/zero without end: silence at 48 kHz, 16-bit stereo, 20 ms
    // latency.
    m_keeper.setStandardInputFile(QStringLiteral("/dev/zero"));
    m_keeper.start(QStringLiteral("pacat"), {"-d", m_sink, "--raw", "--format=s16le", "--rate=48000", "--channels=2",
                                             "--latency-msec=20"});
    if (!m_keeper.waitForStarted(5000))
        qWarning("pacat did not start: the sink may start late");
    // Qt learns of the new sink from the server's events.
    QElapsedTimer t;
    t.start();
    // Polls every 20 ms, for up to a minute.
    while (t.elapsed() < 60000) {
        for (const QAudioDeviceInfo& info : QAudioDeviceInfo::availableDevices(QAudio::AudioOutput)) {
            if (info.deviceName() == m_sink) {
                CXAudioPlay::SetDeviceName(m_sink);
                return true;
            }
        }
        QThread::msleep(20);
    }
    qWarning("sink %s never appeared", qPrintable(m_sink));
    return false;
}

bool OutputTestSound::Hold(bool hold) {
    bool ok = false;
    Pactl({"suspend-sink", m_sink, hold ? "1" : "0"}, &ok);
    return ok;
}

void OutputTestSound::Stop() {
    // Recording, the silence feeder, the device choice and the module are undone in the reverse of
    // Start's order; a module never loaded is skipped.
    StopRecording();
    if (m_keeper.state() != QProcess::NotRunning) {
        m_keeper.terminate();
        m_keeper.waitForFinished(5000);
    }
    CXAudioPlay::SetDeviceName(QString());
    if (!m_module.isEmpty()) {
        bool ok = false;
        Pactl({"unload-module", m_module}, &ok);
        m_module.clear();
    }
}

OutputTestSound::~OutputTestSound() {
    Stop();
}

bool OutputTestSound::StartRecording() {
    m_pcm.clear();
    m_parec.start(QStringLiteral("parec"), {"-d", m_sink + ".monitor", "--raw", "--format=s16le", "--rate=48000",
                                            "--channels=1", "--latency-msec=20"});
    return m_parec.waitForStarted(5000);
}

QByteArray OutputTestSound::Recorded() {
    // Reading drains parec's pipe, so the bytes are kept in m_pcm and each call returns the whole
    // recording so far.
    m_pcm += m_parec.readAllStandardOutput();
    return m_pcm;
}

QByteArray OutputTestSound::StopRecording(int silenceMs) {
    if (m_parec.state() == QProcess::NotRunning)
        return QByteArray();
    QByteArray pcm = Recorded();
    // Cleared so that the next recording starts empty.
    m_pcm.clear();
    QElapsedTimer t;
    t.start();
    while (silenceMs > 0 && t.elapsed() < 60000 && m_parec.state() != QProcess::NotRunning) {
        m_parec.waitForReadyRead(100);
        pcm += m_parec.readAllStandardOutput();
        // Sound, then silence long enough.
        const int quiet = TrailingSilenceMs(pcm);
        // The second test requires sound before the silence: pcm.size()/2/kWindow*10 is the
        // recording's length in whole windows. For example, 96000 bytes are 48000 samples, 100
        // windows and 1000 ms; an all-quiet recording has quiet equal to that and does not stop.
        if (quiet >= silenceMs && quiet < pcm.size() / 2 / kWindow * 10)
            break;
    }
    m_parec.terminate();
    m_parec.waitForFinished(5000);
    // Adds whatever parec wrote before it ended.
    return pcm + m_parec.readAllStandardOutput();
}

int OutputTestSound::SoundMs(const QByteArray& pcm, double threshold) {
    const int samples = pcm.size() / 2;
    int loud = 0;
    // Only whole windows count; a tail shorter than 480 samples adds nothing.
    for (int start = 0; start + kWindow <= samples; start += kWindow)
        if (Loud(pcm, start, threshold))
            ++loud;
    return loud * 10;
}

int OutputTestSound::TrailingSilenceMs(const QByteArray& pcm, double threshold) {
    int quiet = 0;
    // Counts windows backward from the one that ends at the last sample until a loud one is found;
    // with fewer than 480 samples, start begins below zero and the result is 0.
    for (int start = pcm.size() / 2 - kWindow; start >= 0 && !Loud(pcm, start, threshold); start -= kWindow)
        ++quiet;
    return quiet * 10;
}
