// HTTP servers for the engine's URL tests, each a child process that ends
// with the object: the stand-in kestu service (tools/service) serving the
// test media under /media/<name>, or the stalling server of this folder.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class TestServer {
public:
    ~TestServer();
    // The stand-in service with `mediaDir` as its media folder; with `tls`,
    // its port also speaks https (TlsMediaUrl).
    bool StartService(const QString& mediaDir, bool tls = false);
    // A server of `file` that stops sending at byte `stallAt`.
    bool StartStalling(const QString& file, qint64 stallAt);

    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    QString MediaUrl(const QString& name) const { return Base() + QStringLiteral("/media/") + name; }
    QString TlsMediaUrl(const QString& name) const {
        return QStringLiteral("https://127.0.0.1:%1/media/").arg(m_port) + name;
    }
    // The authority of the service's certificate (StartService with `tls`).
    QString CaFile() const { return m_dir.path() + QStringLiteral("/ca.pem"); }
    // A request to the service's admin API; the reply body, empty on failure.
    QByteArray Admin(const QByteArray& method, const QString& path, const QByteArray& body = QByteArray());

private:
    bool Start(const QString& program, const QStringList& args, const QString& portFile);

    QProcess m_process;
    QTemporaryDir m_dir;
    int m_port = 0;
};
