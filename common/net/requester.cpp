/*
 * Implements the shared service client. It is a mutex-guarded singleton whose operations take
 * headers from the data center's login, send one CRequestHttps per call and read the reply as a
 * top-level JSON object. PostForm, GetQuery and Follow are the common send paths, while FormBody
 * and Url build bodies and query strings. The options from GetOptions choose the play endpoint and
 * how replies and id lists are read.
 */
#include "requester.h"

#include "datacenter.h"
#include "eckestu.h"
#include "jsonnumber.h"
#include "log.h"
#include "playerror.h"
#include "requesthttps.h"
#include "serviceconfig.h"
#include "supervisionrecord.h"
#include "sync.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QUrl>

Requester* Requester::m_this = nullptr;

namespace {
QMutex s_instanceMutex;
}   // namespace

Requester* Requester::getInstance() {
    // The lock means two threads calling for the first time still create only one instance.
    Sync lock(&s_instanceMutex);
    if (!m_this)
        m_this = new Requester;
    return m_this;
}

void Requester::destroyInstance() {
    Sync lock(&s_instanceMutex);
    delete m_this;
    m_this = nullptr;
}

bool Requester::ParseObject(const QByteArray& body, QJsonObject& obj) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    // A top-level array or scalar counts as unreadable, and `obj` is left as it was.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    obj = doc.object();
    return true;
}

// Success needs transport result 0, a JSON object and a boolean "state" of true; a numeric state
// such as 1 reads as false.
bool Requester::StateOf(int transport, const QByteArray& body) {
    QJsonObject obj;
    return transport == 0 && ParseObject(body, obj) && obj.value(QLatin1String("state")).toBool();
}

// Keys and values are both percent-encoded, so {("a","x y"),("b","1&2")} becomes
// "a=x%20y&b=1%262". An empty form gives an empty body.
QByteArray Requester::FormBody(const Form& pairs) {
    QByteArray body;
    for (const auto& p : pairs) {
        if (!body.isEmpty())
            body.append('&');
        body.append(QUrl::toPercentEncoding(p.first));
        body.append('=');
        body.append(QUrl::toPercentEncoding(p.second));
    }
    return body;
}

QMap<QString, QString> Requester::LoginHeaders(QString* userId) {
    CLoginInfor login;
    DataCenter::getInstance()->GetLoginInfor(login);
    if (userId)
        *userId = login.m_userId;
    // The login's cookie map is used as the whole header map.
    return login.m_cookie;
}

QString Requester::UserId() {
    QString userId;
    LoginHeaders(&userId);
    return userId;
}

QMap<QString, QString> Requester::RequestHeaders(bool typed) {
    QMap<QString, QString> header = LoginHeaders();
    if (typed)
        header.insert(QStringLiteral("Content-Type"),
                      QStringLiteral("application/x-www-form-urlencoded;charset=UTF-8"));
    return header;
}

int Requester::PostForm(const QString& base, const QString& path, const Form& form, QByteArray& reply, bool typed) {
    const QMap<QString, QString> header = RequestHeaders(typed);
    CRequestHttps request(SendOptions());
    return request.SendRequest(base + path, CRequestHttps::METHOD_POST, header, FormBody(form), reply, nullptr);
}

void Requester::GetPlayParam(QString id, QString& param, QString& message) {
    if (GetOptions().musicPlay)
        GetMusicPlayParam(id, param, message);
    else
        GetVideoPlayParam(id, param, message);
}

// Without a pick code it returns before sending, and `param`, `message` and the last error stay
// unchanged.
void Requester::GetVideoPlayParam(const QString& id, QString& param, QString& message) {
    QString userId;
    QMap<QString, QString> header = LoginHeaders(&userId);
    QString pickCode;
    DataCenter* dc = DataCenter::getInstance();
    dc->GetPickCode(id, pickCode);
    if (pickCode.isEmpty())
        return;

    QJsonObject request;
    request.insert(QStringLiteral("format"), QStringLiteral("app"));
    request.insert(QStringLiteral("user_id"), userId);
    request.insert(QStringLiteral("pickcode"), pickCode);
    request.insert(QStringLiteral("definition_filter"), QStringLiteral("1"));
    request.insert(QStringLiteral("appversion"), dc->GetMainAppVersion());
    QString text = QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
    QMap<QString, QString> form;
    // The JSON request goes through get_mkestu_encode and travels as the form's "data" field. The
    // body passed below is empty.
    form.insert(QStringLiteral("data"), get_mkestu_encode(text));

    QByteArray body;
    CRequestHttps http(SendOptions());
    const int rc = http.SendRequest(ServiceConfig::Current().apiBase + QLatin1String("/pc/video/play"),
                                    CRequestHttps::METHOD_POST, header, QByteArray(), body, &form);
    QJsonObject obj;
    // A failed send or a non-object reply stores nothing.
    if (rc != 0 || !ParseObject(body, obj))
        return;
    if (obj.value(QLatin1String("state")).toBool()) {
        param = obj.value(QLatin1String("data")).toString();
        dc->SetLastError(PLAY_ERROR_NONE, QString());
        return;
    }
    message = obj.value(QLatin1String("error")).toString();
    const int n = JsonNumber::Int(obj.value(QLatin1String("errno")));
    CUserAbnoramlInfor abnormal;
    dc->GetUserAbnormalData(abnormal);
    CLogoutInfor logout;
    dc->GetLogoutInfor(logout);
    // During an abnormal account state or a logout, only `message` is set and the last error stays
    // as it was.
    if (abnormal.abnormal || logout.m_status)
        return;
    // errno 409 maps to transcoding, 2002 and 2003 to forbidden, and anything else to the plain
    // message. A missing errno reads as 0 and so also gives the message.
    const int code = n == 409 ? PLAY_ERROR_TRANSCODING
                              : (n == 2002 || n == 2003 ? PLAY_ERROR_FORBIDDEN : PLAY_ERROR_MESSAGE);
    // The displays read a blocked file's text as a content-check record.
    dc->SetLastError(code, code == PLAY_ERROR_FORBIDDEN ? SupervisionRecord::PlainMessage(message) : message);
}

