#include "requesthttps.h"

#include "datacenter.h"
#include "jsonnumber.h"
#include "log.h"
#include "logaddress.h"
#include "networkcookie.h"
#include "serviceconfig.h"
#include "trustedauthorities.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <climits>

namespace {
// A header value must not be able to end its line early.
bool HasControlChars(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

bool SameAuthority(const QUrl& a, const QUrl& b) {
    return a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(-1) == b.port(-1);
}

// A body sent as it is: no Content-Encoding, or only "identity" (in any
// case; several header lines reach here joined by commas). Empty entries
// of the list count for nothing.
bool PlainBody(const QNetworkReply* reply) {
    for (const QByteArray& entry : reply->rawHeader("Content-Encoding").split(',')) {
        const QByteArray coding = entry.trimmed();
        if (!coding.isEmpty() && coding.compare("identity", Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}
}   // namespace

bool isUrlProtocol(const QUrl& url, const QString& protocol) {
    return url.scheme().compare(protocol, Qt::CaseInsensitive) == 0;
}

CRequestHttps::CRequestHttps(const Options& options) : m_options(options) {
    m_pManagerHttps = new QNetworkAccessManager;
    m_pRequestHttps = new QNetworkRequest;
    m_timeoutMs = options.timeoutMs > 0 ? options.timeoutMs : ServiceConfig::Current().timeoutMs;
}

CRequestHttps::~CRequestHttps() {
    delete m_pRequestHttps;
    delete m_pManagerHttps;
}

bool CRequestHttps::ConfigUrl(QString& strUrl) {
    const ServiceConfig cfg = ServiceConfig::Current();
    return ConfigUrl(strUrl, DataCenter::getInstance()->GetSetting(), cfg.domainLabel, cfg.testLabel);
}

bool CRequestHttps::ConfigUrl(QString& strUrl, int setting, const QString& domainLabel, const QString& testLabel) {
    QUrl url(strUrl, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    if (setting & 1) {
        // Test environment: "name.<label>.rest" becomes "name.<test label>.rest".
        QString host = url.host(QUrl::FullyDecoded);
        const QString label = QLatin1Char('.') + domainLabel + QLatin1Char('.');
        const int at = host.indexOf(label);
        if (at > 0 && !domainLabel.isEmpty()) {
            host.replace(at, label.size(), QLatin1Char('.') + testLabel + QLatin1Char('.'));
            url.setHost(host, QUrl::DecodedMode);
        }
    } else if ((setting & 2) && isUrlProtocol(url, QStringLiteral("http"))) {
        url.setScheme(QStringLiteral("https"));
    }
    strUrl = url.toString();
    return isUrlProtocol(url, QStringLiteral("https"));
}

void CRequestHttps::setCookie(QMap<QString, QString> header) {
    const bool toService = ServiceConfig::Current().IsServiceUrl(m_pRequestHttps->url());
    for (auto it = header.constBegin(); it != header.constEnd(); ++it) {
        if (HasControlChars(it.key()) || HasControlChars(it.value())) {
            LogManager::GetInstance()->Msg(3, "request header %s refused: control characters in it",
                                           it.key().toLatin1().constData());
            continue;
        }
        // The login goes to the service's own hosts only.
        if (!toService && it.key().compare(QLatin1String("cookie"), Qt::CaseInsensitive) == 0)
            continue;
        m_pRequestHttps->setRawHeader(it.key().toLatin1(), it.value().toLatin1());
    }
}

void CRequestHttps::config() {
    QSslConfiguration conf = m_pRequestHttps->sslConfiguration();
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    conf.setProtocol(QSsl::SecureProtocols);
    const QList<QSslCertificate> extra = TrustedAuthorities::Extra(ServiceConfig::Current().caFile);
    if (!extra.isEmpty())
        conf.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
    m_pRequestHttps->setSslConfiguration(conf);
}

bool CRequestHttps::Prepare(QString& strUrl, QMap<QString, QString>& header, bool tls) {
    const bool isHttps =
        m_options.rewriteUrl ? ConfigUrl(strUrl) : isUrlProtocol(QUrl(strUrl), QStringLiteral("https"));
    header.insert(QStringLiteral("User-Agent"), DataCenter::getInstance()->GetUserAgent());
    m_pRequestHttps->setUrl(QUrl(strUrl));
    m_onApiOrigin = FromApiOrigin(m_pRequestHttps->url());
    setCookie(header);
    // Bodies come as they are: the network layer would otherwise ask for
    // compressed ones and unpack them before a byte of them is counted
    // against the cap. A reply that is compressed all the same is refused.
    m_pRequestHttps->setRawHeader("Accept-Encoding", "identity");
    m_pRequestHttps->setTransferTimeout(m_timeoutMs);
    m_deadline = QDeadlineTimer(m_options.deadlineMs);
    if (isHttps && tls)
        config();
    return isHttps;
}

void CRequestHttps::GiveUp(QNetworkReply* reply, Ending why) {
    if (m_ending != Ending::Finished)
        return;
    m_ending = why;
    // The host and the limit, never the address's path, query or cookie.
    const QByteArray host = reply->url().host().toUtf8();
    LogManager* log = LogManager::GetInstance();
    switch (why) {
    case Ending::TooLarge:
        log->Msg(3, "reply from %s refused: larger than its cap of %lld bytes", host.constData(),
                 static_cast<long long>(m_options.maxReplyBytes));
        break;
    case Ending::Deadline:
        log->Msg(3, "request to %s given up: no whole reply within its deadline of %d ms", host.constData(),
                 m_options.deadlineMs);
        break;
    case Ending::Encoded:
        log->Msg(3, "reply from %s refused: its body is compressed", host.constData());
        break;
    case Ending::Interrupted:
        log->Msg(1, "request to %s given up: its wait ended before the reply (the program is ending)",
                 host.constData());
        break;
    default:
        log->Msg(1, "request stopped: the thread is ending");
        break;
    }
    reply->abort();
}

void CRequestHttps::TakeBody(QNetworkReply* reply) {
    if (m_ending != Ending::Finished)
        return;
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && !PlainBody(reply)) {
        GiveUp(reply, Ending::Encoded);
        return;
    }
    const qint64 cap = m_options.maxReplyBytes;
    // A body announced larger than the cap is not read at all (a HEAD
    // reply announces what it does not send).
    bool known = false;
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && announced > cap && reply->operation() != QNetworkAccessManager::HeadOperation) {
        GiveUp(reply, Ending::TooLarge);
        return;
    }
    if (m_body.size() + reply->bytesAvailable() > cap) {
        GiveUp(reply, Ending::TooLarge);
        return;
    }
    m_body += reply->readAll();
}

bool CRequestHttps::Wait(QNetworkReply* reply) {
    m_body.clear();
    m_ending = Ending::Finished;
    // The network layer reads on only as far as the body is taken here.
    reply->setReadBufferSize(kReadChunk);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::metaDataChanged, &loop, [this, reply]() { TakeBody(reply); });
    connect(reply, &QNetworkReply::readyRead, &loop, [this, reply]() { TakeBody(reply); });
    // A thread asked to stop gives up its request at once.
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [this, reply]() {
        if (QThread::currentThread()->isInterruptionRequested())
            GiveUp(reply, Ending::Stopped);
    });
    poll.start(50);
    // However slowly the data drips, the request ends at its deadline.
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, [this, reply]() { GiveUp(reply, Ending::Deadline); });
    if (m_deadline.hasExpired())
        GiveUp(reply, Ending::Deadline);
    else if (!m_deadline.isForever())
        deadline.start(static_cast<int>(qMin<qint64>(m_deadline.remainingTime(), INT_MAX)));
    if (!reply->isFinished())
        loop.exec();
    TakeBody(reply);   // what arrived with the end
    // The loop also ends when the program quits (and returns at once while
    // it does): a reply not finished by then is cut short, never an answer.
    if (!reply->isFinished())
        GiveUp(reply, Ending::Interrupted);
    return m_ending == Ending::Finished;
}

