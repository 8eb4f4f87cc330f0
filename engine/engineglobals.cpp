/*
 * Defines the engine globals at their idle values and converts between stream ticks and
 * milliseconds through Clamp, so no out-of-range double ever reaches the integer cast.
 */
#include "engineglobals.h"

extern "C" {
#include <libavutil/avutil.h>
}

#include <cmath>

int g_vs = -1;
int g_as = -1;
double g_v_base = 0;
double g_a_base = 0;
int g_W = 0;
int g_H = 0;
int g_error = 0;
std::atomic<int> g_outSampleRates{44100};
std::atomic<int> g_outChannels{2};

namespace {
// The largest double below 2^63, so that the conversion stays defined.
constexpr double kLimit = 9.2233720368547748e18;

// A NaN becomes the unknown value; for example 1e19 ticks at 1 ms per tick clamp to INT64_MAX.
qint64 Clamp(double v) {
    if (std::isnan(v))
        return AV_NOPTS_VALUE;
    if (v >= kLimit)
        return INT64_MAX;
    if (v <= -kLimit)
        return INT64_MIN + 1;   // never the unknown value by accident
    return static_cast<qint64>(v);
}
}   // namespace

qint64 TicksToMs(qint64 ticks, double msPerTick) {
    if (ticks == AV_NOPTS_VALUE)
        return AV_NOPTS_VALUE;
    return Clamp(static_cast<double>(ticks) * msPerTick);
}

qint64 MsToTicks(qint64 ms, double msPerTick) {
    // Dividing by a zero factor would give infinity or NaN, so 0 is returned instead.
    if (msPerTick == 0)
        return 0;
    return Clamp(static_cast<double>(ms) / msPerTick);
}
