// The audio device as the audio render thread sees it: 16-bit signed
// little-endian PCM written in push mode. XAudioPlay::Get() is the one
// process-wide device (a CXAudioPlay on Qt Multimedia); CNullAudioPlay
// stands in when no device can be opened.
#pragma once

#include <QtGlobal>
#include <atomic>

class XAudioPlay {
public:
    virtual ~XAudioPlay();

    // Closes first, then opens the device for sampleRate, sampleSize and
    // channels; false when the device refuses the format or is absent.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual void Clear() = 0;
    // False for no data, a closed device or when not all bytes were taken.
    virtual bool Write(char* data, int datasize) = 0;
    // Bytes the device accepts now.
    virtual int GetFree() = 0;
    virtual void SetPause(bool isPause) = 0;
    // 0 to 100.
    virtual void SetVolume(int volume) = 0;
    // Drops what the device holds and starts it again.
    virtual void Reset() = 0;
    // Microseconds of sound written but not yet played (what the device
    // still buffers); 0 when closed.
    virtual qint64 GetDelayUs() = 0;

    // Bytes of one second of sound in the current format.
    int BytesPerSecond() const { return sampleRate * channels * (sampleSize / 8); }
    int BytesPerFrame() const { return channels * (sampleSize / 8); }

    // Never destroyed: a render thread the registry abandoned may still use
    // it while the process ends.
    static XAudioPlay* Get();

    // The format, set before Open; atomic, since an abandoned render thread
    // may still read it while the next session's thread sets it.
    std::atomic<int> sampleRate{44100};
    std::atomic<int> sampleSize{16};
    std::atomic<int> channels{2};

    // The device buffer asked for, in bytes.
    static constexpr int kBufferBytes = 32768;
};
