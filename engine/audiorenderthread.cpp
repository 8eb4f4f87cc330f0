// CAudioRenderThread: the loop, writing to the device and the clock.
#include "audiorenderthread.h"

#include "datacenter.h"
#include "engineglobals.h"
#include "log.h"
#include "media.h"
#include "mediastate.h"
#include "outaudioframequeue.h"
#include "sharedoptions.h"
#include "xaudioplay.h"

#include <QElapsedTimer>
#include <atomic>

extern "C" {
#include <libavutil/frame.h>
}

namespace {
constexpr int kPollMs = 2;            // shortest wait for room in the device
constexpr int kStallMs = 3000;        // a device that takes nothing this long is reset
constexpr qint64 kTailBelowUs = 60000;   // play the speed changer's tail below this device delay
constexpr qint64 kDrainedBelowUs = 20000;   // the device counts as played out below this delay

// SetOptions writes these, and each Options() call reads a copy.
CSharedOptions<AudioRenderOptions> s_options;
// Seek serial of the session whose sound is on its way; -1 once it has
// been played out.
std::atomic<int> s_pendingSerial{-1};

}   // namespace

void CAudioRenderThread::SetOptions(const AudioRenderOptions& options) {
    s_options.Set(options);
}

AudioRenderOptions CAudioRenderThread::Options() {
    return s_options.Get();
}

// A negative serial is never pending.
bool CAudioRenderThread::SoundPending(int serial) {
    return serial >= 0 && s_pendingSerial.load() == serial;
}

CAudioRenderThread::CAudioRenderThread() : m_audioPlay(XAudioPlay::Get()) {}

CAudioRenderThread::~CAudioRenderThread() {
    Close();
    DestroyTempo();
}

// When the device will not open, a null device with its own clock takes its place, so playback and
// the clock go on.
void CAudioRenderThread::OpenDevice() {
    m_audioPlay->sampleRate = m_outRate;
    m_audioPlay->channels = m_outChannels;
    m_audioPlay->sampleSize = 16;
    m_device = m_audioPlay;
    if (m_audioPlay->Open())
        return;
    LogManager::GetInstance()->Msg(3, "[warning]audio device don't support! playing against a clock of its own");
    m_nullPlay.sampleRate = m_outRate;
    m_nullPlay.channels = m_outChannels;
    m_nullPlay.Open();
    m_device = &m_nullPlay;
}

void CAudioRenderThread::run() {
    CBaseThread::run();
    if (!Enter())
        return;   // the process is ending: the device is not opened again
    // Options are read once for the loop's settings; Render and WriteBlock read them again at each
    // use.
    const AudioRenderOptions options = Options();
    PrepareOutput(g_outSampleRates, g_outChannels);
    OpenDevice();
    Loop(OutAudioFrameQueue::GetInstance(), options.blockScreenSaver, options.pausedSleepMs);
    Close();
    Leave();
}

