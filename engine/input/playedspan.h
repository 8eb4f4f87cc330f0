// The span of what a session plays: the picture and the chosen audio, not
// every stream its container holds (a subtitle track or a second audio track
// may run on well past them, and the container's length counts them all).
// Each played stream ends at its start plus its own duration: the stream's,
// or the "DURATION" tag a Matroska track carries (the demuxer gives its
// tracks none). The span runs from the earliest start of the played streams
// to the latest of their ends. When no played stream's duration is known,
// the container's length stands in; the span is never longer than it. A
// length past any real time (a header naming years), or of nothing, counts
// as unknown.
#pragma once

#include <QtGlobal>

struct AVFormatContext;

struct PlayedSpan {
    // Absolute, in AV_TIME_BASE units (microseconds).
    qint64 startUs = 0;
    // -1 when unknown.
    qint64 lengthUs = -1;
    // The length is only a guess from the bit rate.
    bool guessed = false;

    // The longest length taken as one: a thousand hours, beyond any real
    // video or song and far inside what a count of seconds holds.
    static constexpr qint64 kMaxLengthUs = 1000LL * 3600 * 1000000;

    // The span of streams `video` and `audio` of `fc` (-1: none).
    static PlayedSpan Of(const AVFormatContext* fc, int video, int audio);

    bool Known() const { return lengthUs >= 0; }
    // The absolute end (startUs + lengthUs, held at the end of qint64).
    qint64 EndUs() const;
    // Whole seconds, -1 when unknown.
    int Seconds() const { return Known() && lengthUs <= kMaxLengthUs ? static_cast<int>(lengthUs / 1000000) : -1; }
    // The span ending at `endUs` (absolute) instead: what the input turned
    // out to hold. Unchanged for an end before the start.
    PlayedSpan EndingAt(qint64 endUs) const;
};
