#include "enginetestmedia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QtGlobal>
#include <cstring>
#include <utility>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
// The subtitles of the longer_sub clips, written beside the output as
// kSubtitlesFile: a cue in the first second and the last one ending at 18 s.
const char* const kSubtitles = "1\n00:00:00,500 --> 00:00:01,500\nfirst\n\n2\n00:00:16,000 --> 00:00:18,000\nlast\n";
const QString kSubtitlesFile = QStringLiteral("%SUBTITLES%");

const char* const kX264[] = {"-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p"};

QStringList X264() {
    QStringList l;
    for (const char* a : kX264)
        l << QString::fromLatin1(a);
    return l;
}

QStringList Video(const QString& size, int seconds) {
    return {"-f", "lavfi", "-i", QStringLiteral("testsrc2=s=%1:r=25:d=%2").arg(size).arg(seconds)};
}

QStringList Tone(int rate, int seconds, const QString& extra = QString()) {
    return {"-f", "lavfi", "-i", QStringLiteral("sine=f=440:r=%1:d=%2%3").arg(rate).arg(seconds).arg(extra)};
}

// The ffmpeg arguments (after the global ones, before the output) of a name.
QMap<QString, QStringList> Recipes() {
    QMap<QString, QStringList> r;
    const QStringList aac = {"-c:a", "aac", "-b:a", "64k"};
    r["h264_aac.mp4"] = Video("320x180", 6) + Tone(44100, 6) + X264() + aac + QStringList{"-ac", "2", "-movflags", "+faststart"};
    r["long_h264.mp4"] =
        Video("320x180", 10) + Tone(44100, 10) + X264() + aac + QStringList{"-ac", "2", "-movflags", "+faststart"};
    r["odd_width.mp4"] = Video("314x176", 1) + X264();
    r["hevc10_pq.mp4"] = Video("256x144", 2) + QStringList{"-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt",
        "yuv420p10le", "-x265-params", "log-level=error:colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc",
        "-color_primaries", "bt2020", "-color_trc", "smpte2084", "-colorspace", "bt2020nc", "-tag:v", "hvc1"};
    r["vp9_opus.webm"] = Video("320x180", 3) + Tone(48000, 3) + QStringList{"-c:v", "libvpx-vp9", "-deadline",
        "realtime", "-cpu-used", "8", "-g", "25", "-c:a", "libopus", "-ac", "2"};
    r["ts_late_audio.ts"] = Video("320x180", 4) + QStringList{"-itsoffset", "1"} + Tone(48000, 3) + X264() + aac +
                            QStringList{"-f", "mpegts"};
    r["audio_only.m4a"] = Tone(22050, 3) + aac + QStringList{"-ac", "1"};
    // A 6-s song (as the music player plays it), big enough that its
    // second 3 lies well past what an open reads.
    r["song_6s.m4a"] = Tone(44100, 6) + QStringList{"-c:a", "aac", "-b:a", "256k", "-ac", "2", "-movflags", "+faststart"};
    r["audio_96k_6ch.mka"] = Tone(96000, 1) + QStringList{"-af", "pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0",
        "-c:a", "flac"};
    r["audio_ends_early.mp4"] = Video("320x180", 5) + Tone(44100, 3) + X264() + aac;
    r["no_duration.mkv"] = Video("320x180", 3) + Tone(44100, 3) + X264() + aac + QStringList{"-ac", "2"};   // written to a pipe
    // The clip of h264_aac.mp4 in other containers (flv: its streams carry
    // no length of their own, only the container does).
    for (const char* kind : {"mkv", "ts", "flv"})
        r[QStringLiteral("h264_aac.") + kind] = Video("320x180", 6) + Tone(44100, 6) + X264() + aac + QStringList{"-ac", "2"};
    // The same 6-s clip with a stream set aside that runs on to 18 s or
    // 12 s: a subtitle track (its last cue, kSubtitles) or a second audio
    // track.
    const QStringList three = {"-map", "0", "-map", "1", "-map", "2"};
    r["longer_sub.mp4"] = Video("320x180", 6) + Tone(44100, 6) + QStringList{"-i", kSubtitlesFile} + three + X264() +
                          aac + QStringList{"-c:s", "mov_text", "-movflags", "+faststart"};
    r["longer_sub.mkv"] = Video("320x180", 6) + Tone(44100, 6) + QStringList{"-i", kSubtitlesFile} + three + X264() +
                          aac + QStringList{"-c:s", "srt"};
    // Audio that starts 1 s after the picture (its track's DURATION tag, as
    // this muxer writes it, is the track's end, not its length).
    r["late_audio.mkv"] = Video("320x180", 4) + QStringList{"-itsoffset", "1"} + Tone(48000, 3) + X264() + aac;
    for (const char* kind : {"mp4", "mkv", "ts"})
        r[QStringLiteral("longer_audio.") + kind] = Video("320x180", 6) + Tone(44100, 6) + Tone(44100, 12) + three +
                                                     X264() + aac;
    r["clip_30s.mp4"] =
        Video("320x180", 30) + Tone(44100, 30) + X264() + aac + QStringList{"-ac", "2", "-movflags", "+faststart"};
    // The sources of the clips whose header names another length.
    r["clip_10s.mkv"] = Video("320x180", 10) + Tone(44100, 10) + X264() + aac + QStringList{"-ac", "2"};
    r["clip_2s.mkv"] = Video("320x180", 2) + Tone(44100, 2) + X264() + aac + QStringList{"-ac", "2"};
    // Shorter than a second: picture and sound, sound alone, one picture.
    r["clip_600ms.mp4"] = QStringList{"-f", "lavfi", "-i", "testsrc2=s=320x180:r=25:d=0.6", "-f", "lavfi", "-i",
                                      "sine=f=440:r=44100:d=0.6"} +
                          X264() + aac + QStringList{"-ac", "2", "-movflags", "+faststart"};
    r["song_600ms.m4a"] = QStringList{"-f", "lavfi", "-i", "sine=f=440:r=44100:d=0.6"} + aac;
    r["one_frame.mp4"] = Video("320x180", 1) + X264() + QStringList{"-frames:v", "1"};
    return r;
}

