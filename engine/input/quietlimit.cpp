/*
 * A process-wide bound, read atomically, that each transfer's options receive as FFmpeg's
 * rw_timeout, converted from milliseconds to microseconds.
 */
#include "quietlimit.h"

#include <atomic>

extern "C" {
#include <libavutil/dict.h>
}

namespace {
std::atomic<int> s_ms{QuietLimit::kDefaultMs};
}   // namespace

void QuietLimit::AddTo(AVDictionary** options) {
    av_dict_set_int(options, "rw_timeout", static_cast<int64_t>(Ms()) * 1000, 0);
}

void QuietLimit::Set(int ms) {
    s_ms = ms > 0 ? ms : kDefaultMs;
}

int QuietLimit::Ms() {
    return s_ms.load();
}
