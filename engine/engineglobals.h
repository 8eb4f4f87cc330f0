// Globals of the playback engine. Media::Open writes them before it starts
// the engine threads and the failure path resets them; the threads and the
// window only read them (the window once the open thread has finished).
// The audio output format is atomic: an audio render thread the registry
// abandoned may still run while the next session's open writes it.
#pragma once

#include <QtGlobal>
#include <atomic>

extern int g_vs;               // selected video stream, -1 none
extern int g_as;               // selected audio stream, -1 none
extern double g_v_base;        // milliseconds per video timestamp tick, 0 unknown
extern double g_a_base;        // milliseconds per audio timestamp tick, 0 unknown
extern int g_W;                // picture width, rounded up to a multiple of 8
extern int g_H;                // picture height
extern int g_error;            // 0, or -1 after a failed open
extern std::atomic<int> g_outSampleRates;   // audio output rate, 44100..48000
extern std::atomic<int> g_outChannels;      // audio output channels, 1 or 2

// A timestamp in stream ticks as milliseconds, truncated. AV_NOPTS_VALUE
// stays AV_NOPTS_VALUE; results beyond the 64-bit range are clamped.
qint64 TicksToMs(qint64 ticks, double msPerTick);
// Milliseconds back to ticks (truncated); 0 for an unknown factor.
qint64 MsToTicks(qint64 ms, double msPerTick);
