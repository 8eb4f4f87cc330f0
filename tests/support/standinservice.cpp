/*
 * Runs the Python service script as a child process, keeping its files (state, port files,
 * certificates, client configuration) in a temporary folder that lives as long as the object.
 * Start writes the state file, launches the script on port 0 and polls the port files the script
 * writes until they hold a port, then asks the admin API for the second host. Each admin helper
 * sends one HTTP request to Base and waits in a local event loop for its reply, so Start must have
 * succeeded before any of them or WriteClientConfig is of use.
 */
#include "standinservice.h"

#include "serviceconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>

namespace {
// The service's default salt of signed thumbnail URLs (kestu_service.py).
const QString kThumbSalt = QStringLiteral("680912");

int ReadPort(const QString& file) {
    QFile f(file);
    // A missing, empty or not yet written file reads as 0, which Start takes as not listening yet.
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt() : 0;
}
}   // namespace

StandinService::StandinService() = default;

StandinService::~StandinService() {
    Stop();
}

QString StandinService::CaFile() const {
    return m_dir.filePath(QStringLiteral("certs/ca.pem"));
}

QString StandinService::OtherCaFile() const {
    return m_dir.filePath(QStringLiteral("certs/other-ca.pem"));
}

bool StandinService::Start(const QJsonObject& state, const QString& mediaDir, bool tls) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    const QString source = qEnvironmentVariable("KESTU_SOURCE_DIR");
    const QString build = qEnvironmentVariable("KESTU_BUILD_DIR");
    if (python.isEmpty() || source.isEmpty() || build.isEmpty()) {
        m_error = QStringLiteral("python3, KESTU_SOURCE_DIR and KESTU_BUILD_DIR are needed");
        return false;
    }
    QFile stateFile(m_dir.filePath(QStringLiteral("state.json")));
    if (!stateFile.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write the state file");
        return false;
    }
    stateFile.write(QJsonDocument(state).toJson());
    stateFile.close();

    // Port 0 lets the service pick a free port and report it through the port file, which Start
    // then polls.
    QStringList args{source + QLatin1String("/tools/service/kestu_service.py"),
                     QStringLiteral("--port"), QStringLiteral("0"),
                     QStringLiteral("--port-file"), m_dir.filePath(QStringLiteral("port")),
                     QStringLiteral("--lib"), build + QLatin1String("/tools/lib/libeckestu.so"),
                     QStringLiteral("--state"), stateFile.fileName(),
                     QStringLiteral("--hold-max"), QStringLiteral("60"),
                     QStringLiteral("--second-host"), QStringLiteral("127.0.0.2")};
    if (!m_webDir.isEmpty())
        args << QStringLiteral("--web") << m_webDir;
    if (!mediaDir.isEmpty())
        args << QStringLiteral("--media") << mediaDir;
    if (tls)
        args << QStringLiteral("--tls-port") << QStringLiteral("0") << QStringLiteral("--tls-port-file")
             << m_dir.filePath(QStringLiteral("tls-port")) << QStringLiteral("--make-certs")
             << m_dir.filePath(QStringLiteral("certs"));
    // The service's error output goes to the test's own, so its failures show in the test log.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(python, args);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("the service did not start");
        return false;
    }
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {   // a loaded machine starts Python slowly
        const int port = ReadPort(m_dir.filePath(QStringLiteral("port")));
        // Without TLS the TLS port counts as ready (1), so only the plain port is awaited.
        const int tlsPort = tls ? ReadPort(m_dir.filePath(QStringLiteral("tls-port"))) : 1;
        if (port > 0 && tlsPort > 0) {
            m_base = QStringLiteral("http://127.0.0.1:%1").arg(port);
            if (tls)
                m_tlsBase = QStringLiteral("https://127.0.0.1:%1").arg(tlsPort);
            // Asked only once the port is known; a failed or empty reply leaves Base2 empty.
            m_base2 = Admin(QStringLiteral("ping")).value(QLatin1String("base2")).toString();
            return true;
        }
        // A service that exited, for example on a bad argument, ends the wait at once instead of
        // after a minute.
        if (m_process.state() == QProcess::NotRunning)
            break;
        QThread::msleep(50);
    }
    m_error = QStringLiteral("the service did not listen");
    return false;
}

void StandinService::Stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // SIGTERM first, a kill after ten seconds, then a short wait so the process is reaped.
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished(3000);
}

QString StandinService::WriteClientConfig(const QStringList& extra) {
    const QString path = m_dir.filePath(QStringLiteral("service.conf"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    QStringList lines;
    // Every host key points at the plain base, even with TLS; only ca_file is added when TLS runs.
    for (const char* key : {"api_base", "transcode_base", "upload_base", "thumb_base", "web_base"})
        lines << QLatin1String(key) + QLatin1Char('=') + m_base;
    lines << QStringLiteral("web_domain=127.0.0.1") << QStringLiteral("thumb_salt=") + kThumbSalt;
    lines << QStringLiteral("encode_library=") + qEnvironmentVariable("KESTU_BUILD_DIR") +
                 QLatin1String("/tools/lib/libeckestu.so");
    if (!m_tlsBase.isEmpty())
        lines << QStringLiteral("ca_file=") + CaFile();
    for (const QString& line : extra) {
        const QString key = line.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        lines.erase(std::remove_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(key); }),
                    lines.end());
        lines << line;
    }
    // Prepended after the replacements so the section header stays first and no key can match it.
    lines.prepend(QStringLiteral("[General]"));
    f.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    return path;
}

bool StandinService::UseForClient(const QStringList& extra) {
    const QString path = WriteClientConfig(extra);
    return !path.isEmpty() && ServiceConfig::Load(path);
}

QJsonObject StandinService::Admin(const QString& name, const QByteArray& verb, const QJsonValue& body) {
    QNetworkAccessManager net;
    QNetworkRequest request(QUrl(m_base + QLatin1String("/__admin/") + name));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Only an object or array is sent as JSON; any other value, the default included, sends an
    // empty body.
    const QByteArray text = body.isObject()  ? QJsonDocument(body.toObject()).toJson()
                            : body.isArray() ? QJsonDocument(body.toArray()).toJson()
                                             : QByteArray();
    QNetworkReply* reply = net.sendCustomRequest(request, verb, text);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Skips the loop when the reply already finished, since its finished signal would then never
    // come to quit it.
    if (!reply->isFinished())
        loop.exec();
    // A failed request or a reply that is not a JSON object gives an empty object.
    const QJsonObject obj = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return obj;
}

bool StandinService::Script(const QJsonObject& script) {
    return Admin(QStringLiteral("script"), "POST", script).value(QLatin1String("ok")).toBool();
}

bool StandinService::Reset() {
    // Any non-empty reply counts as success; its fields are not checked.
    return !Admin(QStringLiteral("reset"), "POST").isEmpty();
}

QJsonArray StandinService::Requests(const QString& path) {
    // The path goes into the query as given, without percent-encoding.
    const QString name = path.isEmpty() ? QStringLiteral("requests") : QStringLiteral("requests?path=") + path;
    return Admin(name).value(QLatin1String("requests")).toArray();
}

bool StandinService::ClearRequests() {
    return !Admin(QStringLiteral("requests/clear"), "POST").isEmpty();
}

QString StandinService::EncodeParam(const QString& text) {
    return Admin(QStringLiteral("encode"), "POST", QJsonObject{{"text", text}}).value(QLatin1String("data")).toString();
}
