// Time to the first picture: from the host's play record to the first video
// frame of cinedeck on the screen, against ffplay opening the same URL from
// the same stand-in service (from its start to its first frame). The clip is
// red, so a frame counts once the screen's middle row turns red.
//   firstframe_bench BUILD_DIR SOURCE_DIR CLIP [RUNS]
// Run by bench/firstframe_bench.sh, which provides the X server, the sound
// server, the clip and private folders.
#include "appid.h"
#include "playerrecord.h"
#include "screenprobe.h"
#include "singleinstance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>

namespace {
const char* const kCookie = "UID=10001_bench";

// Owns the service process and the base URL it listens on. It lives through all of main, because
// the destructor ends the process.
struct Service {
    QProcess process;
    QString base;

    // Returns false when the state file cannot be written or no positive port shows up in time. On
    // success, base is set to the loopback URL.
    bool Start(const QString& build, const QString& source, const QString& dir, const QString& clip) {
        QFile state(dir + QLatin1String("/state.json"));
        if (!state.open(QIODevice::WriteOnly))
            return false;
        // The file's id, pick, sha1, name and parent here match the fields PlayRecord sends, and
        // the play map is keyed by that same pick code.
        const QJsonObject play{{"file_name", "bench.mp4"},
                               {"video_url", QJsonArray{QJsonObject{{"url", "{base}/media/" + QFileInfo(clip).fileName()},
                                                                    {"definition", 2},
                                                                    {"title", "高清"}}}}};
        state.write(QJsonDocument(QJsonObject{
                                      {"users", QJsonArray{QJsonObject{{"user_id", "10001"}, {"cookie", kCookie}}}},
                                      {"files", QJsonArray{QJsonObject{{"id", "b1"}, {"pick", "pkb1"}, {"sha1", "S"},
                                                                       {"name", "bench.mp4"}, {"parent", "2001"}}}},
                                      {"play", QJsonObject{{"pkb1", play}}}})
                        .toJson());
        state.close();
        // The child's error output goes to this program's standard error, while its standard
        // output stays with this QProcess.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Port 0 lets the service pick any free port and report it through the port file.
        process.start(QStringLiteral("python3"),
                      {source + QLatin1String("/tools/service/kestu_service.py"), QStringLiteral("--port"),
                       QStringLiteral("0"), QStringLiteral("--port-file"), dir + QLatin1String("/port"),
                       QStringLiteral("--lib"), build + QLatin1String("/tools/lib/libeckestu.so"),
                       QStringLiteral("--state"), state.fileName(), QStringLiteral("--media"),
                       QFileInfo(clip).absolutePath()});
        // Polls up to 200 times, 50 ms apart (about 10 s). The file may exist before its number is
        // written, so an empty or zero read counts as not ready.
        for (int i = 0; i < 200; ++i) {
            QFile port(dir + QLatin1String("/port"));
            if (port.open(QIODevice::ReadOnly) && port.readAll().trimmed().toInt() > 0) {
                // Rewinds, because the check above already consumed the file's contents.
                port.seek(0);
                base = QStringLiteral("http://127.0.0.1:%1").arg(port.readAll().trimmed().toInt());
                return true;
            }
            QThread::msleep(50);
        }
        return false;
    }
    // Asks the process to end and waits up to 5 s, with no kill after that.
    ~Service() {
        process.terminate();
        process.waitForFinished(5000);
    }
};

// The user, cookie, parent, file id, pick and sha1 repeat the state file's entries, so the service
// holds an answer for the record the player receives.
QByteArray PlayRecord() {
    PlayerRecord rec;
    rec.user = QStringLiteral("10001");
    rec.cookie = QLatin1String(kCookie);
    rec.parent = QStringLiteral("2001");
    rec.id = QStringLiteral("b1");
    rec.isNew = 1;
    rec.version = QStringLiteral("bench");
    PlayerFileEntry entry;
    entry.name = QStringLiteral("bench.mp4");
    entry.id = QStringLiteral("b1");
    entry.pick = QStringLiteral("pkb1");
    entry.sha1 = QStringLiteral("S");
    rec.files << entry;
    return rec.Encode();
}

// Writes all of `bytes` (a record is larger than one write of the socket).
void WriteAll(QLocalSocket& socket, const QByteArray& bytes) {
    // write only buffers. The loop waits for pending bytes and stops when waitForBytesWritten
    // fails or passes 5 s, so a stalled socket leaves bytes unsent with no error.
    socket.write(bytes);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(5000)) {
    }
}

