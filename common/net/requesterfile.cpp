// File details, deletion, the content-supervision check and the
// reachability probe.
#include "requester.h"

#include "filenode.h"
#include "jsonnumber.h"
#include "log.h"
#include "requesthttps.h"
#include "serviceconfig.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
// Deletion requests with more ids than this are refused locally, before anything is sent; exactly
// 1000 ids still go out in one request.
constexpr int kMaxDeleteIds = 1000;
constexpr qint64 kProbeGapSecs = 4;   // at most one probe per 5 s

// A reply that states a failure outright ("state" false or 0); a reply
// without "state" counts as an answer.
bool RefusedReply(const QJsonObject& obj) {
    const QJsonValue state = obj.value(QLatin1String("state"));
    if (state.isUndefined() || state.isNull())
        return false;
    // A boolean refuses only when false; any other type is read with JsonNumber::Int and refuses
    // only when that gives 0, so "state": 2 counts as an answer.
    return state.isBool() ? !state.toBool() : JsonNumber::Int(state) == 0;
}
}   // namespace

// Fills pNode from the category details of its id and returns 1, or -1 when there is no node, no
// login headers, a failed request, or a refused or unreadable reply.
int Requester::GetDetailInfor(CNode* pNode) {
    if (!pNode || LoginHeaders().isEmpty())
        return -1;
    QByteArray body;
    const int rc = Follow(CRequestHttps::METHOD_GET,
                          Url(ServiceConfig::Current().apiBase, QStringLiteral("/pc/category/get"),
                              {{QStringLiteral("cid"), pNode->GetId()}}),
                          QByteArray(), body);
    if (rc != 0)
        return -1;
    return ParseDirDetail(body, pNode) > 0 ? 1 : -1;
}

int Requester::ParseDirDetail(QByteArray stream, CNode* pNode) {
    QJsonObject obj;
    // A refusal carries no details: the node keeps what it knows.
    if (!pNode || !ParseObject(stream, obj) || RefusedReply(obj))
        return -1;
    // Name, pick code and hash are filled in only for a node with no name yet, so an already named
    // node keeps its own values even when the reply differs.
    if (pNode->GetName().isEmpty()) {
        pNode->SetName(obj.value(QLatin1String("file_name")).toString());
        pNode->SetPickCode(obj.value(QLatin1String("pick_code")).toString());
        // Type 1 marks a file (GetMusicPlayParam sets it before calling); the hash is stored only
        // when the node really is a CFileNode.
        if (pNode->GetType() == 1) {
            if (auto* file = qobject_cast<CFileNode*>(pNode))
                file->SetHash(obj.value(QLatin1String("sha1")).toString());
        }
    }
    const QJsonArray paths = obj.value(QLatin1String("paths")).toArray();
    if (!paths.isEmpty()) {
        // The last entry of "paths" is taken as the direct parent; an empty or missing file_id
        // there becomes "0".
        QString pid = paths.last().toObject().value(QLatin1String("file_id")).toString();
        if (pid.isEmpty())
            pid = QStringLiteral("0");
        // An existing parent is replaced only when it is empty or holds an underscore; any other
        // parent already set is kept.
        if (pNode->GetParent().isEmpty() || pNode->GetParent().contains(QLatin1Char('_')))
            pNode->SetParent(pid);
    }
    return 1;
}

// Copies the reply's "error" text into message and returns its "state"; a reply that is not a JSON
// object returns false and leaves message untouched.
bool ParseDeleteFolderResponse(QByteArray stream, QString& message) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(stream, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject obj = doc.object();
    message = obj.value(QLatin1String("error")).toString();
    // toBool gives false for a missing or numeric state, so only a JSON true counts as success.
    const bool state = obj.value(QLatin1String("state")).toBool();
    LogManager::GetInstance()->Msg(1, "get token, state:%d error:%s", state ? 1 : 0, message.toUtf8().constData());
    return state;
}

bool Requester::DeleteFiles(QStringList file_id_list, QString& message) {
    if (file_id_list.isEmpty())
        return true;
    if (file_id_list.size() > kMaxDeleteIds) {
        message = QStringLiteral("删除文件(夹)个数不能超过%1!").arg(kMaxDeleteIds);
        return false;
    }
    QByteArray body;
    const int rc = Follow(CRequestHttps::METHOD_POST, ServiceConfig::Current().apiBase + QLatin1String("/pc/rb/delete"),
                          FormBody({{QStringLiteral("user_id"), UserId()},
                                    {QStringLiteral("file_ids"), file_id_list.join(QLatin1Char(','))}}),
                          body, true);
    if (rc != 0)
        return false;
    return ParseDeleteFolderResponse(body, message);
}

int Requester::ParseForbidden(QByteArray stream, int& msgCode, QString& msg, QString& appeal_unique_ids,
                              QString& label) {
    QJsonObject obj;
    if (!ParseObject(stream, obj))
        return -1;
    msg = obj.value(QLatin1String("msg")).toString();
    msgCode = JsonNumber::Int(obj.value(QLatin1String("code")));
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    appeal_unique_ids = data.value(QLatin1String("appeal_unique_ids")).toString();
    label = data.value(QLatin1String("label")).toString();
    return 1;
}

bool Requester::IsForbidden(QString pick, int& msgCode, QString& msg, QString& appeal_unique_ids, QString& label) {
    if (pick.isEmpty())
        return false;
    QByteArray body;
    const int rc = Follow(CRequestHttps::METHOD_POST,
                          ServiceConfig::Current().apiBase + QLatin1String("/pc/ufile/supervision"),
                          FormBody({{QStringLiteral("module"), QStringLiteral("10")},
                                    {QStringLiteral("pickcode"), pick},
                                    {QStringLiteral("preview_type"), QStringLiteral("pic")}}),
                          body);
    // A failed request or an unparsable reply counts as not blocked, so a check that could not run
    // does not stop the file.
    if (rc != 0 || ParseForbidden(body, msgCode, msg, appeal_unique_ids, label) < 0)
        return false;
    // Any non-zero code blocks, except 430004, which blocks only under the OnlyZero rule of the
    // photo options; e.g. 430004 under the video options is not blocked, while 2002 is blocked
    // under either rule.
    const bool onlyZero = GetOptions().supervision == SupervisionRule::OnlyZero;
    const bool blocked = msgCode != 0 && (onlyZero || msgCode != 430004);
    if (blocked)
        LogManager::GetInstance()->Msg(3, "file is blocked: %s (%d)", msg.toUtf8().constData(), msgCode);
    return blocked;
}

bool Requester::IsOnline() {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // m_lastCheckTime is set before the request, so a failed probe also holds off the next one;
    // inside the gap the last result is returned unchanged. E.g. a probe at t=10 allows the next
    // one at t=15 at the earliest.
    if (now - m_lastCheckTime > kProbeGapSecs) {
        m_lastCheckTime = now;
        QByteArray body;
        const int rc = Follow(CRequestHttps::METHOD_GET,
                              Url(ServiceConfig::Current().uploadBase, QStringLiteral("/3.0/getuploadinfo.php"),
                                  {{QStringLiteral("src"), QStringLiteral("player")}}),
                              QByteArray(), body);
        // Only the transport result counts: any reply with rc 0 means online, whatever its body
        // says.
        m_bOnline = rc == 0;
        if (!m_bOnline)
            LogManager::GetInstance()->Msg(3, "!!! check the network is offline");
    } else {
        LogManager::GetInstance()->Msg(1, "network probe skipped: the last one is recent");
    }
    return m_bOnline;
}