// late_audio.mkv with every track's DURATION tag ("HH:MM:SS.nnnnnnnnn")
// overwritten in place by `value` (of the same 18 characters).
QByteArray WithDurationTags(const QByteArray& mkv, const QByteArray& value) {
    QByteArray out = mkv;
    static const QRegularExpression tag(QStringLiteral("\\d\\d:\\d\\d:\\d\\d\\.\\d{9}"));
    QRegularExpressionMatchIterator it = tag.globalMatch(QString::fromLatin1(mkv.constData(), mkv.size()));
    int found = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out.replace(m.capturedStart(), value.size(), value);
        ++found;
    }
    return found > 0 && value.size() == 18 ? out : QByteArray();
}

// A Matroska file with the length in its segment's header (the Duration
// element, an 8-byte float of milliseconds) overwritten by `ms`.
QByteArray WithSegmentDuration(const QByteArray& mkv, double ms) {
    static const QByteArray kDuration("\x44\x89\x88", 3);
    const int at = mkv.indexOf(kDuration);
    if (at < 0 || at + kDuration.size() + 8 > mkv.size())
        return QByteArray();
    quint64 bits = 0;
    std::memcpy(&bits, &ms, sizeof bits);
    QByteArray out = mkv;
    for (int i = 0; i < 8; ++i)
        out[at + kDuration.size() + i] = static_cast<char>(bits >> (56 - 8 * i));
    return out;
}

// An MP4 file with the lengths of its header, its tracks and their media
// (the version-0 boxes "mvhd", "tkhd" and "mdhd") overwritten by 0.
QByteArray WithZeroLengths(const QByteArray& mp4) {
    QByteArray out = mp4;
    // Only inside the "moov" box (its size in the 4 bytes before its type).
    const int moov = out.indexOf("moov");
    if (moov < 4)
        return QByteArray();
    quint32 size = 0;
    for (int i = moov - 4; i < moov; ++i)
        size = size << 8 | static_cast<quint8>(out.at(i));
    const qint64 end = qMin<qint64>(out.size(), moov - 4 + qint64(size));
    int found = 0;
    // The duration's offset after the box's type in each box.
    for (const auto& box : {std::make_pair(QByteArray("mvhd"), 20), std::make_pair(QByteArray("mdhd"), 20),
                            std::make_pair(QByteArray("tkhd"), 24)}) {
        for (int at = out.indexOf(box.first, moov); at >= 0; at = out.indexOf(box.first, at + 4)) {
            if (at + box.second + 4 > end)
                break;
            if (out.at(at + 4) != 0)   // version 1: 8-byte times
                continue;
            out.replace(at + box.second, 4, QByteArray(4, '\0'));
            ++found;
        }
    }
    return found >= 3 ? out : QByteArray();
}