int CRequestHttps::SendRequest(QString strUrl, int reqMethod, QMap<QString, QString> header, QByteArray body,
                               QByteArray& reRes, QMap<QString, QString>* fromdata) {
    Prepare(strUrl, header, true);
    QNetworkReply* reply = nullptr;
    if (reqMethod == METHOD_GET) {
        reply = m_pManagerHttps->get(*m_pRequestHttps);
    } else if (reqMethod == METHOD_POST && fromdata) {
        auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (auto it = fromdata->constBegin(); it != fromdata->constEnd(); ++it) {
            QHttpPart part;
            QString name = it.key();
            name.remove(QLatin1Char('"')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"").arg(name));
            part.setBody(it.value().toLatin1());
            multi->append(part);
        }
        reply = m_pManagerHttps->post(*m_pRequestHttps, multi);
        multi->setParent(reply);   // freed with the reply
    } else if (reqMethod == METHOD_POST) {
        if (m_pRequestHttps->header(QNetworkRequest::ContentTypeHeader).isNull() &&
            m_pRequestHttps->rawHeader("Content-Type").isEmpty())
            m_pRequestHttps->setHeader(QNetworkRequest::ContentTypeHeader,
                                       QStringLiteral("application/x-www-form-urlencoded"));
        reply = m_pManagerHttps->post(*m_pRequestHttps, body);
    } else {
        return -1;
    }
    Wait(reply);
    return ReplyFinishHttpsRequest(reply, reRes);
}

