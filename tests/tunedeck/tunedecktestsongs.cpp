/*
 * Makes test songs by running the ffmpeg command on generated sine sources, and reads recorded
 * sound back as a sequence of tones. MakeTone builds one ffmpeg argument list per kind, adds the
 * output path last and waits for the process. ToneRuns splits 16-bit mono PCM into 50 ms windows
 * and marks each as silence or as the strongest of the given frequencies, then drops short runs.
 * ToneOrder and ToneMs only summarise the runs that ToneRuns returns.
 */
#include "tunedecktestsongs.h"

#include <QProcess>
#include <QStringList>
#include <QtDebug>
#include <cmath>
#include <cstring>

namespace TunedeckTestSongs {

bool MakeTone(const QString& path, const QString& kind, int hz, double seconds) {
    const QString d = QString::number(seconds);
    const QString f = QString::number(hz);
    // -y lets ffmpeg overwrite a file already at the path, so a rerun rewrites the song, and only
    // errors are logged.
    QStringList args{"-hide_banner", "-loglevel", "error", "-y"};
    if (kind == QLatin1String("mp3")) {
        // Two inputs, the sine and a one-frame red picture, are mapped as the audio and as an
        // attached cover picture in the MP3.
        args << "-f" << "lavfi" << "-i" << "sine=f=" + f + ":d=" + d + ":sample_rate=44100"
             << "-f" << "lavfi" << "-i" << "color=c=red:s=64x64:d=1"
             << "-map" << "0:a" << "-map" << "1:v" << "-ac" << "2" << "-c:a" << "libmp3lame" << "-b:a" << "128k"
             << "-c:v" << "mjpeg" << "-frames:v" << "1" << "-disposition:v" << "attached_pic"
             << "-id3v2_version" << "3";
    } else if (kind == QLatin1String("flac")) {
        // The pan filter copies the single sine channel into all six channels of a 5.1 layout.
        args << "-f" << "lavfi" << "-i" << "sine=f=" + f + ":d=" + d + ":sample_rate=96000"
             << "-af" << "pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0" << "-c:a" << "flac";
    } else if (kind == QLatin1String("ogg")) {
        args << "-f" << "lavfi" << "-i" << "sine=f=" + f + ":d=" + d + ":sample_rate=22050"
             << "-ac" << "1" << "-c:a" << "libvorbis";
    } else if (kind == QLatin1String("offset")) {
        args << "-f" << "lavfi" << "-i" << "sine=f=" + f + ":d=" + d + ":sample_rate=44100"
             << "-c:a" << "aac" << "-output_ts_offset" << "10" << "-f" << "mpegts";
    } else if (kind == QLatin1String("short")) {
        // The picture goes on three times as long as the sound.
        args << "-f" << "lavfi" << "-i" << "sine=f=" + f + ":d=" + d + ":sample_rate=44100"
             << "-f" << "lavfi" << "-i" << "color=c=blue:s=64x64:r=5:d=" + QString::number(seconds * 3)
             << "-c:a" << "flac" << "-c:v" << "mjpeg";
    } else {
        // An unknown kind fails before any process is started.
        return false;
    }
    // The container is the one ffmpeg picks from the path's extension, except for "offset", which
    // forces MPEG-TS.
    args << path;
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), args);
    // Any of these counts as failure: a process that fails to start, runs past two minutes,
    // crashes or exits non-zero. ffmpeg's stderr is logged to explain it.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("ffmpeg %s: %s", qPrintable(kind), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

namespace {
constexpr int kRate = 48000;
constexpr int kWindow = kRate / 20;   // 50 ms
constexpr double kLoud = 300;         // RMS of 16-bit samples

// Goertzel algorithm: the power at frequency `hz` across `n` samples at kRate. It is only compared
// against the other candidates' powers, so its scale does not matter.
double Goertzel(const int16_t* s, int n, int hz) {
    const double coeff = 2 * std::cos(2 * M_PI * hz / kRate);
    double q1 = 0, q2 = 0;
    for (int i = 0; i < n; ++i) {
        const double q0 = coeff * q1 - q2 + s[i];
        q2 = q1;
        q1 = q0;
    }
    return q1 * q1 + q2 * q2 - coeff * q1 * q2;
}
}   // namespace

QVector<ToneRun> ToneRuns(const QByteArray& pcm, const QVector<int>& freqs, int minRunMs) {
    // An odd trailing byte is dropped, and the bytes are copied into an int16_t vector and read in
    // host byte order.
    const int samples = pcm.size() / 2;
    std::vector<int16_t> s(static_cast<size_t>(samples));
    if (samples > 0)
        std::memcpy(s.data(), pcm.constData(), static_cast<size_t>(samples) * 2);
    QVector<ToneRun> raw;
    // Only whole windows count, so a trailing part shorter than 2400 samples (50 ms at 48 kHz) is
    // ignored.
    for (int start = 0; start + kWindow <= samples; start += kWindow) {
        double sum = 0;
        for (int i = 0; i < kWindow; ++i)
            sum += static_cast<double>(s[start + i]) * s[start + i];
        int hz = 0;
        // A window whose RMS is at or below kLoud stays 0 (silence) and is not tested for any
        // frequency.
        if (std::sqrt(sum / kWindow) > kLoud) {
            double best = -1;
            for (int f : freqs) {
                const double p = Goertzel(s.data() + start, kWindow, f);
                // The comparison is strict, so on equal power the earlier frequency in `freqs`
                // wins.
                if (p > best) {
                    best = p;
                    hz = f;
                }
            }
        }
        if (!raw.isEmpty() && raw.last().hz == hz)
            raw.last().ms += 50;
        else
            raw.append({hz, 50});
    }
    QVector<ToneRun> runs;
    // Short runs are dropped before joining, so runs on either side of a dropped run merge. With
    // minRunMs 300, the runs 880:400, 0:100, 880:500 become one run 880:900. Silence runs are
    // dropped or kept by the same rule.
    for (const ToneRun& r : raw) {
        if (r.ms < minRunMs)
            continue;
        if (!runs.isEmpty() && runs.last().hz == r.hz)
            runs.last().ms += r.ms;
        else
            runs.append(r);
    }
    return runs;
}

QVector<int> ToneOrder(const QVector<ToneRun>& runs) {
    QVector<int> order;
    for (const ToneRun& r : runs) {
        // Silence is skipped, so equal tones on both sides of a silence appear only once.
        if (r.hz != 0 && (order.isEmpty() || order.last() != r.hz))
            order.append(r.hz);
    }
    return order;
}

int ToneMs(const QVector<ToneRun>& runs, int hz) {
    int ms = 0;
    for (const ToneRun& r : runs) {
        if (r.hz == hz)
            ms += r.ms;
    }
    return ms;
}

}   // namespace TunedeckTestSongs
