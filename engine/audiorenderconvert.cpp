// CAudioRenderThread: resampling, speed change and volume.
#include "audiorenderthread.h"

#include "log.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}
#include <sonic.h>

#include <cmath>
#include <cstring>

namespace {
// av_channel_layout_compare gives 0 only for equal layouts. A result of 1 for different layouts
// and a negative error both count as different.
bool SameLayout(const AVChannelLayout& a, const AVChannelLayout& b) {
    return av_channel_layout_compare(&a, &b) == 0;
}
}   // namespace

void CAudioRenderThread::PrepareOutput(int sampleRate, int channels) {
    // Non-positive values fall back to 44100 Hz and 2 channels.
    m_outRate = sampleRate > 0 ? sampleRate : 44100;
    m_outChannels = channels > 0 ? channels : 2;
    // The conversion and speed buffers grow with the blocks they take.
    FreeResampler();
    DestroyTempo();
    // Without a sonic stream, AdjustSpeed returns -1 and blocks go out at their own speed.
    if (!CreateTempo())
        LogManager::GetInstance()->Msg(3, "[warning]create sonic stream failed!");
}

bool CAudioRenderThread::CreateTempo() {
    m_tempoStream = sonicCreateStream(m_outRate, m_outChannels);
    if (!m_tempoStream)
        return false;
    // Pitch and rate stay neutral; AdjustSpeed sets the speed for each block.
    sonicSetSpeed(m_tempoStream, 1.0f);
    sonicSetPitch(m_tempoStream, 1.0f);
    sonicSetRate(m_tempoStream, 1.0f);
    m_tempoHeldMs = 0;
    return true;
}

void CAudioRenderThread::DestroyTempo() {
    if (m_tempoStream)
        sonicDestroyStream(m_tempoStream);
    m_tempoStream = nullptr;
    m_tempoHeldMs = 0;
}

void CAudioRenderThread::FreeResampler() {
    swr_free(&m_swrContex);
    av_channel_layout_uninit(&m_inLayout);
    // The values -1 and 0 mark that no resampler is built, so the next frame builds one.
    m_inFormat = -1;
    m_inRate = 0;
}

// Discards what the resampler and the speed changer still hold. A speed changer is rebuilt only if
// one existed.
void CAudioRenderThread::DropHeld() {
    FreeResampler();
    if (m_tempoStream) {
        DestroyTempo();
        CreateTempo();
    }
}

bool CAudioRenderThread::ResampleInit(AVFrame* frame) {
    AVChannelLayout in{};
    // An unspecified order or channel count falls back to the default layout for the count, or to
    // mono when the count is zero.
    if (frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC && frame->ch_layout.nb_channels > 0)
        av_channel_layout_copy(&in, &frame->ch_layout);
    else
        av_channel_layout_default(&in, frame->ch_layout.nb_channels > 0 ? frame->ch_layout.nb_channels : 1);
    // The resampler is kept while format, rate and full layout all match; the temporary copy is
    // then freed here.
    if (m_swrContex && m_inFormat == frame->format && m_inRate == frame->sample_rate && SameLayout(in, m_inLayout)) {
        av_channel_layout_uninit(&in);
        return true;
    }
    FreeResampler();
    AVChannelLayout out{};
    av_channel_layout_default(&out, m_outChannels);
    // Output is always interleaved signed 16-bit at the output rate, in the default layout for the
    // output channel count.
    int ret = swr_alloc_set_opts2(&m_swrContex, &out, AV_SAMPLE_FMT_S16, m_outRate, &in,
                                  static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&out);
    if (ret < 0 || !m_swrContex) {
        LogManager::GetInstance()->Msg(3, "[warning]swr_alloc_set_opts failed!");
        av_channel_layout_uninit(&in);
        FreeResampler();
        return false;
    }
    if (swr_init(m_swrContex) < 0) {
        LogManager::GetInstance()->Msg(3, "[warning]swr_init failed!");
        av_channel_layout_uninit(&in);
        FreeResampler();
        return false;
    }
    // From here on, m_inLayout owns the layout and FreeResampler frees it.
    m_inLayout = in;   // takes over the copy
    m_inFormat = frame->format;
    m_inRate = frame->sample_rate;
    LogManager::GetInstance()->Msg(1, "[audio]resampler %d Hz %d ch fmt %d -> %d Hz %d ch", m_inRate,
                                   m_inLayout.nb_channels, m_inFormat, m_outRate, m_outChannels);
    return true;
}