int CRequestHttps::SendRequest(QString strUrl, int reqMethod, QMap<QString, QString> header, QByteArray body,
                               QByteArray& reRes, bool noHttps) {
    if (reqMethod != METHOD_GET && reqMethod != METHOD_POST && reqMethod != METHOD_HEAD &&
        reqMethod != METHOD_DELETE)
        return -1;
    Prepare(strUrl, header, !noHttps);
    // Redirects are followed here, one hop at a time, so that the login
    // never travels to another host and https never drops to http.
    m_pRequestHttps->setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    NetworkCookie* jar = nullptr;
    if (m_options.cookieJar) {
        jar = new NetworkCookie;
        m_pManagerHttps->setCookieJar(jar);   // owned by the manager
    }
    m_cookies.clear();

    const QUrl origin = m_pRequestHttps->url();
    QNetworkReply* reply = nullptr;
    for (int hop = 0;; ++hop) {
        switch (reqMethod) {
        case METHOD_GET: reply = m_pManagerHttps->get(*m_pRequestHttps); break;
        case METHOD_POST: reply = m_pManagerHttps->post(*m_pRequestHttps, body); break;
        case METHOD_HEAD: reply = m_pManagerHttps->head(*m_pRequestHttps); break;
        default: reply = m_pManagerHttps->deleteResource(*m_pRequestHttps); break;
        }
        if (!Wait(reply))
            break;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (!m_options.followRedirects || status < 300 || status >= 400 || location.isEmpty())
            break;
        const QUrl next = reply->url().resolved(location);
        if (hop + 1 >= kMaxRedirects ||
            (isUrlProtocol(reply->url(), QStringLiteral("https")) && !isUrlProtocol(next, QStringLiteral("https"))) ||
            (!isUrlProtocol(next, QStringLiteral("http")) && !isUrlProtocol(next, QStringLiteral("https")))) {
            LogManager::GetInstance()->Msg(3, "redirect refused (hop %d)", hop + 1);
            break;
        }
        reply->deleteLater();
        QNetworkRequest req(*m_pRequestHttps);
        req.setUrl(next);
        // A hop through another host: what the API host answers at the end
        // was asked by that host (without the login), not by this user.
        m_onApiOrigin = m_onApiOrigin && FromApiOrigin(next);
        if (!SameAuthority(origin, next)) {
            // Another host: the login headers stay behind.
            for (const QByteArray& name : req.rawHeaderList())
                if (name.compare("cookie", Qt::CaseInsensitive) == 0)
                    req.setRawHeader(name, QByteArray());
        }
        *m_pRequestHttps = req;
        if (reqMethod == METHOD_POST && (status == 301 || status == 302 || status == 303)) {
            reqMethod = METHOD_GET;
            body.clear();
        }
    }
    if (jar)
        m_cookies = jar->getCookies();
    m_Etag = QString::fromLatin1(reply->rawHeader("ETag"));
    return ReplyFinishHttpsRequest(reply, reRes);
}

int CRequestHttps::SendRequest(QString strUrl, int reqMethod, QMap<QString, QString> header, QByteArray body,
                               QByteArray& reRes) {
    return SendRequest(strUrl, reqMethod, header, body, reRes, false);
}