int Requester::GetVideoTransCode(QString sha1, int& count, int& time, int& priority, int& status, int& result) {
    const QString url = ServiceConfig::Current().transcodeBase +
                        QLatin1String("/api/1.0/pc/1.0/trans_code/check_transcode_job?sha1=") +
                        QString::fromLatin1(QUrl::toPercentEncoding(sha1));
    QByteArray body;
    CRequestHttps http(SendOptions());
    const int rc = http.SendRequest(url, CRequestHttps::METHOD_GET, LoginHeaders(), QByteArray(), body, nullptr);
    QJsonObject obj;
    // The outputs change only when the reply parses, and a missing field reads as 0.
    if (rc == 0 && ParseObject(body, obj)) {
        result = JsonNumber::Int(obj.value(QLatin1String("result")));
        status = JsonNumber::Int(obj.value(QLatin1String("status")));
        count = JsonNumber::Int(obj.value(QLatin1String("count")));
        time = JsonNumber::Int(obj.value(QLatin1String("time")));
        priority = JsonNumber::Int(obj.value(QLatin1String("priority")));
    }
    return rc;
}

bool Requester::PushTranscode(QString pickCode) {
    const QString userId = UserId();
    QByteArray body;
    const int rc = PostForm(ServiceConfig::Current().apiBase, QStringLiteral("/pc/ufile/video_push"),
                            {{QStringLiteral("user_id"), userId}, {QStringLiteral("op"), QStringLiteral("vip_push")},
                             {QStringLiteral("pickcode"), pickCode}},
                            body);
    return StateOf(rc, body);
}

int Requester::GetNoTranscodedIds(QString id, int& total, QStringList& ids) {
    const QString userId = UserId();
    QByteArray body;
    const int rc = PostForm(ServiceConfig::Current().apiBase, QStringLiteral("/pc/video/is_transcoded"),
                            {{QStringLiteral("user_id"), userId}, {QStringLiteral("fid"), id}}, body);
    QJsonObject obj;
    if (rc != 0 || !ParseObject(body, obj))
        return rc;
    const QJsonValue state = obj.value(QLatin1String("state"));
    const int stateNumber = JsonNumber::Int(state);
    // A boolean state is taken as it stands. A numeric state of 2 is accepted only with
    // untranscodedAnyState, and a string or fractional state reads 0 and is rejected.
    const bool accepted = state.isBool() ? state.toBool()
                                         : (GetOptions().untranscodedAnyState ? stateNumber != 0 : stateNumber == 1);
    if (accepted) {
        total = JsonNumber::Int(obj.value(QLatin1String("count")));
        // `ids` is appended to, not cleared. An entry that repeats one the caller already had is
        // skipped too.
        for (const QJsonValue& v : obj.value(QLatin1String("data")).toArray()) {
            QString item = v.toString();
            qint64 number = 0;
            // A number has no string form here. It is cut toward zero, so 12.7 gives "12", and any
            // other type stays empty and is skipped.
            if (item.isEmpty() && JsonNumber::ToInt64(v, JsonNumber::Fraction::Cut, number))
                item = QString::number(number);
            if (!item.isEmpty() && !ids.contains(item))
                ids.append(item);
        }
    }
    return rc;
}

bool Requester::PushToTranscodeQueue(QStringList& ids) {
    const QString userId = UserId();
    QString list = ids.join(QLatin1Char(','));
    // With the option, {"a","b"} becomes "a,b,". An empty list sends "" either way.
    if (GetOptions().idListTrailingComma && !ids.isEmpty())
        list += QLatin1Char(',');
    QByteArray body;
    const int rc = PostForm(ServiceConfig::Current().apiBase, QStringLiteral("/pc/video/batch_push"),
                            {{QStringLiteral("user_id"), userId}, {QStringLiteral("file_ids"), list}}, body);
    return StateOf(rc, body);
}

QString Requester::Url(const QString& base, const QString& path, const Form& query) {
    if (query.isEmpty())
        return base + path;
    return base + path + QLatin1Char('?') + QString::fromLatin1(FormBody(query));
}

int Requester::GetQuery(const QString& base, const QString& path, const Form& form, QByteArray& reply,
                        int deadlineMs) {
    // A deadline of 0 or below keeps the options' own deadline.
    CRequestHttps request(deadlineMs > 0 ? SendOptions().Within(deadlineMs) : SendOptions());
    return request.SendRequest(Url(base, path, form), CRequestHttps::METHOD_GET, LoginHeaders(), QByteArray(), reply,
                               nullptr);
}

int Requester::Follow(int method, const QString& url, const QByteArray& body, QByteArray& reply, bool typed,
                      bool noHttps) {
    // Uses the options in force at the time of the call.
    return Follow(method, url, body, reply, typed, noHttps, SendOptions());
}

int Requester::Follow(int method, const QString& url, const QByteArray& body, QByteArray& reply, bool typed,
                      bool noHttps, const CRequestHttps::Options& options) {
    QMap<QString, QString> header = RequestHeaders(typed);
    // When `typed`, RequestHeaders has already set the charset variant. A typed GET also carries
    // that header.
    if (method == CRequestHttps::METHOD_POST && !typed)   // the form send's default type
        header.insert(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
    CRequestHttps request(options);
    return request.SendRequest(url, method, header, body, reply, noHttps);
}