// Returns the bytes written to d, or -1 for a null, empty or rateless frame. d grows as needed and
// never shrinks.
int CAudioRenderThread::Resample(AVFrame* indata, std::vector<char>& d) {
    if (!indata || indata->nb_samples <= 0 || indata->sample_rate <= 0)
        return -1;
    const int frameBytes = m_outChannels * 2;
    int drained = 0;
    // A new input format: what the old resampler holds comes out first.
    const bool changed = m_swrContex && (m_inFormat != indata->format || m_inRate != indata->sample_rate ||
                                         m_inLayout.nb_channels != indata->ch_layout.nb_channels);
    if (changed) {
        // swr_get_delay counts input samples, and this converts them up to output samples. For
        // example, 441 held at 44100 Hz become 480 at 48000 Hz.
        const int64_t held = av_rescale_rnd(swr_get_delay(m_swrContex, m_inRate), m_outRate, m_inRate, AV_ROUND_UP);
        if (held > 0) {
            if (d.size() < static_cast<size_t>(held * frameBytes))
                d.resize(static_cast<size_t>(held * frameBytes));
            uint8_t* out = reinterpret_cast<uint8_t*>(d.data());
            const int got = swr_convert(m_swrContex, &out, static_cast<int>(held), nullptr, 0);
            drained = got > 0 ? got * frameBytes : 0;
        }
    }
    if (!ResampleInit(indata))
        return drained > 0 ? drained : -1;
    // An upper bound on the output. For example, 1024 samples at 48000 Hz with nothing held give
    // ceil(940.8) = 941 samples at 44100 Hz.
    const int64_t cap = av_rescale_rnd(swr_get_delay(m_swrContex, indata->sample_rate) + indata->nb_samples,
                                       m_outRate, indata->sample_rate, AV_ROUND_UP);
    const size_t need = static_cast<size_t>(drained) + static_cast<size_t>(cap) * frameBytes;
    if (d.size() < need)
        d.resize(need);
    uint8_t* out = reinterpret_cast<uint8_t*>(d.data() + drained);
    const int got = swr_convert(m_swrContex, &out, static_cast<int>(cap),
                                const_cast<const uint8_t**>(indata->extended_data), indata->nb_samples);
    if (got < 0)
        return drained > 0 ? drained : got;
    return drained + got * frameBytes;
}

// m_tempoHeldMs estimates the source milliseconds held inside sonic: input adds its length, and
// output subtracts its length times the speed. For stereo at 44100 Hz, 1024 samples in add about
// 23.2 ms, and 512 samples out at speed 2 take the same amount away.
int CAudioRenderThread::AdjustSpeed(char* buf, int size, float speed) {
    if (size <= 0 || !m_tempoStream)
        return -1;
    const int frameBytes = m_outChannels * 2;
    sonicSetSpeed(m_tempoStream, speed);
    const int samples = size / frameBytes;
    sonicWriteShortToStream(m_tempoStream, reinterpret_cast<short*>(buf), samples);
    m_tempoHeldMs += samples * 1000.0 / m_outRate;
    const int out = ReadSpeed();
    m_tempoHeldMs -= out / frameBytes * 1000.0 / m_outRate * speed;
    if (m_tempoHeldMs < 0 || std::fabs(speed - 1.0f) < 1e-5f)
        m_tempoHeldMs = 0;   // at speed 1 everything passes straight through
    return out;
}

bool CAudioRenderThread::PassesSpeed(double speed) const {
    // True only at speed 1 with an empty or absent speed changer, so Render can bypass sonic
    // without putting sound out of order.
    return std::fabs(speed - 1.0) < 1e-5 && (!m_tempoStream || (m_tempoHeldMs <= 0 &&
                                                                 sonicSamplesAvailable(m_tempoStream) == 0));
}

int CAudioRenderThread::FlushSpeed() {
    if (!m_tempoStream)
        return 0;
    // Flushing forces out everything sonic holds; ReadSpeed returns it in m_transBuffer.
    sonicFlushStream(m_tempoStream);
    m_tempoHeldMs = 0;
    return ReadSpeed();
}

int CAudioRenderThread::ReadSpeed() {
    const int frameBytes = m_outChannels * 2;
    const int ready = sonicSamplesAvailable(m_tempoStream) * frameBytes;
    if (ready <= 0)
        return 0;
    // The buffer only grows, to the bytes sonic has ready.
    if (m_transBuffer.size() < static_cast<size_t>(ready)) {
        m_transBuffer.resize(static_cast<size_t>(ready));
        m_transBufferSize = ready;
    }
    return reciveSample(reinterpret_cast<short*>(m_transBuffer.data()), ready);
}

int CAudioRenderThread::reciveSample(short* getBuf, int lenByte) {
    const int frameBytes = m_outChannels * 2;
    const int ready = sonicSamplesAvailable(m_tempoStream) * frameBytes;
    // Reads whole frames only, limited by both the caller's length and what sonic has.
    const int samples = qMin(lenByte, ready) / frameBytes;
    if (samples <= 0)
        return 0;
    const int got = sonicReadShortFromStream(m_tempoStream, getBuf, samples);
    return got * frameBytes;
}

void CAudioRenderThread::AdjustVolume(char* buf, int size, int uRepeat, double vol) {
    if (!buf || size <= 0)
        return;
    // Each 16-bit sample is scaled uRepeat times, truncated toward zero and clamped. For example,
    // 30000 at 1.5 gives 32767 and -101 at 0.5 gives -50. A trailing odd byte stays as it is.
    for (int i = 0; i + 1 < size; i += 2) {
        int16_t sample;
        std::memcpy(&sample, buf + i, 2);   // little-endian host
        int value = sample;
        for (int r = 0; r < uRepeat; ++r) {
            const double scaled = std::trunc(value * vol);
            value = static_cast<int>(qBound(-32768.0, scaled, 32767.0));
        }
        sample = static_cast<int16_t>(value);
        std::memcpy(buf + i, &sample, 2);
    }
}
