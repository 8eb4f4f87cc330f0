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
#include "hostfield.h"
#include "imageview.h"
#include "nodebuild.h"
#include "photorecord.h"
#include "photowindow.h"
#include "picturereader.h"
#include "requester.h"
#include "screenprobe.h"
#include "singleinstance.h"
#include "thumbcache.h"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QLockFile>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <functional>
#include <cstdio>

namespace {
const char* const kCookie = "UID=10001_bench";

// Mostly red (or blue) noise: no encoder squeezes it to nothing, the
// screen probe sees red.
QImage Noise(int w, int h, bool red = true) {
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const quint32 r = rng.generate();
            const int strong = 190 + int(r & 63), a = int((r >> 8) & 63), b = int((r >> 16) & 63);
            line[x] = red ? qRgb(strong, a, b) : qRgb(a, b, strong);
        }
    }
    return image;
}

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


struct Service {
    QProcess process;
    QString base;
    bool Start(const QString& source, const QString& dir, const QJsonObject& pictures) {
        QFile state(dir + QLatin1String("/state.json"));
        if (!state.open(QIODevice::WriteOnly))
            return false;
        state.write(QJsonDocument(QJsonObject{
                                      {"users", QJsonArray{QJsonObject{{"user_id", "10001"}, {"cookie", kCookie}}}},
                                      {"pictures", pictures}})
                        .toJson());
        state.close();
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("python3"),
                      {source + QLatin1String("/tools/service/kestu_service.py"), QStringLiteral("--port"),
                       QStringLiteral("0"), QStringLiteral("--port-file"), dir + QLatin1String("/port"),
                       QStringLiteral("--state"), state.fileName(), QStringLiteral("--media"), dir});
        for (int i = 0; i < 200; ++i) {
            QFile port(dir + QLatin1String("/port"));
            if (port.open(QIODevice::ReadOnly) && port.readAll().trimmed().toInt() > 0) {
                port.seek(0);
                base = QStringLiteral("http://127.0.0.1:%1").arg(port.readAll().trimmed().toInt());
                return true;
            }
            QThread::msleep(50);
        }
        return false;
    }
    ~Service() {
        process.terminate();
        process.waitForFinished(5000);
    }
};

void WriteAll(QLocalSocket& socket, const QByteArray& bytes) {
    socket.write(bytes);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(5000)) {
    }
}

// A list of pictures of the contents `hashes`, in turn, `entries` of them,
// the first current.
QByteArray ListRecord(const QStringList& hashes, qint64 size, int entries, const QString& parent) {
    PhotoRecord rec;
    rec.user = QStringLiteral("10001");
    rec.cookie = QLatin1String(kCookie);
    rec.parent = parent;
    rec.isNew = 1;
    rec.version = QStringLiteral("bench");
    for (int i = 0; i < entries; ++i) {
        PhotoFileEntry e;
        e.id = QString::number(i + 1);
        e.name = EncodeBase64Name(QStringLiteral("bench%1.pic").arg(i));
        e.sha1 = hashes.at(i % hashes.size());
        e.pick = QStringLiteral("pk%1").arg(i);
        e.size = size;
        rec.files << e;
    }
    rec.current = rec.files.first();
    return rec.Encode();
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

qint64 PeakKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// One pixframe run: ms from the record to the picture on the screen (-1 on
// failure), and the viewer's peak memory in kB.
qint64 RunPixframe(const QString& build, const QProcessEnvironment& env, const QByteArray& record, qint64& peakKb) {
    QProcess viewer;
    viewer.setProcessEnvironment(env);
    viewer.setStandardOutputFile(QProcess::nullDevice());
    // KESTU_BENCH_VIEWER_LOG: where the viewer's log goes (else nowhere).
    const QString log = qEnvironmentVariable("KESTU_BENCH_VIEWER_LOG");
    if (log.isEmpty())
        viewer.setStandardErrorFile(QProcess::nullDevice());
    else
        viewer.setStandardErrorFile(log, QIODevice::Append);
    viewer.start(build + QLatin1String("/pixframe/pixframe"), QStringList());
    if (!viewer.waitForStarted(10000))
        return -1;
    QLocalSocket host;
    for (int i = 0; i < 200 && host.state() != QLocalSocket::ConnectedState; ++i) {
        host.connectToServer(QLatin1String(AppId::kPixframe));
        if (!host.waitForConnected(100))
            QThread::msleep(50);
    }
    if (host.state() != QLocalSocket::ConnectedState)
        return -1;
    QThread::msleep(1500);   // the window is up and idle
    QElapsedTimer since;
    since.start();
    WriteAll(host, record);
    const qint64 ms = CScreenProbe::WaitRed(since, 30000);
    QThread::msleep(1000);   // the neighbours' prefetch
    peakKb = PeakKb(viewer.processId());
    PhotoRecord exit;   // a record without a user is dropped
    exit.user = QStringLiteral("10001");
    exit.parent = QStringLiteral("EXIT");
    WriteAll(host, exit.Encode());
    if (!viewer.waitForFinished(15000)) {
        std::fprintf(stderr, "pixframe did not end on EXIT\n");
        viewer.kill();
        viewer.waitForFinished(5000);
    }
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
        if (!Noise(p.w, p.h).save(path, p.format, 90))
            return 1;
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QString hash = QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
        served.insert(hash, QJsonObject{{"preview", p.name}, {"original", p.name}});
        hashes << hash;
    }

    // The blue picture turned from.
    const QString bluePath = dir.filePath(QStringLiteral("blue.jpg"));
    if (!Noise(1600, 1200, false).save(bluePath, "JPEG", 90))
        return 1;
    QFile blueFile(bluePath);
    blueFile.open(QIODevice::ReadOnly);
    const QString blueHash =
        QString::fromLatin1(QCryptographicHash::hash(blueFile.readAll(), QCryptographicHash::Sha1).toHex());
    served.insert(blueHash, QJsonObject{{"preview", "blue.jpg"}, {"original", "blue.jpg"}});

    Service service;
    if (!service.Start(source, dir.path(), served)) {
        std::fprintf(stderr, "the stand-in service did not start\n");
        return 1;
    }
    QFile config(dir.filePath(QStringLiteral("service.conf")));
    config.open(QIODevice::WriteOnly);
    QStringList lines{QStringLiteral("[General]")};
    for (const char* key : {"api_base", "transcode_base", "upload_base", "thumb_base", "web_base"})
        lines << QLatin1String(key) + QLatin1Char('=') + service.base;
    config.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    config.close();
    // This program stands in for the host: it holds the host's lock, so
    // that the viewer starts no host and stays.
    QLockFile hostLock(LockFilePath(QLatin1String(AppId::kHostProgram), QLatin1String(AppId::kHost)));
    if (!hostLock.tryLock(1000)) {
        std::fprintf(stderr, "the host's lock is taken\n");
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTU_SERVICE_CONFIG"), config.fileName());
    env.insert(QStringLiteral("KESTU_LOG_LEVEL"), QStringLiteral("3"));

    // Page turns in this process's window.
    qputenv("KESTU_SERVICE_CONFIG", config.fileName().toUtf8());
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
