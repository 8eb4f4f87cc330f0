// Decode benchmark driver: plays FILE (or an http URL) through the engine's
// demux and decode threads as fast as they go (frames are taken and freed
// at once) and ends when the engine reports the end of the stream.
//   decode_bench FILE|URL THREADS
#include "benchsink.h"
#include "engineinit.h"
#include "log.h"
#include "media.h"
#include "mediastate.h"
#include "threadmanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <cstdio>

extern "C" {
#include <libavutil/log.h>
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: decode_bench FILE|URL THREADS\n");
        return 2;
    }
    av_log_set_level(AV_LOG_ERROR);
    LogManager::GetInstance()->SetLevel(4);
    EngineInit();
    BenchSink::Register();
    Media* media = Media::GetInstance();
    media->SetDecoderThreads(QByteArray(argv[2]).toInt());
    QElapsedTimer t;
    t.start();
    // The engine takes a local file by its absolute path.
    const QString input = QString::fromLocal8Bit(argv[1]);
    const int ret = media->Open(input.contains(QLatin1String("://")) ? input : QFileInfo(input).absoluteFilePath());
    if (ret != 0) {
        std::fprintf(stderr, "open failed: %d\n", ret);
        return 1;
    }
    while (media->GetState() != MEDIA_STATE_STOPPED)
        QThread::msleep(2);
    const qint64 elapsed = t.elapsed();
    media->Close();
    std::fprintf(stderr, "decoded in %lld ms\n", static_cast<long long>(elapsed));
    return 0;
}
