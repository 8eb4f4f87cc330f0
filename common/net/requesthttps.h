// One blocking HTTP request to the service. The caller's thread waits in a
// local event loop until the reply is finished, the transfer time-out
// passes, or the thread is asked to stop (QThread::requestInterruption):
// both are always on. What else a request does is its Options record: the
// URL rewrite, following redirects, collecting the reply's cookies and
// checking 200 replies for the two account states the service can report
// (account flagged, user logged out). The defaults are the video player's.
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

// What one request does besides sending (CRequestHttps::Options), with the
// programs' presets.
struct RequestOptions {
    bool rewriteUrl = true;        // test-environment and https rewrite (ConfigUrl)
    bool followRedirects = true;   // redirects of the redirect-following sends
    bool cookieJar = true;         // collect the reply's cookies (getCookies)
    bool accountChecks = true;     // account states checked on every 200 reply
    int timeoutMs = 0;             // transfer time-out; 0: ServiceConfig's

    static RequestOptions Video() { return RequestOptions(); }
    static RequestOptions Music() { return WithoutAccountChecks(); }
    static RequestOptions Photo() { return WithoutAccountChecks(); }
    static RequestOptions Document() {
        RequestOptions o = WithoutAccountChecks();
        o.cookieJar = false;
        return o;
    }

private:
    static RequestOptions WithoutAccountChecks() {
        RequestOptions o;
        o.accountChecks = false;
        return o;
    }
};

class CRequestHttps : public QObject {
    Q_OBJECT

public:
    enum Method { METHOD_GET = 0, METHOD_POST = 1, METHOD_HEAD = 3, METHOD_DELETE = 4 };

    using Options = RequestOptions;

    explicit CRequestHttps(const Options& options = Options());
    ~CRequestHttps() override;

    // Form send: GET, or POST of `body` or (with `fromdata`) of a multipart
    // form; redirects are not followed. 0 for an HTTP 200 reply (body in
    // `reRes`), -1 otherwise.
    int SendRequest(QString strUrl, int reqMethod, QMap<QString, QString> header, QByteArray body,
                    QByteArray& reRes, QMap<QString, QString>* fromdata);
    // Redirect-following send; `noHttps` skips the TLS configuration.
    // Methods GET, POST (of `body`), HEAD and DELETE; any other gives -1
    // without a request. Redirects are followed one hop at a time (at most
    // kMaxRedirects, never from https to http, the cookie header left
    // behind on another host) unless the options say otherwise.
    int SendRequest(QString strUrl, int reqMethod, QMap<QString, QString> header, QByteArray body,
                    QByteArray& reRes, bool noHttps);
    // The same with TLS configured for an https URL.
    int SendRequest(QString strUrl, int reqMethod, QMap<QString, QString> header, QByteArray body,
                    QByteArray& reRes);

    // Rewrites the URL by the host's setting bits (test environment, https
    // upgrade); returns whether the final scheme is https.
    static bool ConfigUrl(QString& strUrl);
    static bool ConfigUrl(QString& strUrl, int setting, const QString& domainLabel, const QString& testLabel);

    void setCookie(QMap<QString, QString> header);
    void config();
    // 0 for an HTTP 200 reply (body in `reRes`); -1 for another status (body
    // in `reRes`) or for none (`reRes` untouched). Releases the reply.
    int ReplyFinishHttpsRequest(QNetworkReply* Reply, QByteArray& reRes);
    static void IsAccountAbnoraml(const QByteArray& body);
    static void IsAccountLogout(const QByteArray& body);

    const Options& options() const { return m_options; }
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
    Options m_options;
    QList<QNetworkCookie> m_cookies;
    QString m_Etag;
    int m_timeoutMs = 15000;
};

// Whether the URL's scheme is `protocol`, case-insensitively.
bool isUrlProtocol(const QUrl& url, const QString& protocol);
