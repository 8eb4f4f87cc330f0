// One blocking HTTP request to the service. The caller's thread waits in a
// local event loop until the reply is finished, the transfer time-out
// passes, or the thread is asked to stop (QThread::requestInterruption).
// Every 200 reply is checked for the two account states the service can
// report (account flagged, user logged out).
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QNetworkCookie>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QUrl;

class CRequestHttps : public QObject {
    Q_OBJECT

public:
    enum Method { METHOD_GET = 0, METHOD_POST = 1, METHOD_HEAD = 3, METHOD_DELETE = 4 };

    CRequestHttps();
    ~CRequestHttps() override;

    // Form send: GET, or POST of `body` or (with `fromdata`) of a multipart
    // form. 0 for an HTTP 200 reply (body in `reRes`), -1 otherwise.
    int SendRequest(QString strUrl, int reqMethod, QMap<QString, QString> header, QByteArray body,
                    QByteArray& reRes, QMap<QString, QString>* fromdata);
    // Redirect-following send; `noHttps` skips the TLS configuration.
    int SendRequest(QString strUrl, int reqMethod, QMap<QString, QString> header, QByteArray body,
                    QByteArray& reRes, bool noHttps);

    // Rewrites the URL by the host's setting bits (test environment, https
    // upgrade); returns whether the final scheme is https.
    static bool ConfigUrl(QString& strUrl);
    static bool ConfigUrl(QString& strUrl, int setting, const QString& domainLabel, const QString& testLabel);

    void setCookie(QMap<QString, QString> header);
    void config();
    int ReplyFinishHttpsRequest(QNetworkReply* Reply, QByteArray& reRes);
    static void IsAccountAbnoraml(const QByteArray& body);
    static void IsAccountLogout(const QByteArray& body);

    QString GetETag() const { return m_Etag; }
    QList<QNetworkCookie> getCookies() const { return m_cookies; }

    static constexpr int kMaxRedirects = 10;

private:
    // Common steps of both sends: URL rewrite, headers, TLS.
    bool Prepare(QString& strUrl, QMap<QString, QString>& header, bool tls);
    // Waits for the reply; false when it was aborted (time-out, stop).
    bool Wait(QNetworkReply* reply);

    QNetworkAccessManager* m_pManagerHttps = nullptr;
    QNetworkRequest* m_pRequestHttps = nullptr;
    QList<QNetworkCookie> m_cookies;
    QString m_Etag;
    int m_timeoutMs = 15000;
};

// Whether the URL's scheme is `protocol`, case-insensitively.
bool isUrlProtocol(const QUrl& url, const QString& protocol);
