// The music player's play operation: pick code, content check, then the
// song's URL from the music play endpoint.
#include "requester.h"

#include "datacenter.h"
#include "filenode.h"
#include "log.h"
#include "playerror.h"
#include "requesthttps.h"
#include "serviceconfig.h"
#include "supervisionrecord.h"

#include <QJsonObject>
#include <QThread>

namespace {
// The play request for song `id` failed (no answer, or no good one): the
// network error is the song's, unless the thread asking was told to stop
// (another song chosen, a new list).
void NetworkFailed(const QString& id) {
    if (!QThread::currentThread()->isInterruptionRequested())
        DataCenter::getInstance()->SetLastError(PLAY_ERROR_NETWORK, QStringLiteral("网络异常"), id);
}
}   // namespace

void Requester::GetMusicPlayParam(const QString& id, QString& param, QString& message) {
    QString userId;
    const QMap<QString, QString> header = LoginHeaders(&userId);
    DataCenter* dc = DataCenter::getInstance();
    QString pick, sha1;
    dc->GetPickCode(id, pick);
    dc->GetSha1(id, sha1);
    if (pick.isEmpty()) {
        CFileNode node;
        node.SetId(id);
        node.SetType(1);
        if (GetDetailInfor(&node) < 0) {
            LogManager::GetInstance()->Msg(3, "Get pickcode failed!");
            return;
        }
        pick = node.GetPickCode();
        sha1 = node.GetHash();
        if (pick.isEmpty()) {
            LogManager::GetInstance()->Msg(3, "pickcode is empty");
            return;
        }
    }
    // A thread asked to stop sends nothing more.
    if (HandleForbiddent(id, pick, sha1) || QThread::currentThread()->isInterruptionRequested())
        return;

    QByteArray body;
    CRequestHttps http(SendOptions());
    const int rc = http.SendRequest(Url(ServiceConfig::Current().apiBase, QStringLiteral("/pc/music/musicplay"),
                                        {{QStringLiteral("user_id"), userId},
                                         {QStringLiteral("topic_id"), QString()},
                                         {QStringLiteral("music_id"), id},
                                         {QStringLiteral("pickcode"), pick}}),
                                    CRequestHttps::METHOD_GET, header, QByteArray(), body);
    if (rc < 0) {
        LogManager::GetInstance()->Msg(3, "get play param failed");
        NetworkFailed(id);
        return;
    }
    QJsonObject obj;
    if (!ParseObject(body, obj)) {
        // A page in place of the answer (a portal or proxy on the way).
        LogManager::GetInstance()->Msg(3, "play param reply is not JSON");
        NetworkFailed(id);
        return;
    }
    if (obj.value(QLatin1String("state")).toBool()) {
        param = obj.value(QLatin1String("url")).toString();
        return;
    }
    message = obj.value(QLatin1String("error")).toString();
    dc->SetLastError(PLAY_ERROR_TRANSCODING, message, id);
}

bool Requester::HandleForbiddent(QString id, QString pick, QString sha1) {
    if (pick.isEmpty())
        return false;
    int msgCode = 0;
    QString msg, appealIds, label;
    if (!IsForbidden(pick, msgCode, msg, appealIds, label))
        return false;
    DataCenter* dc = DataCenter::getInstance();
    if (msgCode == 2002 || msgCode == 2003) {
        // The content-supervision record the error display turns into an
        // appeal link; without a text the display has its own.
        const SupervisionRecord record{msg, msgCode, id, sha1, appealIds, label};
        dc->SetLastError(PLAY_ERROR_FORBIDDEN, msg.isEmpty() ? QString() : record.Build(), id);
    } else {
        dc->SetLastError(PLAY_ERROR_LOAD, msg, id);
    }
    return true;
}
