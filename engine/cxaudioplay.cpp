/*
 * Drives a Qt QAudioOutput in push mode. Open builds a little-endian signed PCM format from the
 * base class's rate, sample size and channels, picks the device named by SetDeviceName (or the
 * default), and keeps the QIODevice that start() returns; Write pushes bytes into it. Each member
 * call takes m_mutex and checks output or io first, so calls after Close or a failed Open do
 * nothing or return 0 or false. The device name lives in a separate mutex-guarded static and is
 * read again at each Open.
 */
#include "cxaudioplay.h"

#include "log.h"
#include "sync.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioOutput>

namespace {
QMutex s_nameMutex;
QString s_deviceName;

// An empty name skips the search; an unknown name is logged and falls back to the default device,
// which can itself be null and is then refused by Open.
QAudioDeviceInfo FindDevice(const QString& name) {
    if (!name.isEmpty()) {
        for (const QAudioDeviceInfo& info : QAudioDeviceInfo::availableDevices(QAudio::AudioOutput)) {
            if (info.deviceName() == name)
                return info;
        }
        LogManager::GetInstance()->Msg(3, "[audio]device %s not found, using the default", name.toUtf8().constData());
    }
    return QAudioDeviceInfo::defaultOutputDevice();
}
}   // namespace

void CXAudioPlay::SetDeviceName(const QString& name) {
    Sync lock(&s_nameMutex);
    s_deviceName = name;
}

QString CXAudioPlay::DeviceName() {
    Sync lock(&s_nameMutex);
    return s_deviceName;
}

CXAudioPlay::~CXAudioPlay() {
    Close();
}

bool CXAudioPlay::Open() {
    Sync lock(&m_mutex);
    // Drops any earlier output so that Open can be called again; CloseLocked is used because the
    // lock is already held.
    CloseLocked();
    QAudioFormat fmt;
    fmt.setSampleRate(sampleRate);
    fmt.setSampleSize(sampleSize);
    fmt.setChannelCount(channels);
    fmt.setCodec(QStringLiteral("audio/pcm"));
    fmt.setByteOrder(QAudioFormat::LittleEndian);
    fmt.setSampleType(QAudioFormat::SignedInt);
    const QAudioDeviceInfo device = FindDevice(DeviceName());
    if (device.isNull() || !device.isFormatSupported(fmt))
        return false;
    output = new QAudioOutput(device, fmt);
    // Set before start: bytesFree and GetDelayUs are measured against this size.
    output->setBufferSize(kBufferBytes);
    io = output->start();
    if (!io) {
        CloseLocked();
        return false;
    }
    return true;
}

void CXAudioPlay::Close() {
    Sync lock(&m_mutex);
    CloseLocked();
}

void CXAudioPlay::CloseLocked() {
    if (io) {
        io->close();
        io = nullptr;
    }
    if (output) {
        output->stop();
        delete output;
        output = nullptr;
    }
}

void CXAudioPlay::Clear() {
    Sync lock(&m_mutex);
    if (io)
        io->reset();
}

bool CXAudioPlay::Write(char* data, int datasize) {
    if (!data || datasize < 1)
        return false;
    Sync lock(&m_mutex);
    if (!output || !io)
        return false;
    // A partial write counts as failure, so callers check GetFree for room first.
    return io->write(data, datasize) == datasize;
}

int CXAudioPlay::GetFree() {
    Sync lock(&m_mutex);
    // A closed device reports no room, so a writer waiting for room sees it as full.
    return output ? output->bytesFree() : 0;
}

void CXAudioPlay::SetPause(bool isPause) {
    Sync lock(&m_mutex);
    if (!output)
        return;
    if (isPause)
        output->suspend();
    else
        output->resume();
}

void CXAudioPlay::SetVolume(int volume) {
    Sync lock(&m_mutex);
    // Clamped, then mapped to a fraction: 150 gives 1.0, 40 gives 0.4.
    if (output)
        output->setVolume(qBound(0, volume, 100) / 100.0);
}

void CXAudioPlay::Reset() {
    Sync lock(&m_mutex);
    if (!output)
        return;
    // Drops what the output holds and restarts push mode; io takes the new start() result, and if
    // that is null, Write fails until the next Open.
    output->reset();
    output->setBufferSize(kBufferBytes);
    io = output->start();
    LogManager::GetInstance()->Msg(3, "!!! reset audio");
}

qint64 CXAudioPlay::GetDelayUs() {
    Sync lock(&m_mutex);
    if (!output || !io)
        return 0;
    // What the output holds of its buffer; the server's own latency is not
    // visible through Qt and is small beside it.
    const qint64 held = qMax(0, output->bufferSize() - output->bytesFree());
    // Held bytes become microseconds: 17640 bytes at 176400 bytes per second give 100000 µs.
    const int bps = BytesPerSecond();
    return bps > 0 ? held * 1000000 / bps : 0;
}