// What the header of a clip that names another length than it holds is
// made from: the source clip, the segment's length, the tracks' DURATION
// tags (empty: the tags renamed, so that the segment's length stands).
struct Claim {
    const char* source;
    double ms;
    QByteArray tags;
};
const QMap<QString, Claim>& Claims() {
    static const QMap<QString, Claim> claims = {
        // 10 s named 60 s, in the header and in the tracks' tags.
        {"long_claim.mkv", {"clip_10s.mkv", 60000.0, "00:01:00.000000000"}},
        // 2 s named 5 x 10^15 ms: past any time.
        {"huge_claim.mkv", {"clip_2s.mkv", 5e15, QByteArray()}},
        // 2 s named -60 s.
        {"negative_claim.mkv", {"clip_2s.mkv", -60000.0, "-00:01:00.00000000"}},
    };
    return claims;
}

bool Run(const QStringList& args, const QString& out, bool pipe) {
    QProcess p;
    QStringList all = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    all += args;
    if (pipe) {
        all << "-f" << "matroska" << "pipe:1";   // not seekable: no duration written
        p.setStandardOutputFile(out);
    } else {
        all << out;
    }
    p.start(QStringLiteral("ffmpeg"), all);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("ffmpeg failed for %s: %s", qPrintable(out), p.readAllStandardError().constData());
        return false;
    }
    return QFileInfo(out).size() > 0;
}

bool Make(const QString& name, const QString& path) {
    // Same extension, so that ffmpeg picks the format from the name.
    const QFileInfo info(path);
    const QString tmp = info.path() + QStringLiteral("/part-") + info.fileName();
    QFile::remove(tmp);
    bool ok = false;
    if (name == QLatin1String("not_media.txt") || name == QLatin1String("empty.mp4")) {
        QFile f(tmp);
        ok = f.open(QIODevice::WriteOnly);
        if (ok && name == QLatin1String("not_media.txt"))
            ok = f.write("This is a text file, not a film.\n") > 0;
    } else if (name == QLatin1String("truncated.mp4")) {
        QFile src(TestMedia::Path(QStringLiteral("h264_aac.mp4")));
        QFile f(tmp);
        ok = src.open(QIODevice::ReadOnly) && f.open(QIODevice::WriteOnly) &&
             f.write(src.read(src.size() * 6 / 10)) > 0;
    } else if (Claims().contains(name)) {
        const Claim claim = Claims().value(name);
        QFile src(TestMedia::Path(QString::fromLatin1(claim.source)));
        QByteArray made = src.open(QIODevice::ReadOnly) ? WithSegmentDuration(src.readAll(), claim.ms) : QByteArray();
        if (claim.tags.isEmpty())
            made.replace("DURATION", "DURATIOX");
        else
            made = WithDurationTags(made, claim.tags);
        QFile f(tmp);
        ok = !made.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(made) == made.size();
    } else if (name == QLatin1String("years_jump.mkv")) {
        // h264_aac.mkv whose timestamps from its second 2 on lie 5 x 10^9 s
        // (about 158 years) further: in whole seconds past what an int holds.
        ok = Run({"-i", TestMedia::Path(QStringLiteral("h264_aac.mkv")), "-c", "copy", "-bsf",
                  "setts=ts=TS+gte(TS*TB\\,2)*5e9/TB"},
                 tmp, false);
    } else if (name == QLatin1String("zero_claim.mp4")) {
        QFile src(TestMedia::Path(QStringLiteral("h264_aac.mp4")));
        const QByteArray made = src.open(QIODevice::ReadOnly) ? WithZeroLengths(src.readAll()) : QByteArray();
        QFile f(tmp);
        ok = !made.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(made) == made.size();
    } else if (name.endsWith(QLatin1String("_tags.mkv"))) {
        // Tags too long to add to a start, below zero, or no time at all.
        const QMap<QString, QByteArray> values = {{"huge_tags.mkv", "9223372036854.7750"},
                                                  {"negative_tags.mkv", "-00:00:04.00000000"},
                                                  {"garbage_tags.mkv", "zz:zz:zz.zzzzzzzzz"}};
        QFile src(TestMedia::Path(QStringLiteral("late_audio.mkv")));
        QFile f(tmp);
        const QByteArray made = src.open(QIODevice::ReadOnly) ? WithDurationTags(src.readAll(), values.value(name)) : QByteArray();
        ok = !made.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(made) == made.size();
    } else {
        const QMap<QString, QStringList> recipes = Recipes();
        if (!recipes.contains(name)) {
            qWarning("no recipe for %s", qPrintable(name));
            return false;
        }
        QStringList args = recipes.value(name);
        const QString subtitles = info.path() + QStringLiteral("/part-") + info.completeBaseName() + QStringLiteral(".srt");
        if (args.contains(kSubtitlesFile)) {
            QFile f(subtitles);
            if (!f.open(QIODevice::WriteOnly) || f.write(kSubtitles) < 0)
                return false;
            args.replaceInStrings(kSubtitlesFile, subtitles);
        }
        ok = Run(args, tmp, name == QLatin1String("no_duration.mkv"));
        QFile::remove(subtitles);
    }
    return ok && QFile::rename(tmp, path);
}
}   // namespace

