// The stand-in cloud service (tools/service/kestu_service.py) run as a child
// process for a test, with helpers for its admin API and a client
// configuration that points the viewers' code at it.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class StandinService {
public:
    StandinService();
    ~StandinService();

    // Starts the service; `state` is its initial data, `mediaDir` the folder
    // served under /media/ (none when empty). With `tls`, a TLS port with
    // the service's own authority too. The plain port answers on a second
    // loopback address as well (Base2). False with a message on failure.
    bool Start(const QJsonObject& state = {}, const QString& mediaDir = {}, bool tls = false);
    // A folder of static pages served under /web/ by the next Start.
    void SetWebPages(const QString& dir) { m_webDir = dir; }
    void Stop();
    QString Error() const { return m_error; }

    QString Base() const { return m_base; }        // http://127.0.0.1:PORT
    QString TlsBase() const { return m_tlsBase; }  // https://127.0.0.1:PORT
    // http://127.0.0.2:PORT2, a second host of the same service; "" when the
    // machine has no such loopback address.
    QString Base2() const { return m_base2; }
    QString CaFile() const;                        // the service's authority
    QString OtherCaFile() const;                   // an unrelated authority

    // Writes a client configuration with every service host on this
    // service (web_domain 127.0.0.1, the service's thumb_salt) and makes it
    // current (ServiceConfig::Load). `extra` lines "key=value" replace the
    // line of that key or are added (e.g. "timeout_ms=1000").
    bool UseForClient(const QStringList& extra = {});
    // Only writes that configuration; its path ("" on failure), for a
    // viewer process started with KESTU_SERVICE_CONFIG.
    QString WriteClientConfig(const QStringList& extra = {});

    // Admin API. Each returns the parsed reply (an empty object on failure).
    QJsonObject Admin(const QString& name, const QByteArray& verb = "GET", const QJsonValue& body = {});
    bool Script(const QJsonObject& script);
    bool Reset();
    // Logged requests, optionally only those for `path`.
    QJsonArray Requests(const QString& path = {});
    bool ClearRequests();
    // A play parameter as the service would encode `text`.
    QString EncodeParam(const QString& text);

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_base, m_tlsBase, m_base2, m_webDir, m_error;
};
