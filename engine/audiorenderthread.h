// The audio render thread: takes decoded frames from the audio frame queue,
// converts them to interleaved signed 16-bit samples at the output rate and
// channel count (libswresample), changes their speed with the pitch kept
// (sonic), scales them by the user's volume and writes them to the audio
// device. It is the engine's master clock: the audio clock is the source
// time of the sound heard now, i.e. what was written less what the speed
// changer and the device still hold.
//
// Conversion state follows the stream: a change of the input format
// rebuilds the resampler (its held samples are played first); samples
// handed to the speed changer come out exactly once and its tail is played
// when the queue runs dry; a block is written to the device in parts as
// room appears. Without a usable device the thread plays into a
// CNullAudioPlay, which takes sound at real time.
#pragma once

#include "audioclock.h"
#include "renderthread.h"
#include "nullaudioplay.h"

#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
}

struct AVFrame;
struct SwrContext;
struct sonicStreamStruct;
class XAudioPlay;

// Variants of the thread for the two players; set before a session opens.
struct AudioRenderOptions {
    bool blockScreenSaver = true;   // keep the screen saver off while playing
    bool relativeTime = true;       // times relative to the session's origin
    bool dropBehindClock = false;   // drop frames that lie behind the clock
    int pausedSleepMs = 100;
    // Longest wait for room while the device is full. Each wait lasts half
    // of what the device still holds, up to this; readers of the audio
    // clock between measurements (the video pacer) want it short.
    int fullDeviceWaitMs = 2;
};

class CAudioRenderThread : public CRenderThread {
    Q_OBJECT

public:
    CAudioRenderThread();
    ~CAudioRenderThread() override;

    static void SetOptions(const AudioRenderOptions& options);
    static AudioRenderOptions Options();
    // Whether sound of the session with seek serial `serial` is still on
    // its way to the ear: frames were played and the speed changer, the
    // block being written or the device still hold some of it. False when
    // no sound of that session was played.
    static bool SoundPending(int serial);

    void run() override;

    // Conversion steps (audiorenderconvert.cpp), usable without running
    // the thread once PrepareOutput has set the output format.
    void PrepareOutput(int sampleRate, int channels);
    bool ResampleInit(AVFrame* frame);
    // Converts the frame into `d` (grown as needed): bytes, or -1 when no
    // resampler can be built for it.
    int Resample(AVFrame* indata, std::vector<char>& d);
    // Feeds `size` bytes to the speed changer: the bytes it gives back in
    // TempoOutput() (possibly 0), or -1 without a speed changer.
    int AdjustSpeed(char* buf, int size, float speed);
    // Whether sound at `speed` bypasses the speed changer: normal speed,
    // and the changer holds nothing that would have to come out first.
    bool PassesSpeed(double speed) const;
    // Plays out what the speed changer still holds: bytes in TempoOutput().
    int FlushSpeed();
    // Forgets what the speed changer and the resampler hold (after a seek).
    void DropHeld();
    int reciveSample(short* getBuf, int lenByte);
    static void AdjustVolume(char* buf, int size, int uRepeat, double vol);
    const char* TempoOutput() const { return m_transBuffer.data(); }
    // Milliseconds of input the speed changer holds back.
    double TempoHeldMs() const { return m_tempoHeldMs; }
    void Close();

private:
    void OpenDevice();
    void Render(AVFrame* frame, qint64 pts, int serial) override;
    void NoFrame(int state) override;
    // False when the block was abandoned (quit, seek, dead device).
    bool WriteBlock(const char* data, int size);
    void WriteTempoTail();
    // Takes a measurement of the clock and publishes it.
    void PublishClock();
    int ReadSpeed();
    bool CreateTempo();
    void DestroyTempo();
    void FreeResampler();

    SwrContext* m_swrContex = nullptr;
    XAudioPlay* m_audioPlay = nullptr;
    sonicStreamStruct* m_tempoStream = nullptr;
    int m_transBufferSize = 0;
    std::vector<char> m_transBuffer;

    // The device in use: m_audioPlay, or m_nullPlay when it cannot open.
    XAudioPlay* m_device = nullptr;
    CNullAudioPlay m_nullPlay;
    std::vector<char> m_block;
    int m_outRate = 44100;
    int m_outChannels = 2;

    // The format the resampler was built for.
    AVChannelLayout m_inLayout{};
    int m_inFormat = -1;
    int m_inRate = 0;

    int m_serial = -1;           // seek serial of the frames being played
    double m_srcEndMs = -1;      // source time at the end of what was converted
    double m_tempoHeldMs = 0;    // input the speed changer has not given out
    double m_speed = 1.0;
    int m_pendingBytes = 0;      // converted but not yet written
    bool m_deviceStalled = false;
    CAudioClock m_clock;
};
