// The photo viewer's picture path, on an X server (bench/photo_bench.sh):
//  - floor: the bare decode of each picture with QImageReader;
//  - page turn to a prefetched picture: the photo window of the build in
//    this process, fed by this program as its host and by the stand-in
//    service: from the turn to the picture fitted on the screen (the screen
//    polled until it is red), and to the picture held at full resolution
//    (what zooming in shows), turning between a blue picture and the red
//    one under test (two larger than the view, one that fits it);
//  - host record to the picture on the screen: the real pixframe, the host
//    record sent by this program over the local socket, the stand-in
//    service's thumbnail host serving the picture, the screen polled until
//    the picture shows; with a list of 1000 entries, whose peak memory
//    (VmHWM) is read before the viewer ends.
// Only what both the code before and after a change offer is used, so that
// one driver measures both builds.
//   photo_bench BUILD_DIR SOURCE_DIR RUNS
#include "appid.h"
#include "imageview.h"
#include "nodebuild.h"
#include "photoviewerrun.h"
#include "photowindow.h"
#include "picturereader.h"
#include "requester.h"
#include "screenprobe.h"
#include "thumbcache.h"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonObject>
#include <QLocalSocket>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <functional>
#include <cstdio>

namespace {
using PhotoViewerRun::ListRecord;

double Median(QVector<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v.at(v.size() / 2);
}

double DecodeMs(const QString& path) {
    QElapsedTimer t;
    t.start();
    QImageReader reader(path);
    const QImage image = reader.read();
    return image.isNull() ? -1 : t.nsecsElapsed() / 1e6;
}


// Runs the event loop until `done` or `timeoutMs`, looking about every 2 ms
// (the viewer's decoding threads keep the processor); the ms it took, -1
// on time-out.
double Until(const QElapsedTimer& since, const std::function<bool()>& done, int timeoutMs = 30000) {
    while (since.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (done())
            return since.nsecsElapsed() / 1e6;
        QThread::msleep(2);
    }
    return -1;
}

// Page turns in the window of this build, from a blue picture to the red
// one of `hash` (`width` its width), both cached: the ms to the fitted
// picture on the screen and to the full resolution held, per run.
void TurnRuns(const QString& blue, const QString& hash, int width, int runs, QVector<double>& fitted,
              QVector<double>& full) {
    MainWindow window;
    window.show();
    QLocalSocket host;
    QElapsedTimer wait;
    wait.start();
    Until(wait, [&] {
        if (host.state() != QLocalSocket::ConnectedState)
            host.connectToServer(QLatin1String(AppId::kPixframe));
        return host.state() == QLocalSocket::ConnectedState;
    });
    host.write(ListRecord({blue, hash}, 5000000, 2, QStringLiteral("turns")));
    host.flush();
    CImageView* view = window.ImageView();
    wait.restart();
    // The blue one shown, the red one in the cache.
    if (Until(wait, [&] {
            return window.CurrentIndex() == 0 && !view->NaturalOnly() &&
                   QFileInfo(window.CacheFile(QStringLiteral("2"), 0)).size() > 0;
        }) < 0) {
        std::fprintf(stderr, "the pictures did not arrive\n");
        return;
    }
    for (int i = 0; i < runs; ++i) {
        QThread::msleep(300);
        QElapsedTimer turn;
        turn.start();
        window.OnTurnPage(true);
        fitted << Until(turn, [] { return CScreenProbe::RedInMiddleRow() >= 200; });
        full << Until(turn, [&] { return view->Source().width() >= qMin(width, 8192); });
        window.OnTurnPage(false);
        wait.restart();
        Until(wait, [&] { return !view->NaturalOnly() && CScreenProbe::RedInMiddleRow() < 10; });
    }
}

// One pixframe run: ms from the record to the picture on the screen (-1 on
// failure), and the viewer's peak memory in kB.
qint64 RunPixframe(const QString& build, const QProcessEnvironment& env, const QByteArray& record, qint64& peakKb) {
    PhotoViewerRun::ViewerRun viewer;
    if (!viewer.Start(build, env))
        return -1;
    QElapsedTimer since;
    since.start();
    viewer.Send(record);
    const qint64 ms = CScreenProbe::WaitRed(since, 30000);
    QThread::msleep(1000);   // the neighbours' prefetch
    peakKb = viewer.PeakKb();
    viewer.End();
    return ms;
}
}   // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: photo_bench BUILD_DIR SOURCE_DIR [RUNS]\n");
        return 2;
    }
    const QString build = QString::fromLocal8Bit(argv[1]);
    const QString source = QString::fromLocal8Bit(argv[2]);
    const int runs = argc > 3 ? qMax(1, atoi(argv[3])) : 7;
    QTemporaryDir dir;
    const struct {
        const char* name;
        int w, h;
        const char* format;
    } pictures[] = {{"24mp.jpg", 6000, 4000, "JPEG"}, {"12mp.png", 4000, 3000, "PNG"}, {"0.5mp.jpg", 800, 600, "JPEG"}};

    QJsonObject served;
    QStringList hashes;
    for (const auto& p : pictures) {
        const QString path = dir.filePath(QLatin1String(p.name));
        if (!PhotoViewerRun::Noise(p.w, p.h).save(path, p.format, 90))
            return 1;
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QString hash = QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
        served.insert(hash, QJsonObject{{"preview", p.name}, {"original", p.name}});
        hashes << hash;
    }

    // The blue picture turned from.
    const QString bluePath = dir.filePath(QStringLiteral("blue.jpg"));
    if (!PhotoViewerRun::Noise(1600, 1200, false).save(bluePath, "JPEG", 90))
        return 1;
    QFile blueFile(bluePath);
    blueFile.open(QIODevice::ReadOnly);
    const QString blueHash =
        QString::fromLatin1(QCryptographicHash::hash(blueFile.readAll(), QCryptographicHash::Sha1).toHex());
    served.insert(blueHash, QJsonObject{{"preview", "blue.jpg"}, {"original", "blue.jpg"}});

    PhotoViewerRun::Stage stage;
    if (!stage.Start(source, dir.path(), served))
        return 1;
    const QProcessEnvironment& env = stage.Environment();

    // Page turns in this process's window.
    qputenv("KESTU_SERVICE_CONFIG", stage.Config().toUtf8());
    NodeBuild::Use(NodeBuild::Photo());
    Requester::SetOptions(Requester::Options::Photo());
    CThumbCache::SetPictureCheck(&CPictureReader::IsPicture);
    Q_INIT_RESOURCE(kestu_images_photo);
    std::printf("%-10s %10s %18s %16s %18s\n", "picture", "decode ms", "turn: fitted ms", "fitted / decode",
                "turn: full res ms");
    for (int k = 0; k < 3; ++k) {   // the last fits the view
        const QString path = dir.filePath(QLatin1String(pictures[k].name));
        QVector<double> decode, fitted, full;
        for (int i = 0; i < runs; ++i)
            decode << DecodeMs(path);
        TurnRuns(blueHash, hashes.at(k), pictures[k].w, runs, fitted, full);
        std::printf("%-10s %10.1f %18.1f %16.2f %18.1f\n", pictures[k].name, Median(decode), Median(fitted),
                    Median(fitted) / Median(decode), Median(full));
    }

    std::printf("\n%-10s %8s %22s %14s\n", "picture", "entries", "record to screen ms", "peak MB");
    for (int k = 0; k < 2; ++k) {
        for (const int entries : {1, 1000}) {
            QVector<double> ms;
            qint64 peak = 0;
            for (int i = 0; i < runs; ++i) {
                qint64 kb = 0;
                ms << RunPixframe(build, env, ListRecord({hashes.at(k)}, 5000000, entries, QString::number(i + 1)), kb);
                peak = qMax(peak, kb);
            }
            std::printf("%-10s %8d %22.0f %14.1f\n", pictures[k].name, entries, Median(ms), peak / 1024.0);
        }
    }
    return 0;
}
