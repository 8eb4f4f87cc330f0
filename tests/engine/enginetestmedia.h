// Media files for the engine tests, made with the ffmpeg command on first
// use and kept in a folder shared by the test binaries of one build
// (KESTU_BUILD_DIR/engine-test-media, else a temporary folder).
#pragma once

#include <QString>

namespace TestMedia {
// The path of the named file, made when missing; empty (and a warning)
// when ffmpeg fails. Names: h264_aac.mp4 (also .mkv, .ts, .flv),
// odd_width.mp4, hevc10_pq.mp4, vp9_opus.webm, ts_late_audio.ts,
// audio_only.m4a, song_6s.m4a, audio_96k_6ch.mka, audio_ends_early.mp4, truncated.mp4,
// no_duration.mkv, long_h264.mp4, longer_sub.mp4 (.mkv), longer_audio.mp4
// (.mkv, .ts), late_audio.mkv and its copies with hostile track length tags
// huge_tags.mkv, negative_tags.mkv, garbage_tags.mkv, not_media.txt,
// empty.mp4, clip_30s.mp4, clips whose header names another length than
// they hold: long_claim.mkv (10 s named 60 s), huge_claim.mkv (2 s named
// 5 x 10^15 ms), negative_claim.mkv (2 s named -60 s), zero_claim.mp4
// (6 s named 0 s), clips shorter than a second: clip_600ms.mp4,
// song_600ms.m4a, one_frame.mp4 (a single picture), and years_jump.mkv
// (6 s whose timestamps jump 5 x 10^9 s ahead at its second 2).
QString Path(const QString& name);
QString Folder();
// The byte of the media file at `path` at which its packets of second
// `seconds` begin; -1 when it cannot be read.
qint64 ByteAt(const QString& path, int seconds);
// An HLS playlist `name`.m3u8 in `dir` of a test picture `seconds` long in
// segments of `segmentSeconds` (`name`000.ts...) encrypted with AES-128,
// its key (16 bytes of `keyByte`) named `keyUri` and written to `name`.key;
// false when ffmpeg fails.
bool MakeEncryptedPlaylist(const QString& dir, const QString& name, int seconds, int segmentSeconds,
                           const QByteArray& keyUri, char keyByte);
}   // namespace TestMedia