// Carries only the user and the id EXIT, and is sent once the measurement is over, to end the
// viewer.
QByteArray ExitRecord() {
    PlayerRecord rec;
    rec.user = QStringLiteral("10001");
    rec.id = QStringLiteral("EXIT");
    return rec.Encode();
}

// One cinedeck run: ms from the record to the first red frame, -1 on failure.
qint64 RunCinedeck(const QString& build, const QProcessEnvironment& env) {
    QProcess viewer;
    viewer.setProcessEnvironment(env);
    viewer.setStandardOutputFile(QProcess::nullDevice());
    viewer.setStandardErrorFile(QProcess::nullDevice());   // KESTU_LOG_FILE keeps a log
    // The viewer gets no arguments; everything it needs comes through env and the play record.
    viewer.start(build + QLatin1String("/cinedeck/cinedeck"), QStringList());
    if (!viewer.waitForStarted(10000)) {
        std::fprintf(stderr, "cinedeck did not start\n");
        return -1;
    }
    QLocalSocket host;
    // Up to 200 attempts, each waiting 100 ms and then sleeping 50 ms on failure, since the
    // viewer's local server may not exist yet.
    for (int i = 0; i < 200 && host.state() != QLocalSocket::ConnectedState; ++i) {
        host.connectToServer(QLatin1String(AppId::kCinedeck));
        if (!host.waitForConnected(100))
            QThread::msleep(50);
    }
    if (host.state() != QLocalSocket::ConnectedState) {
        std::fprintf(stderr, "cinedeck does not listen\n");
        return -1;
    }
    QThread::msleep(1500);   // the window is up and idle
    // Red already on screen would end WaitRed at once and give a false time, so the run fails
    // instead.
    if (CScreenProbe::RedInMiddleRow() > 0) {
        std::fprintf(stderr, "red on the screen before the record\n");
        return -1;
    }
    const QByteArray record = PlayRecord();
    // The timer starts just before the write, so the time covers sending the record but not
    // launching the viewer.
    QElapsedTimer since;
    since.start();
    WriteAll(host, record);
    // Gives ms since `since`, or a negative value after 30 s without red.
    const qint64 ms = CScreenProbe::WaitRed(since, 30000);
    if (ms < 0)
        std::fprintf(stderr, "no picture from cinedeck\n");
    WriteAll(host, ExitRecord());
    // If there is no exit within 10 s it kills the viewer, and the wait after it reaps the killed
    // process.
    if (!viewer.waitForFinished(10000))
        viewer.kill();
    viewer.waitForFinished(3000);
    return ms;
}

// One ffplay run: ms from its start to the first red frame, -1 on failure.
qint64 RunFfplay(const QString& url, const QProcessEnvironment& env) {
    // Centres ffplay's 640x360 window on the primary screen so that its picture covers the middle
    // row being probed. For example, a 1920x1080 screen gives left 640 and top 360.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QProcess ffplay;
    ffplay.setProcessEnvironment(env);
    ffplay.setStandardOutputFile(QProcess::nullDevice());
    ffplay.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer since;
    // Started before the process, so ffplay's time includes its own launch. The cinedeck time
    // begins only at the record.
    since.start();
    ffplay.start(QStringLiteral("ffplay"),
                 {QStringLiteral("-loglevel"), QStringLiteral("quiet"), QStringLiteral("-noborder"),
                  QStringLiteral("-x"), QStringLiteral("640"), QStringLiteral("-y"), QStringLiteral("360"),
                  QStringLiteral("-left"), QString::number((screen.width() - 640) / 2), QStringLiteral("-top"),
                  QString::number((screen.height() - 360) / 2), url});
    if (!ffplay.waitForStarted(10000))
        return -1;
    const qint64 ms = CScreenProbe::WaitRed(since, 30000);
    // It is killed at once, and the 300 ms pause keeps its red window from counting in the next
    // run.
    ffplay.kill();
    ffplay.waitForFinished(5000);
    QThread::msleep(300);   // the window is gone from the screen
    return ms;
}

