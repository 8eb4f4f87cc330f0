// Media for the audio and video output tests, made with the ffmpeg command
// on first use in the engine tests' media folder (TestMedia::Folder).
// Names: flac_bigframes.mka (96 kHz stereo, 65535-sample frames, 4 s),
// ts_channels.ts (AAC 2, then 6, then 1 channel, 2 s each),
// tone_8s.m4a (48 kHz stereo), video_60fps.mp4 (3 s, no audio),
// video_25fps.mp4 (12 s, no audio), video_25fps.ts (6 s, packets without
// durations), bars_hd.mp4 (SMPTE HD bars 1280x720, BT.709 declared),
// hdr10_bars.mp4 (the same bars as 10-bit HEVC, BT.2020 and PQ declared).
#pragma once

#include <QString>

namespace OutputTestMedia {
// The file's path, made when missing; empty (and a warning) on failure.
QString Path(const QString& name);
}   // namespace OutputTestMedia
