#include "playedspan.h"

#include <algorithm>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/parseutils.h>
}

namespace {
// The stream's own duration in microseconds, -1 when unknown.
qint64 StreamDurationUs(const AVStream* st) {
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        return av_rescale_q(st->duration, st->time_base, AV_TIME_BASE_Q);
    // Matroska keeps a track's duration as a tag, "HH:MM:SS.nnnnnnnnn".
    const AVDictionaryEntry* tag = av_dict_get(st->metadata, "DURATION", nullptr, 0);
    int64_t us = 0;
    if (tag && av_parse_time(&us, tag->value, 1) == 0 && us > 0)
        return us;
    return -1;
}

// a + b and a - b held at the ends of qint64: a length or a start read from
// a file (a track's tag, a stream's start) may be anything.
qint64 Add(qint64 a, qint64 b) {
    qint64 sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? (b > 0 ? INT64_MAX : INT64_MIN) : sum;
}

qint64 Sub(qint64 a, qint64 b) {
    qint64 diff = 0;
    return __builtin_sub_overflow(a, b, &diff) ? (b < 0 ? INT64_MAX : INT64_MIN) : diff;
}

// The stream's start in microseconds; the container's (or 0) when unknown.
qint64 StreamStartUs(const AVFormatContext* fc, const AVStream* st) {
    if (st->start_time != AV_NOPTS_VALUE)
        return av_rescale_q(st->start_time, st->time_base, AV_TIME_BASE_Q);
    return fc->start_time != AV_NOPTS_VALUE ? fc->start_time : 0;
}
}   // namespace

PlayedSpan PlayedSpan::Of(const AVFormatContext* fc, int video, int audio) {
    PlayedSpan span;
    const qint64 containerStart = fc->start_time != AV_NOPTS_VALUE ? fc->start_time : 0;
    const qint64 containerLength = fc->duration != AV_NOPTS_VALUE && fc->duration >= 0 ? fc->duration : -1;
    span.guessed = fc->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
    bool anyStream = false;
    qint64 start = INT64_MAX;
    qint64 end = INT64_MIN;
    for (int index : {video, audio}) {
        if (index < 0 || index >= static_cast<int>(fc->nb_streams))
            continue;
        const AVStream* st = fc->streams[index];
        const qint64 s = StreamStartUs(fc, st);
        start = std::min(start, s);
        anyStream = true;
        const qint64 d = StreamDurationUs(st);
        if (d >= 0)
            end = std::max(end, Add(s, d));
    }
    span.startUs = anyStream ? start : containerStart;
    // The container's end, where the played streams' own ends are unknown
    // or lie beyond it.
    if (containerLength >= 0)
        end = end == INT64_MIN ? Add(containerStart, containerLength) : std::min(end, Add(containerStart, containerLength));
    if (end != INT64_MIN)
        span.lengthUs = std::max<qint64>(Sub(end, span.startUs), 0);
    // A length of nothing (a header naming 0) is no length either: the
    // media it names has at least one picture or sound.
    if (span.lengthUs == 0 || span.lengthUs > kMaxLengthUs)
        span.lengthUs = -1;
    return span;
}

qint64 PlayedSpan::EndUs() const {
    return Add(startUs, lengthUs);
}

PlayedSpan PlayedSpan::EndingAt(qint64 endUs) const {
    PlayedSpan span = *this;
    if (endUs >= startUs) {
        span.lengthUs = std::min(Sub(endUs, startUs), kMaxLengthUs);
        span.guessed = false;
    }
    return span;
}