double Median(QVector<qint64> v) {
    std::sort(v.begin(), v.end());
    const int n = v.size();
    // For example, {5,1,3} sorts to 1,3,5 with median 3; {4,1,3,2} gives (2+3)/2 = 2.5; an empty
    // vector gives -1.
    return n == 0 ? -1 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0);
}
}   // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: firstframe_bench BUILD_DIR SOURCE_DIR CLIP [RUNS]\n");
        return 2;
    }
    const QString build = QFileInfo(args[1]).absoluteFilePath();
    const QString source = QFileInfo(args[2]).absoluteFilePath();
    const QString clip = QFileInfo(args[3]).absoluteFilePath();
    // Defaults to 5. Non-numeric text gives 0, which means no runs and both medians -1.
    const int runs = args.size() > 4 ? args[4].toInt() : 5;
    QTemporaryDir dir;
    Service service;
    if (!dir.isValid() || !service.Start(build, source, dir.path(), clip)) {
        std::fprintf(stderr, "the stand-in service did not start\n");
        return 1;
    }
    // Points every base key at the service and names the encode library. Children find this file
    // through KESTU_SERVICE_CONFIG.
    QFile conf(dir.filePath(QStringLiteral("service.conf")));
    if (!conf.open(QIODevice::WriteOnly))
        return 1;
    QStringList lines{QStringLiteral("[General]")};
    for (const char* key : {"api_base", "transcode_base", "upload_base", "thumb_base", "web_base"})
        lines << QLatin1String(key) + QLatin1Char('=') + service.base;
    lines << QStringLiteral("encode_library=") + build + QLatin1String("/tools/lib/libeckestu.so");
    conf.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    conf.close();

    // This program stands in for the host: it holds the host's lock, so
    // the player starts no host and its alive check passes.
    QLockFile hostLock(LockFilePath(QLatin1String(AppId::kHostProgram), QLatin1String(AppId::kHost)));
    // Waits up to 1 s. If another process holds the lock, the benchmark stops.
    if (!hostLock.tryLock(1000)) {
        std::fprintf(stderr, "the host's lock is taken\n");
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("KESTU_SERVICE_CONFIG"), conf.fileName());
    // A caller's own log level is kept; 4 is used only when none is set.
    if (!env.contains(QStringLiteral("KESTU_LOG_LEVEL")))
        env.insert(QStringLiteral("KESTU_LOG_LEVEL"), QStringLiteral("4"));

    const QString url = service.base + QLatin1String("/media/") + QFileInfo(clip).fileName();
    QVector<qint64> player, ffplay;
    for (int i = 0; i < runs; ++i) {
        // Alternate the order so that neither profits from warm caches alone.
        const qint64 a = i % 2 ? RunFfplay(url, env) : RunCinedeck(build, env);
        const qint64 b = i % 2 ? RunCinedeck(build, env) : RunFfplay(url, env);
        // Maps the pair back to the programs. For i = 1, a is ffplay, so p takes b.
        const qint64 p = i % 2 ? b : a, f = i % 2 ? a : b;
        std::printf("run %d: cinedeck %lld ms, ffplay %lld ms\n", i + 1, static_cast<long long>(p),
                    static_cast<long long>(f));
        std::fflush(stdout);
        // A failed run ends the program with status 1 after its line is printed, skipping the
        // medians.
        if (p < 0 || f < 0)
            return 1;
        player << p;
        ffplay << f;
    }
    const double mp = Median(player), mf = Median(ffplay);
    // A positive difference means cinedeck is slower. The 600 ms target is only printed, and the
    // exit status is 0 either way.
    std::printf("median: cinedeck %.0f ms, ffplay %.0f ms, difference %.0f ms (target: at most 600 ms)\n", mp, mf,
                mp - mf);
    return 0;
}
