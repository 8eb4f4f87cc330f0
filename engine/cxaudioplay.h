// The audio device on Qt Multimedia: a QAudioOutput in push mode. Used by
// the audio render thread only; the mutex covers a stopped thread that the
// registry abandoned while the next one opens the device.
#pragma once

#include "xaudioplay.h"

#include <QMutex>
#include <QString>

class QAudioOutput;
class QIODevice;

class CXAudioPlay : public XAudioPlay {
public:
    ~CXAudioPlay() override;

    // The output device by name (QAudioDeviceInfo::deviceName); empty, or a
    // name no device has, means the system's default. Read by Open.
    static void SetDeviceName(const QString& name);
    static QString DeviceName();

    bool Open() override;
    void Close() override;
    void Clear() override;
    bool Write(char* data, int datasize) override;
    int GetFree() override;
    void SetPause(bool isPause) override;
    void SetVolume(int volume) override;
    void Reset() override;
    qint64 GetDelayUs() override;

private:
    void CloseLocked();

    QAudioOutput* output = nullptr;
    QIODevice* io = nullptr;
    QMutex m_mutex;
};
