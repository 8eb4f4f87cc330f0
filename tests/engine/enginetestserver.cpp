/*
 * Runs a Python server script as a child process and learns its port from a file the script is
 * given. Start polls that file until a positive port appears, the process exits or a minute
 * passes; the destructor ends the process. Admin sends one blocking request to the service's admin
 * API through a local event loop.
 */
#include "enginetestserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

// Closing stdin and terminating gives the script a chance to stop; after 3 s without exit it is
// killed and waited on again.
TestServer::~TestServer() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel();
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

bool TestServer::Start(const QString& program, const QStringList& args, const QString& portFile) {
    // The script's error output goes to the test's own, so its failures show in the log.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("python3"), QStringList{program} + args);
    if (!m_process.waitForStarted(5000))
        return false;
    QElapsedTimer t;
    t.start();
    // A missing file or a non-positive number keeps polling every 20 ms; an exited process or 60 s
    // gives false.
    while (t.elapsed() < 60000 && m_process.state() == QProcess::Running) {   // a loaded machine starts Python slowly
        QFile f(portFile);
        if (f.open(QIODevice::ReadOnly)) {
            m_port = f.readAll().trimmed().toInt();
            if (m_port > 0)
                return true;
        }
        QThread::msleep(20);
    }
    return false;
}

bool TestServer::StartService(const QString& mediaDir, bool tls) {
    const QString script = QString::fromLocal8Bit(qgetenv("KESTU_SOURCE_DIR")) +
                           QStringLiteral("/tools/service/kestu_service.py");
    const QString portFile = m_dir.path() + QStringLiteral("/port");
    // Port 0 is passed so that the port comes from the script through portFile, which Start reads.
    QStringList args{"--port", "0", "--port-file", portFile, "--media", mediaDir, "--hold-max", "30"};
    // A client whose first byte is a TLS handshake is then answered in TLS
    // on the same port.
    if (tls)
        args << "--make-certs" << m_dir.path();
    return Start(script, args, portFile);
}

bool TestServer::StartStalling(const QString& file, qint64 stallAt) {
    const QString script = QString::fromLocal8Bit(qgetenv("KESTU_SOURCE_DIR")) +
                           QStringLiteral("/tests/engine/stallserver.py");
    const QString portFile = m_dir.path() + QStringLiteral("/port");
    return Start(script, {file, QString::number(stallAt), portFile}, portFile);
}

QByteArray TestServer::Admin(const QByteArray& method, const QString& path, const QByteArray& body) {
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(Base() + QStringLiteral("/__admin/") + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = nam.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop blocks the caller until the reply finishes or 10 s pass, whichever comes first.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    // Any reply error gives an empty body, so callers cannot tell a failure from an empty answer.
    const QByteArray data = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    reply->deleteLater();
    return data;
}