void CAudioRenderThread::Render(AVFrame* frame, qint64 pts, int serial) {
    Media* media = Media::GetInstance();
    const AudioRenderOptions options = Options();
    // A frame for which Stale holds is dropped before any state changes.
    if (Stale(serial)) {
        LogManager::GetInstance()->Msg(0, "[audio]seek pending, frame dropped");
        return;
    }
    if (serial != m_serial) {   // a new session or an executed seek
        m_serial = serial;
        // The old session's held sound, clock model and end time must not carry over into the new
        // one.
        DropHeld();
        m_clock.Reset();
        m_srcEndMs = -1;
    }
    // The frame's source start in milliseconds. It comes from the pts, made relative to the first
    // audio position when relativeTime is set and clamped at 0. Without a pts, it follows right
    // after the previous frame.
    double a = m_srcEndMs >= 0 ? m_srcEndMs : 0;
    if (pts != INT64_MIN) {
        a = static_cast<double>(pts - (options.relativeTime ? media->GetAudioFirstPos() : 0));
        if (a < 0)
            a = 0;
    }
    // With dropBehindClock, a frame starting before the current audio position is skipped, for
    // example a start of 4000 with the clock at 4200.
    if (options.dropBehindClock && media->GetAudioCurPos() >= 0 && a < media->GetAudioCurPos()) {
        LogManager::GetInstance()->Msg(1, "audio: pop frame far from current position!");
        return;
    }
    // Marked before writing, so SoundPending holds while this block goes out.
    s_pendingSerial.store(serial);
    const double durationMs = frame->sample_rate > 0 ? frame->nb_samples * 1000.0 / frame->sample_rate : 0;
    int size = Resample(frame, m_block);
    if (size < 0) {
        // No resampler for this frame: its time passes in silence.
        size = static_cast<int>(durationMs * m_outRate / 1000.0) * m_outChannels * 2;
        if (m_block.size() < static_cast<size_t>(size))
            m_block.resize(static_cast<size_t>(size));
        std::fill(m_block.begin(), m_block.begin() + size, 0);
    }
    DataCenter* dc = DataCenter::getInstance();
    const int volume = dc->GetVolume();
    // A non-positive speed counts as 1.
    m_speed = dc->GetSpeed() > 0 ? dc->GetSpeed() : 1.0;
    const char* data = m_block.data();
    // At normal speed, once the speed changer holds nothing, sound passes
    // it by untouched; a change of speed feeds it again.
    if (!PassesSpeed(m_speed)) {
        const int out = AdjustSpeed(m_block.data(), size, static_cast<float>(m_speed));
        // A failed speed change (-1) leaves the block as it was.
        if (out >= 0) {
            data = TempoOutput();
            size = out;
        }
    }
    if (volume != 100)
        AdjustVolume(const_cast<char*>(data), size, 1, volume / 100.0);
    // Set before writing, so the clock published during WriteBlock's waits measures against this
    // block's end.
    m_srcEndMs = a + durationMs;
    WriteBlock(data, size);
    PublishClock();
}

void CAudioRenderThread::NoFrame(int state) {
    Media* media = Media::GetInstance();
    // While progress follows audio, if video runs 3 s or more ahead, progress is handed to video;
    // PublishClock hands it back later.
    if (media->GetProgressBy() == 0 && media->GetVideoCurPos() - media->GetAudioCurPos() > 2999)
        media->SetProgressBy(1);
    if (state != MEDIA_STATE_SEEKING && media->GetSeek() < 0)
        WriteTempoTail();
    // When stopped, Release is called and the thread waits up to 200 ms for frames.
    if (state == MEDIA_STATE_STOPPED) {
        Release();
        OutAudioFrameQueue::GetInstance()->WaitNotEmpty(200, &m_quit);
        return;
    }
    // The device still plays what it holds: keep the clock moving.
    if (state == MEDIA_STATE_PLAYING && media->GetSeek() < 0 && m_serial == media->GetSerial()) {
        PublishClock();
        // The session counts as played out once sonic and WriteBlock hold nothing and the device
        // holds under 20 ms, or there is no device.
        const bool heldBack = (m_tempoStream && m_tempoHeldMs > 0) || m_pendingBytes > 0;
        if (!heldBack && (!m_device || m_device->GetDelayUs() < kDrainedBelowUs))
            s_pendingSerial.store(-1);
    }
    OutAudioFrameQueue::GetInstance()->WaitNotEmpty(10, &m_quit);
}

void CAudioRenderThread::WriteTempoTail() {
    // The tail is flushed only once the device holds 60 ms or less, so it follows closely after
    // the sound written before it.
    if (!m_tempoStream || m_tempoHeldMs <= 0 || !m_device || m_device->GetDelayUs() > kTailBelowUs)
        return;
    const int size = FlushSpeed();
    if (size <= 0)
        return;
    AdjustVolume(m_transBuffer.data(), size, 1, DataCenter::getInstance()->GetVolume() / 100.0);
    WriteBlock(m_transBuffer.data(), size);
}

