/*
 * Makes the output tests' media files on demand with the ffmpeg command. Path looks for the named
 * file in the test media folder. When it is missing, Path takes a lock file beside it, checks
 * again, has Make build the file under a part- name and renames it into place. Make maps each
 * known name to an ffmpeg argument list made from a lavfi source (Lavfi) and, for H.264 video, the
 * x264 settings (X264). The channel-change stream is instead joined from three separately encoded
 * MPEG-TS segments.
 */
#include "outputtestmedia.h"

#include "enginetestmedia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStringList>
#include <QVector>

namespace {
using Args = QStringList;

Args Lavfi(const QString& graph) {
    return {"-f", "lavfi", "-i", graph};
}

// -g sets the keyframe interval in frames; each caller passes the frame rate, so every x264 clip
// has a keyframe each second.
Args X264(int gop) {
    return {"-c:v", "libx264", "-preset", "ultrafast", "-g", QString::number(gop), "-pix_fmt", "yuv420p"};
}

bool Ffmpeg(const Args& args, const QString& out) {
    QProcess p;
    // Quiet, with no stdin and overwriting an earlier output; the output path goes last, where
    // ffmpeg takes it as the output file.
    p.start(QStringLiteral("ffmpeg"), Args{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + args + Args{out});
    // Waits two minutes at most; a timeout, a crash or a non-zero exit is a failure, logged with
    // ffmpeg's error text.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("ffmpeg failed for %s: %s", qPrintable(out), p.readAllStandardError().constData());
        return false;
    }
    // An empty output file also counts as a failure.
    return QFileInfo(out).size() > 0;
}

// One MPEG-TS of AAC segments whose channel count changes, timestamps
// running on across the segments.
bool MakeChannelChanges(const QString& out) {
    const int channels[] = {2, 6, 1};
    QByteArray all;
    for (int i = 0; i < 3; ++i) {
        const QString seg = out + QStringLiteral(".seg%1.ts").arg(i);
        // Segment i gets an offset of 2*i seconds, so each 2 s segment's timestamps start where
        // the one before ended: 0, 2 and 4 s.
        if (!Ffmpeg(Lavfi("sine=f=440:r=48000:d=2") + Args{"-ac", QString::number(channels[i]), "-c:a", "aac", "-b:a",
                        "96k", "-output_ts_offset", QString::number(i * 2), "-f", "mpegts"},
                    seg))
            return false;
        QFile f(seg);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        // MPEG-TS is a sequence of fixed-size packets, so the segments' bytes appended one after
        // another read as one stream; each segment file is removed once read.
        all += f.readAll();
        f.close();
        QFile::remove(seg);
    }
    QFile f(out);
    return f.open(QIODevice::WriteOnly) && f.write(all) == all.size();
}

bool Make(const QString& name, const QString& out) {
    if (name == QLatin1String("ts_channels.ts"))
        return MakeChannelChanges(out);
    // A name not matched below returns false, and nothing is run.
    Args a;
    if (name == QLatin1String("flac_bigframes.mka"))
        a = Lavfi("sine=f=440:r=96000:d=4") + Args{"-ac", "2", "-c:a", "flac", "-frame_size", "65535"};
    else if (name == QLatin1String("tone_8s.m4a"))
        a = Lavfi("sine=f=440:r=48000:d=8") + Args{"-ac", "2", "-c:a", "aac", "-b:a", "96k"};
    else if (name == QLatin1String("video_60fps.mp4"))
        a = Lavfi("testsrc2=s=320x180:r=60:d=3") + X264(60);
    else if (name == QLatin1String("video_25fps.mp4"))
        a = Lavfi("testsrc2=s=320x180:r=25:d=12") + X264(25);
    else if (name == QLatin1String("video_25fps.ts"))
        a = Lavfi("testsrc2=s=320x180:r=25:d=6") + X264(25) + Args{"-f", "mpegts"};
    else if (name == QLatin1String("bars_hd.mp4"))
        a = Lavfi("smptehdbars=s=1280x720:r=25:d=1") + X264(25) +
            Args{"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"};
    else if (name == QLatin1String("hdr10_bars.mp4"))
        a = Lavfi("smptehdbars=s=640x360:r=25:d=1") +
            Args{"-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt", "yuv420p10le", "-x265-params",
                 "log-level=error:colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc", "-color_primaries",
                 "bt2020", "-color_trc", "smpte2084", "-colorspace", "bt2020nc", "-tag:v", "hvc1"};
    else
        return false;
    return Ffmpeg(a, out);
}
}   // namespace

QString OutputTestMedia::Path(const QString& name) {
    const QString dir = TestMedia::Folder();
    const QString path = dir + QLatin1Char('/') + name;
    if (QFileInfo::exists(path))
        return path;
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    if (!lock.lock())
        return QString();
    // Checked again under the lock, since another process may have made the file while this one
    // waited for the lock.
    if (QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    // The file is built under a part- name and renamed only after Make succeeds, so the final path
    // never holds a half-written file; on failure the partial file is removed.
    const QString tmp = info.path() + QStringLiteral("/part-") + info.fileName();
    if (!Make(name, tmp) || !QFile::rename(tmp, path)) {
        qWarning("could not make %s", qPrintable(name));
        QFile::remove(tmp);
        return QString();
    }
    return path;
}
