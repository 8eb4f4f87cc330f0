/*
 * Supports the photo benchmark. Service writes a state file of users and pictures, starts the
 * python service on a free port, and writes a config that points every base at it. Stage chains
 * that with taking the host's lock and building the environment for child processes. ViewerRun
 * starts pixframe, connects to its local server, sends records and reads peak memory, then ends it
 * with an EXIT record. Noise and ListRecord produce the pictures and the list records that are
 * sent.
 */
#include "photoviewerrun.h"

#include "appid.h"
#include "hostfield.h"
#include "photorecord.h"
#include "singleinstance.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QEventLoop>
#include <QThread>
#include <cstdio>

namespace PhotoViewerRun {

bool Service::Start(const QString& source, const QString& dir, const QJsonObject& pictures) {
    QFile state(dir + QLatin1String("/state.json"));
    if (!state.open(QIODevice::WriteOnly))
        return false;
    state.write(QJsonDocument(QJsonObject{{"users", QJsonArray{QJsonObject{{"user_id", kUser}, {"cookie", kCookie}}}},
                                          {"pictures", pictures}})
                    .toJson());
    state.close();
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("python3"),
                  {source + QLatin1String("/tools/service/kestu_service.py"), QStringLiteral("--port"),
                   QStringLiteral("0"), QStringLiteral("--port-file"), dir + QLatin1String("/port"),
                   QStringLiteral("--state"), state.fileName(), QStringLiteral("--media"), dir});
    // Up to 200 polls, 50 ms apart. An empty or zero port file counts as not yet written.
    for (int i = 0; i < 200; ++i) {
        QFile port(dir + QLatin1String("/port"));
        if (port.open(QIODevice::ReadOnly) && port.readAll().trimmed().toInt() > 0) {
            // Rewinds, because the check above already read the file.
            port.seek(0);
            base = QStringLiteral("http://127.0.0.1:%1").arg(port.readAll().trimmed().toInt());
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

// Returns an empty string when the file cannot be opened, which Stage::Start treats as failure.
QString Service::WriteConfig(const QString& dir) const {
    QFile config(dir + QLatin1String("/service.conf"));
    if (!config.open(QIODevice::WriteOnly))
        return QString();
    QStringList lines{QStringLiteral("[General]")};
    for (const char* key : {"api_base", "transcode_base", "upload_base", "thumb_base", "web_base"})
        lines << QLatin1String(key) + QLatin1Char('=') + base;
    config.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    return config.fileName();
}

// Fetches the service's request log synchronously through a local event loop and counts the paths
// under /thumb/ that contain hash. A failed or non-JSON reply gives 0.
int Service::ThumbRequests(const QString& hash) const {
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(base + QLatin1String("/__admin/requests"))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    int count = 0;
    for (const QJsonValue& request : QJsonDocument::fromJson(reply->readAll()).object().value("requests").toArray()) {
        const QString path = request.toObject().value(QLatin1String("path")).toString();
        if (path.startsWith(QLatin1String("/thumb/")) && path.contains(hash))
            ++count;
    }
    reply->deleteLater();
    return count;
}

Service::~Service() {
    process.terminate();
    process.waitForFinished(5000);
}

bool Stage::Start(const QString& source, const QString& dir, const QJsonObject& pictures) {
    // The config stays empty both when the service fails to start and when the config cannot be
    // written.
    m_config = m_service.Start(source, dir, pictures) ? m_service.WriteConfig(dir) : QString();
    if (m_config.isEmpty()) {
        std::fprintf(stderr, "the stand-in service did not start\n");
        return false;
    }
    m_hostLock = std::make_unique<QLockFile>(LockFilePath(QLatin1String(AppId::kHostProgram), QLatin1String(AppId::kHost)));
    // Waits up to 1 s. If another process holds the host's lock, the stage fails.
    if (!m_hostLock->tryLock(1000)) {
        std::fprintf(stderr, "the host's lock is taken\n");
        return false;
    }
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("KESTU_SERVICE_CONFIG"), m_config);
    // The log level is always set to 3, overriding any value the caller has set.
    m_env.insert(QStringLiteral("KESTU_LOG_LEVEL"), QStringLiteral("3"));
    return true;
}

QImage Noise(int w, int h, bool red) {
    QImage image(w, h, QImage::Format_RGB32);
    // The fixed seed 7 makes each call with the same size and colour produce the same pixels.
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const quint32 r = rng.generate();
            // strong falls in 190..253 and the other two channels in 0..63, each taken from its
            // own bits of r. For example, r = 0x00102040 gives strong 190, a 32 and b 16, so a red
            // pixel is (190,32,16).
            const int strong = 190 + int(r & 63), a = int((r >> 8) & 63), b = int((r >> 16) & 63);
            line[x] = red ? qRgb(strong, a, b) : qRgb(a, b, strong);
        }
    }
    return image;
}