QString TestMedia::Folder() {
    const QByteArray build = qgetenv("KESTU_BUILD_DIR");
    const QString dir = build.isEmpty() ? QDir::tempPath() + QStringLiteral("/engine-test-media")
                                        : QString::fromLocal8Bit(build) + QStringLiteral("/engine-test-media");
    QDir().mkpath(dir);
    return dir;
}

QString TestMedia::Path(const QString& name) {
    const QString dir = Folder();
    const QString path = dir + QLatin1Char('/') + name;
    if (QFileInfo::exists(path))
        return path;
    // Several test binaries may ask at once: one makes it, the others wait.
    QLockFile lock(dir + QLatin1Char('/') + name + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    if (!lock.lock())
        return QString();
    if (QFileInfo::exists(path) || Make(name, path))
        return path;
    return QString();
}

qint64 TestMedia::ByteAt(const QString& path, int seconds) {
    AVFormatContext* fc = nullptr;
    if (avformat_open_input(&fc, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return -1;
    qint64 pos = -1;
    AVPacket* packet = av_packet_alloc();
    while (packet && av_read_frame(fc, packet) >= 0) {
        const double at = static_cast<double>(packet->pts) * av_q2d(fc->streams[packet->stream_index]->time_base);
        const qint64 here = packet->pos;
        av_packet_unref(packet);
        if (at >= seconds && here >= 0) {
            pos = here;
            break;
        }
    }
    av_packet_free(&packet);
    avformat_close_input(&fc);
    return pos;
}

bool TestMedia::MakeEncryptedPlaylist(const QString& dir, const QString& name, int seconds, int segmentSeconds,
                                      const QByteArray& keyUri, char keyByte) {
    QFile key(QDir(dir).filePath(name + QStringLiteral(".key")));
    QFile info(QDir(dir).filePath(name + QStringLiteral(".keyinfo")));
    if (!key.open(QIODevice::WriteOnly) || key.write(QByteArray(16, keyByte)) != 16 ||
        !info.open(QIODevice::WriteOnly) || info.write(keyUri + '\n' + key.fileName().toUtf8() + '\n') <= 0)
        return false;
    key.close();
    info.close();
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(dir);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                  QStringLiteral("testsrc2=s=160x90:r=25:d=%1").arg(seconds), "-c:v", "libx264", "-preset",
                  "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-f", "hls", "-hls_time",
                  QString::number(segmentSeconds), "-hls_list_size", "0", "-hls_key_info_file", info.fileName(),
                  "-hls_segment_filename", name + QStringLiteral("%03d.ts"), name + QStringLiteral(".m3u8")});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}
