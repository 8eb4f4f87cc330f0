// Songs for the music player's tests, made with the ffmpeg command at test
// time, and the reading of recorded sound by frequency.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

namespace TunedeckTestSongs {
// A steady tone into `path`: `kind` "mp3" (44.1 kHz stereo MP3 with a
// cover picture), "flac" (96 kHz, 6 channels), "ogg" (Vorbis, 22050 Hz
// mono), "offset" (MPEG-TS AAC whose timestamps start at 10 s), "short"
// (Matroska whose video lasts well beyond its sound). False on failure.
bool MakeTone(const QString& path, const QString& kind, int hz, double seconds);

// One run of a tone in a recording (48 kHz mono, 16-bit): the frequency of
// `freqs` heard, or 0 for silence, and its length in ms.
struct ToneRun {
    int hz = 0;
    int ms = 0;
};
// The runs of a recording in 50 ms windows: each loud window is given the
// frequency of `freqs` with the most power; runs shorter than `minRunMs`
// are dropped and neighbours of the same tone joined.
QVector<ToneRun> ToneRuns(const QByteArray& pcm, const QVector<int>& freqs, int minRunMs = 300);
// The tones of the runs in order, silence left out and repeats joined.
QVector<int> ToneOrder(const QVector<ToneRun>& runs);
// Milliseconds of tone `hz` in the runs.
int ToneMs(const QVector<ToneRun>& runs, int hz);
}   // namespace TunedeckTestSongs
