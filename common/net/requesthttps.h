// One blocking HTTP request to the service. The caller's thread waits in a
// local event loop until the reply is finished, the transfer time-out
// passes (no data for that long), the request's deadline passes (however
// the data flows), the body grows past the request's cap, or the thread is
// asked to stop (QThread::requestInterruption): all are always on, and all
// but the first end in -1 with the caller's reply buffer untouched, as
// does a wait that ends before its reply (the program quitting). The body
// is read while it arrives, never held beyond the cap (the network layer
// keeps at most kReadChunk of it unread); bodies are asked for as they are
// and a compressed one is refused, so nothing is unpacked beyond the cap.
// What else a request does is its Options record: the URL rewrite,
// following redirects, collecting the reply's cookies, checking 200
// replies from the API host (asked there and answered there, with no hop
// through another host) for the two account states the service can report
// (account flagged, user logged out), and the cap and deadline of its use. The defaults are the video player's API calls.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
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
    bool accountChecks = true;     // account states checked on every 200 reply of the API host
    int timeoutMs = 0;             // transfer time-out; 0: ServiceConfig's
    // The use's limits: the largest body taken (any status, each redirect
    // hop) and the time the whole request may take, all hops together.
    qint64 maxReplyBytes = kApiReplyBytes;
    int deadlineMs = kApiDeadlineMs;

    // The uses and their limits, each well above what its largest proper
    // reply needs:
    // - API replies (JSON): a listing page, the history (115 entries), the
    //   untranscoded ids of a folder, a play parameter. The largest
    //   measured, a listing of 1000 entries with the longest names (255
    //   characters, escaped as \u sequences) and signed thumbnail addresses,
    //   is 1.8 MB; a page of 100 entries, what the client asks for, 0.1 MB.
    static constexpr qint64 kApiReplyBytes = 8 * 1024 * 1024;
    static constexpr int kApiDeadlineMs = 60 * 1000;
    // - pictures of the thumbnail host: the thumbnail host renders pictures
    //   of up to 50 MiB, and the fetch thread drops a download that took
    //   longer than 600 s.
    static constexpr qint64 kPictureBytes = 64 * 1024 * 1024;
    static constexpr int kPictureDeadlineMs = 600 * 1000;
    // - subtitle files: the subtitle store reads none larger than 64 MiB.
    static constexpr qint64 kSubtitleBytes = 64 * 1024 * 1024;
    static constexpr int kSubtitleDeadlineMs = 120 * 1000;

    // The same with a deadline of its own (a request that must not hold
    // its caller long, such as the last save of a closing player).
    RequestOptions Within(int deadline) const { return WithLimits(maxReplyBytes, deadline); }
    RequestOptions ForPicture() const { return WithLimits(kPictureBytes, kPictureDeadlineMs); }
    RequestOptions ForSubtitle() const { return WithLimits(kSubtitleBytes, kSubtitleDeadlineMs); }

    static RequestOptions Video() { return RequestOptions(); }
    static RequestOptions Music() { return WithoutAccountChecks(); }
    static RequestOptions Photo() { return WithoutAccountChecks(); }
    static RequestOptions Document() {
        RequestOptions o = WithoutAccountChecks();
        o.cookieJar = false;
        return o;
    }

private:
    RequestOptions WithLimits(qint64 bytes, int deadline) const {
        RequestOptions o = *this;
        o.maxReplyBytes = bytes;
        o.deadlineMs = deadline;
        return o;
    }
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
    // in `reRes`), for none, or for a reply given up (over the cap, past the
    // deadline, stopped, cut off: `reRes` untouched). Releases the reply.
    int ReplyFinishHttpsRequest(QNetworkReply* Reply, QByteArray& reRes);
    static void IsAccountAbnoraml(const QByteArray& body);
    static void IsAccountLogout(const QByteArray& body);

    const Options& options() const { return m_options; }
    QString GetETag() const { return m_Etag; }
    QList<QNetworkCookie> getCookies() const { return m_cookies; }

    static constexpr int kMaxRedirects = 10;
    // The most of a body the network layer holds before it is read.
    static constexpr qint64 kReadChunk = 64 * 1024;

private:
    // How the wait for a reply ended.
    enum class Ending { Finished, Stopped, TooLarge, Deadline, Encoded, Interrupted };

    // Common steps of both sends: URL rewrite, headers, TLS.
    bool Prepare(QString& strUrl, QMap<QString, QString>& header, bool tls);
    // Waits for the reply, reading its body into m_body as it arrives;
    // false when it was given up (stop, cap, deadline).
    bool Wait(QNetworkReply* reply);
    // Reads what has arrived; gives the reply up when the body passes the cap.
    void TakeBody(QNetworkReply* reply);
    void GiveUp(QNetworkReply* reply, Ending why);
    // Whether `url` has the origin of the API host: only replies to
    // requests whose every address had it may set the account states.
    bool FromApiOrigin(const QUrl& url) const;

    QNetworkAccessManager* m_pManagerHttps = nullptr;
    QNetworkRequest* m_pRequestHttps = nullptr;
    Options m_options;
    QList<QNetworkCookie> m_cookies;
    QString m_Etag;
    int m_timeoutMs = 15000;
    QByteArray m_body;                    // the body read so far
    Ending m_ending = Ending::Finished;
    bool m_onApiOrigin = false;           // every address of the request so far had the API host's origin
    QDeadlineTimer m_deadline;            // the end of the whole request
};

// Whether the URL's scheme is `protocol`, case-insensitively.
bool isUrlProtocol(const QUrl& url, const QString& protocol);
