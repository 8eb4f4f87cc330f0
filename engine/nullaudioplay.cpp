/*
 * Acts as a sound device that plays nothing. Written bytes count as held and drain against a
 * monotonic clock at BytesPerSecond(). Write, GetFree, SetPause and GetDelayUs each drain first,
 * so every answer reflects the time since the previous call.
 */
#include "nullaudioplay.h"

bool CNullAudioPlay::Open() {
    m_open = true;
    m_paused = false;
    m_held = 0;
    m_carry = 0;
    m_clock.start();
    return true;
}

void CNullAudioPlay::Close() {
    m_open = false;
    m_held = 0;
}

void CNullAudioPlay::Clear() {
    m_held = 0;
}

void CNullAudioPlay::Drain() {
    const qint64 ns = m_clock.nsecsElapsed();
    // The clock restarts before the pause check, so time spent paused or empty is dropped rather
    // than drained later.
    m_clock.start();
    if (m_paused || m_held == 0) {
        m_carry = 0;
        return;
    }
    // The fraction is carried over: at 176400 bytes a second, 0.1 ms adds 17.64, so 17 bytes drain
    // and 0.64 waits for the next call.
    m_carry += static_cast<double>(ns) * BytesPerSecond() / 1e9;
    const qint64 bytes = static_cast<qint64>(m_carry);
    m_carry -= static_cast<double>(bytes);
    m_held = qMax<qint64>(0, m_held - bytes);
}

bool CNullAudioPlay::Write(char* data, int datasize) {
    if (!data || datasize < 1 || !m_open)
        return false;
    Drain();
    // A partial write keeps the part that fits but still returns false.
    const qint64 taken = qMin<qint64>(datasize, kBufferBytes - m_held);
    m_held += taken;
    return taken == datasize;
}

int CNullAudioPlay::GetFree() {
    if (!m_open)
        return 0;
    Drain();
    return static_cast<int>(kBufferBytes - m_held);
}

void CNullAudioPlay::SetPause(bool isPause) {
    Drain();
    m_paused = isPause;
}

void CNullAudioPlay::SetVolume(int) {}

void CNullAudioPlay::Reset() {
    m_held = 0;
    m_carry = 0;
    m_clock.start();
}

qint64 CNullAudioPlay::GetDelayUs() {
    if (!m_open)
        return 0;
    Drain();
    const int bps = BytesPerSecond();
    return bps > 0 ? m_held * 1000000 / bps : 0;
}