void WriteAll(QLocalSocket& socket, const QByteArray& bytes) {
    socket.write(bytes);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(5000)) {
    }
}

// Requires a non-empty hashes list (it is used as a modulus) and entries of at least 1 (first() is
// called). The current entry is the first one.
QByteArray ListRecord(const QStringList& hashes, qint64 size, int entries, const QString& parent) {
    PhotoRecord rec;
    rec.user = QLatin1String(kUser);
    rec.cookie = QLatin1String(kCookie);
    rec.parent = parent;
    rec.isNew = 1;
    rec.version = QStringLiteral("bench");
    for (int i = 0; i < entries; ++i) {
        PhotoFileEntry e;
        e.id = QString::number(i + 1);
        e.name = EncodeBase64Name(QStringLiteral("bench%1.pic").arg(i));
        // Entries cycle through the hashes: two hashes and three entries give h0, h1, h0.
        e.sha1 = hashes.at(i % hashes.size());
        e.pick = QStringLiteral("pk%1").arg(i);
        e.size = size;
        rec.files << e;
    }
    rec.current = rec.files.first();
    return rec.Encode();
}

// Ends the viewer if it still runs, and does nothing when End already ran.
ViewerRun::~ViewerRun() {
    End();
}

bool ViewerRun::Start(const QString& build, const QProcessEnvironment& env) {
    m_viewer.setProcessEnvironment(env);
    m_viewer.setStandardOutputFile(QProcess::nullDevice());
    const QString log = qEnvironmentVariable("KESTU_BENCH_VIEWER_LOG");
    if (log.isEmpty())
        m_viewer.setStandardErrorFile(QProcess::nullDevice());
    else
        m_viewer.setStandardErrorFile(log, QIODevice::Append);
    m_viewer.start(build + QLatin1String("/pixframe/pixframe"), QStringList());
    if (!m_viewer.waitForStarted(10000))
        return false;
    // Up to 200 connect attempts, each waiting 100 ms and then sleeping 50 ms, since the viewer's
    // server may not be listening yet.
    for (int i = 0; i < 200 && m_host.state() != QLocalSocket::ConnectedState; ++i) {
        m_host.connectToServer(QLatin1String(AppId::kPixframe));
        if (!m_host.waitForConnected(100))
            QThread::msleep(50);
    }
    if (m_host.state() != QLocalSocket::ConnectedState)
        return false;
    QThread::msleep(1500);   // the window is up and idle
    return true;
}

void ViewerRun::Send(const QByteArray& record) {
    WriteAll(m_host, record);
}

qint64 ViewerRun::PeakKb() const {
    // Reads the peak resident size from the kernel's status file. For example, "VmHWM:   123456
    // kB" yields 123456, and -1 means the file or the line is missing.
    QFile status(QStringLiteral("/proc/%1/status").arg(m_viewer.processId()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

bool ViewerRun::End() {
    // m_ended keeps repeated calls from sending EXIT twice, and a viewer that has already stopped
    // counts as ended.
    if (m_ended || m_viewer.state() == QProcess::NotRunning)
        return true;
    m_ended = true;
    PhotoRecord exit;   // a record without a user is dropped
    exit.user = QLatin1String(kUser);
    exit.parent = QStringLiteral("EXIT");
    if (m_host.state() == QLocalSocket::ConnectedState)
        WriteAll(m_host, exit.Encode());
    // Waits up to 15 s for the viewer to act on EXIT; after that it kills it and returns false.
    if (m_viewer.waitForFinished(15000))
        return true;
    std::fprintf(stderr, "pixframe did not end on EXIT\n");
    m_viewer.kill();
    m_viewer.waitForFinished(5000);
    return false;
}

}   // namespace PhotoViewerRun
