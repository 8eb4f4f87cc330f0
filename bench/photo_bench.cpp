// The photo viewer's picture path, on an X server (bench/photo_bench.sh):
//  - floor: the bare decode of each picture with QImageReader;
//  - page turn to a prefetched picture: what the window does for a picture
//    whose cache file is there (read within the bounds, into the image
//    view, painted), in a 1022 x 727 view;
//  - host record to the picture on the screen: the real pixframe, the host
//    record sent by this program over the local socket, the stand-in
//    service's thumbnail host serving the picture, the screen polled until
//    the picture shows; with a list of 1000 entries, whose peak memory
//    (VmHWM) is read before the viewer ends.
//   photo_bench BUILD_DIR SOURCE_DIR RUNS
#include "appid.h"
#include "hostfield.h"
#include "imageview.h"
#include "photorecord.h"
#include "picturereader.h"
#include "screenprobe.h"
#include "singleinstance.h"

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
#include <cstdio>

namespace {
const char* const kCookie = "UID=10001_bench";

// Mostly red noise: no encoder squeezes it to nothing, the screen probe
// sees red.
QImage RedNoise(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const quint32 r = rng.generate();
            line[x] = qRgb(190 + int(r & 63), int((r >> 8) & 63), int((r >> 16) & 63));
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

double TurnMs(CImageView& view, const QString& path) {
    QElapsedTimer t;
    t.start();
    const bool larger = view.SetImage(QPixmap::fromImage(CPictureReader::Read(path)));
    view.AdjustWnd(larger);
    view.repaint();
    return t.nsecsElapsed() / 1e6;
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

// A list of `entries` pictures, all of the content `hash`, the first current.
QByteArray ListRecord(const QString& hash, qint64 size, int entries, const QString& parent) {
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
        e.sha1 = hash;
        e.pick = QStringLiteral("pk%1").arg(i);
        e.size = size;
        rec.files << e;
    }
    rec.current = rec.files.first();
    return rec.Encode();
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
    } pictures[] = {{"24mp.jpg", 6000, 4000, "JPEG"}, {"12mp.png", 4000, 3000, "PNG"}};

    QJsonObject served;
    QStringList hashes;
    for (const auto& p : pictures) {
        const QString path = dir.filePath(QLatin1String(p.name));
        if (!RedNoise(p.w, p.h).save(path, p.format, 90))
            return 1;
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QString hash = QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
        served.insert(hash, QJsonObject{{"preview", p.name}, {"original", p.name}});
        hashes << hash;
    }

    std::printf("%-10s %14s %14s %16s\n", "picture", "decode ms", "turn ms", "turn / decode");
    CImageView view;
    view.resize(1022, 727);
    view.show();
    QApplication::processEvents();
    for (const auto& p : pictures) {
        const QString path = dir.filePath(QLatin1String(p.name));
        QVector<double> decode, turn;
        for (int i = 0; i < runs; ++i) {
            decode << DecodeMs(path);
            turn << TurnMs(view, path);
        }
        std::printf("%-10s %14.1f %14.1f %16.2f\n", p.name, Median(decode), Median(turn), Median(turn) / Median(decode));
    }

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

    std::printf("\n%-10s %8s %22s %14s\n", "picture", "entries", "record to screen ms", "peak MB");
    for (int k = 0; k < 2; ++k) {
        for (const int entries : {1, 1000}) {
            QVector<double> ms;
            qint64 peak = 0;
            for (int i = 0; i < runs; ++i) {
                qint64 kb = 0;
                ms << RunPixframe(build, env, ListRecord(hashes.at(k), 5000000, entries, QString::number(i + 1)), kb);
                peak = qMax(peak, kb);
            }
            std::printf("%-10s %8d %22.0f %14.1f\n", pictures[k].name, entries, Median(ms), peak / 1024.0);
        }
    }
    return 0;
}
