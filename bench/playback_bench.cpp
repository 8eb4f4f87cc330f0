// Real-time playback benchmark driver: plays one file through the whole
// engine (demux, decode, audio and video render threads, Qt Multimedia,
// the OpenGL widget) and writes a timing log.
//   playback_bench FILE LOG [--seeks | --no-display]
// LOG gets "open WALLMS", "first WALLMS", one "shown WALLMS PTS LUMA" line
// per picture that reached the screen, "seek TARGETMS LATENCYMS" per seek
// in --seeks mode, and "end WALLMS". Plays to the end of the file, or in
// --seeks mode seeks to 20, 45, 10 and 55 s and stops after the last.
// --no-display plays without handing pictures to the window (the cost of
// demuxing, decoding and sound alone).
#include "engineglobals.h"
#include "engineinit.h"
#include "engineoutputinit.h"
#include "media.h"
#include "mediastate.h"
#include "playbackprobe.h"
#include "videorenderthread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

namespace {
struct SeekRun {
    QList<qint64> targets{20000, 45000, 10000, 55000};
    int next = 0;
    qint64 pendingTarget = -1;
    double requestedAt = 0;
    double lastDoneAt = 0;
};
}   // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: playback_bench FILE LOG [--seeks]\n");
        return 2;
    }
    // The engine takes a local file by its absolute path.
    const QString path = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    QFile logFile(QString::fromLocal8Bit(argv[2]));
    if (!logFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 2;
    }
    const bool seeks = argc > 3 && QByteArray(argv[3]) == "--seeks";
    if (argc > 3 && QByteArray(argv[3]) == "--no-display") {
        VideoRenderOptions options = CVideoRenderThread::Options();
        options.display = false;
        CVideoRenderThread::SetOptions(options);
    }
    QTextStream log(&logFile);
    log.setRealNumberNotation(QTextStream::FixedNotation);
    log.setRealNumberPrecision(3);

    EngineInit();
    EngineOutputInit();
    PlaybackProbe probe(1280, 720);
    app.processEvents();

    Media* media = Media::GetInstance();
    log << "open " << PlaybackProbe::NowMs() << "\n";
    if (media->Open(path) != 0) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    probe.Widget().Init(g_W, g_H);

    bool first = false;
    SeekRun run;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QVector<PlaybackProbe::Shown> shown = probe.TakeShown();
        for (const PlaybackProbe::Shown& s : shown) {
            if (!first) {
                log << "first " << s.wallMs << "\n";
                first = true;
            }
            log << "shown " << s.wallMs << " " << s.ptsMs << " " << s.meanLuma << "\n";
            if (run.pendingTarget >= 0 && s.ptsMs >= run.pendingTarget - 2500 && s.ptsMs <= run.pendingTarget + 500) {
                log << "seek " << run.pendingTarget << " " << (s.wallMs - run.requestedAt) << "\n";
                run.pendingTarget = -1;
                run.lastDoneAt = s.wallMs;
            }
        }
        const double now = PlaybackProbe::NowMs();
        if (seeks && first && run.pendingTarget < 0 && now - run.lastDoneAt > 2000) {
            if (run.next >= run.targets.size()) {
                app.quit();
                return;
            }
            run.pendingTarget = run.targets[run.next++];
            run.requestedAt = now;
            QString label;
            media->Seek(run.pendingTarget / 1000, label);
        }
        if (media->GetState() == MEDIA_STATE_STOPPED && (first || !CVideoRenderThread::Options().display))
            app.quit();
    });
    poll.start(5);
    app.exec();
    log << "end " << PlaybackProbe::NowMs() << "\n";
    media->Close();
    return 0;
}