int CRequestHttps::ReplyFinishHttpsRequest(QNetworkReply* Reply, QByteArray& reRes) {
    int result = -1;
    TakeBody(Reply);
    const QVariant status = Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (m_ending != Ending::Finished) {
        // Given up (logged then): nothing of it is an answer.
    } else if (status.isValid() && status.toInt() == 200 && Reply->error() != QNetworkReply::NoError) {
        // A 200 whose body broke off (time-out, connection lost) is no answer either.
        LogManager::GetInstance()->Msg(1, "reply from %s cut off: %s", Reply->url().host().toUtf8().constData(),
                                       AddressesForLog(Reply->errorString()).toUtf8().constData());
    } else if (status.isValid()) {
        reRes = m_body;
        if (status.toInt() == 200) {
            if (m_options.accountChecks && m_onApiOrigin && FromApiOrigin(Reply->url())) {
                IsAccountAbnoraml(reRes);
                IsAccountLogout(reRes);
            }
            result = 0;
        }
    } else {
        LogManager::GetInstance()->Msg(1, "request failed: %s (%s)",
                                       AddressesForLog(Reply->errorString()).toUtf8().constData(),
                                       AddressForLog(Reply->url().toString()).toUtf8().constData());
    }
    if (reRes.contains("404"))
        LogManager::GetInstance()->Msg(1, "url is error");
    Reply->deleteLater();
    return result;
}

bool CRequestHttps::FromApiOrigin(const QUrl& url) const {
    // Where this request's calls to the API go: the configured base,
    // rewritten as its URL was.
    QString api = ServiceConfig::Current().apiBase;
    if (m_options.rewriteUrl)
        ConfigUrl(api);
    const QString origin = ServiceConfig::OriginOf(QUrl(api));
    return !origin.isEmpty() && origin == ServiceConfig::OriginOf(url);
}

namespace {
// The top-level object of a reply that reports a failure; false when the
// body is not a JSON object or reports success.
bool FailedReply(const QByteArray& body, QJsonObject& obj) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    obj = doc.object();
    const QJsonValue state = obj.value(QLatin1String("state"));
    if (state.isBool())
        return !state.toBool();
    return JsonNumber::Int(state) == 0;
}

int IntOf(const QJsonObject& obj, const char* key) {
    return JsonNumber::Int(obj.value(QLatin1String(key)));   // 0 when absent, no number or out of range
}
}   // namespace

void CRequestHttps::IsAccountAbnoraml(const QByteArray& body) {
    QJsonObject obj;
    if (!FailedReply(body, obj))
        return;
    const int code = IntOf(obj, "code");
    if (code != 911 && IntOf(obj, "errcode") != 911)
        return;
    const QString url = obj.value(QLatin1String("data")).toObject().value(QLatin1String("url")).toString();
    // Only a web page may be handed on to the host to open.
    const QUrl parsed(url, QUrl::StrictMode);
    CUserAbnoramlInfor infor;
    infor.abnormal = true;
    if (parsed.isValid() && (isUrlProtocol(parsed, QStringLiteral("http")) || isUrlProtocol(parsed, QStringLiteral("https"))))
        infor.url = url;
    else if (!url.isEmpty())
        LogManager::GetInstance()->Msg(3, "appeal address refused: not a web address");
    DataCenter::getInstance()->SetUserAbnormalData(infor);
    LogManager::GetInstance()->Msg(3, "911");
}

void CRequestHttps::IsAccountLogout(const QByteArray& body) {
    QJsonObject obj;
    if (!FailedReply(body, obj))
        return;
    const int errNo = IntOf(obj, "errno");
    const int errNo2 = IntOf(obj, "errNo");
    const QString message = obj.contains(QLatin1String("error")) ? obj.value(QLatin1String("error")).toString()
                                                                  : obj.value(QLatin1String("error_msg")).toString();
    if ((errNo != 99 && errNo2 != 990001) || !message.contains(QStringLiteral("重新登录")))
        return;
    LogManager::GetInstance()->Msg(3, "user is logout, errno is %d, errorNo is %d, error is %s", errNo, errNo2,
                                   message.toUtf8().constData());
    CLogoutInfor logout;
    DataCenter::getInstance()->GetLogoutInfor(logout);
    if (!logout.m_status) {
        logout.m_status = true;
        DataCenter::getInstance()->SetLogoutInfor(logout);
    }
}