bool CAudioRenderThread::WriteBlock(const char* data, int size) {
    const int frameBytes = m_device->BytesPerFrame();
    int done = 0;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    // m_pendingBytes tracks the unwritten rest so PublishClock counts it as still to play. A stale
    // serial, a stall or quitting abandons the rest of the block.
    while (done < size && !m_quit) {
        if (Stale(m_serial)) {
            m_pendingBytes = 0;
            return false;
        }
        m_pendingBytes = size - done;
        int n = qMin(m_device->GetFree(), size - done);
        // Only whole frames are written: 1001 free bytes with 4-byte frames allow 1000.
        n -= n % frameBytes;
        if (n > 0) {
            if (!m_device->Write(const_cast<char*>(data) + done, n))
                LogManager::GetInstance()->Msg(1, "[audio]device took less than offered");
            done += n;
            m_deviceStalled = false;
            sinceProgress.restart();
            continue;
        }
        // A paused device may take nothing for any length of time without counting as stalled.
        if (Media::GetInstance()->GetState() == MEDIA_STATE_PAUSED) {
            Nap(10);
            sinceProgress.restart();
            continue;
        }
        if (sinceProgress.elapsed() > kStallMs) {
            LogManager::GetInstance()->Msg(3, "[warning]audio device takes nothing, reset");
            // m_deviceStalled is still set only if nothing went in since the last reset, so a
            // second stall in a row switches to the null device. Either way, the rest of the block
            // is dropped.
            if (m_deviceStalled && m_device != &m_nullPlay) {
                // A reset did not help: go on against a clock of our own.
                m_device->Close();
                m_nullPlay.sampleRate = m_outRate;
                m_nullPlay.channels = m_outChannels;
                m_nullPlay.Open();
                m_device = &m_nullPlay;
            } else {
                m_device->Reset();
            }
            m_deviceStalled = true;
            m_pendingBytes = 0;
            return false;
        }
        PublishClock();
        // Room appears as the device plays: wait for half of what it holds.
        const int waitMs = static_cast<int>(m_device->GetDelayUs() / 2000);
        // For example, 80 ms held gives a 40 ms wait, kept between 2 ms and fullDeviceWaitMs,
        // which counts as at least 2 ms.
        Nap(qBound(kPollMs, waitMs, qMax(kPollMs, Options().fullDeviceWaitMs)));
    }
    m_pendingBytes = 0;
    return done >= size;
}

void CAudioRenderThread::PublishClock() {
    Media* media = Media::GetInstance();
    if (m_srcEndMs < 0 || !m_device)
        return;
    const double bytesPerMs = m_outRate * m_outChannels * 2 / 1000.0;
    const double deviceMs = m_device->GetDelayUs() / 1000.0 + m_pendingBytes / bytesPerMs;
    // The source end, minus what sonic holds, minus what the device and WriteBlock hold scaled by
    // the speed. For example, an end of 10000, nothing in sonic, 100 ms in the device and 4410
    // pending bytes at 44100 Hz stereo (25 ms), at speed 1, give 9875.
    const double measured = m_srcEndMs - m_tempoHeldMs - deviceMs * m_speed;
    const qint64 now = CAudioClock::WallMs();
    m_clock.Update(static_cast<qint64>(measured), m_speed, now);
    const qint64 clock = m_clock.Now(now);
    // Values below 1, including the -1 returned before the first measurement, are not published.
    if (clock < 1 || media->GetState() == MEDIA_STATE_SEEKING || Stale(m_serial))
        return;
    media->SetAudioCurPos(clock);
    if (media->GetProgressBy() == 0) {
        media->SetProgress(clock);
    } else {
        const qint64 diff = media->GetVideoCurPos() - clock;
        // Progress returns to audio once video is no more than 300 ms behind and no more than 3 s
        // ahead of the audio clock.
        if (diff >= -300 && diff <= 3000)
            media->SetProgressBy(0);
    }
}

void CAudioRenderThread::Close() {
    FreeResampler();
    if (m_device)
        m_device->Close();
    // The speed changer survives Close; the destructor destroys it.
    m_device = nullptr;
}
