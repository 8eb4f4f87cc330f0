// A device that plays nothing but takes sound at real time: the audio
// render thread falls back to it when no audio device can be opened, so
// that playback still runs at its proper pace with a clock of its own.
// It holds up to kBufferBytes; what it holds drains at the format's byte
// rate while it is not paused.
#pragma once

#include "xaudioplay.h"

#include <QElapsedTimer>

class CNullAudioPlay : public XAudioPlay {
public:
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
    // Lets the held bytes drain up to now.
    void Drain();

    bool m_open = false;
    bool m_paused = false;
    qint64 m_held = 0;         // bytes not yet "played"
    double m_carry = 0;        // fraction of a byte drained
    QElapsedTimer m_clock;     // time of the last drain
};
