// Watch history and watch progress: the "/pc/history" actions.
#include "requester.h"

#include "filenode.h"
#include "jsonnumber.h"
#include "serviceconfig.h"

#include <QJsonArray>
#include <QtGlobal>

namespace {
// A history entry as a new file node, owned by the caller.
CFileNode* ReadEntry(const QJsonObject& item) {
    // The caller owns the returned node and must delete it; LoadHisotryList passes it on through
    // the list.
    auto* node = new CFileNode;
    node->SetName(item.value(QLatin1String("file_name")).toString());
    node->SetPickCode(item.value(QLatin1String("pick_code")).toString());
    node->SetHash(item.value(QLatin1String("sha1")).toString());
    node->SetId(item.value(QLatin1String("file_id")).toString());
    node->SetVideoType(JsonNumber::Int(item.value(QLatin1String("vdi"))));
    // A negative "time" is raised to 0, so the watched position never goes below zero.
    const int watched = qMax(0, JsonNumber::Int(item.value(QLatin1String("time"))));
    // Seconds with a fraction are cut to whole seconds.
    const int duration = JsonNumber::Int(item.value(QLatin1String("play_long")), 0, JsonNumber::Fraction::Cut);
    node->SetPlayLong(watched);
    node->SetWatchKnown(true);   // the service's own record
    node->SetDuration(duration);
    // An entry counts as finished when the position equals the duration or the service sets
    // watch_end to 1; e.g. time 3600 with play_long 3600.9 (cut to 3600) is finished.
    node->SetWatchEnd(watched == duration || JsonNumber::Int(item.value(QLatin1String("watch_end"))) == 1);
    return node;
}
}   // namespace

// Appends to list without clearing it. It returns -1 without login or after a failed request, and
// otherwise 0, even when the reply is unreadable or its state is false (then nothing is appended).
// Only the first 115 entries are requested.
int Requester::LoadHisotryList(QList<CNode*>& list) {
    QString userId;
    if (LoginHeaders(&userId).isEmpty())
        return -1;
    QByteArray body;
    const int rc = GetQuery(ServiceConfig::Current().apiBase, QStringLiteral("/pc/history"),
                            {{QStringLiteral("user_id"), userId},
                             {QStringLiteral("action"), QStringLiteral("list")},
                             {QStringLiteral("category"), QStringLiteral("1")},
                             {QStringLiteral("offset"), QStringLiteral("0")},
                             {QStringLiteral("len"), QStringLiteral("115")}},
                            body);
    if (rc != 0)
        return -1;
    QJsonObject obj;
    if (ParseObject(body, obj) && obj.value(QLatin1String("state")).toBool()) {
        for (const QJsonValue& item : obj.value(QLatin1String("data")).toArray())
            list.append(ReadEntry(item.toObject()));
    }
    return 0;
}

// seconds and watch_end are written only when a JSON reply has state true and carries the fields;
// otherwise they keep the caller's values. answered is true for any JSON reply, and the return is
// the request's code, so 0 can also mean no position is stored.
int Requester::GetWatchProcess(QString pickcode, int& seconds, bool& watch_end, bool* answered) {
    if (answered)
        *answered = false;
    QByteArray body;
    const int rc = GetQuery(ServiceConfig::Current().apiBase, QStringLiteral("/pc/history"),
                            {{QStringLiteral("user_id"), UserId()},
                             {QStringLiteral("action"), QStringLiteral("get_one")},
                             {QStringLiteral("pick_code"), pickcode}},
                            body);
    QJsonObject obj;
    if (rc != 0 || !ParseObject(body, obj))
        return rc;
    if (answered)
        *answered = true;
    if (!obj.value(QLatin1String("state")).toBool())
        return rc;   // no position stored
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    const QJsonValue time = data.value(QLatin1String("time"));
    // An explicit null keeps the caller's seconds; only other values reach JsonNumber::Int.
    if (!time.isNull())
        seconds = JsonNumber::Int(time, -1);   // absent, not a whole number or out of range: -1
    const QJsonValue end = data.value(QLatin1String("watch_end"));
    if (!end.isNull())
        watch_end = end.toBool(false);
    return rc;
}

int Requester::UpdateWatchProcess(QString pickcode, int seconds, bool watch_end, int deadlineMs) {
    // A negative position, such as the -1 that GetWatchProcess gives for an unusable time, is not
    // sent, and the call returns 0 as if it had succeeded.
    if (seconds < 0)
        return 0;
    QByteArray body;
    return GetQuery(ServiceConfig::Current().apiBase, QStringLiteral("/pc/history"),
                    {{QStringLiteral("user_id"), UserId()},
                     {QStringLiteral("action"), QStringLiteral("update")},
                     {QStringLiteral("category"), QStringLiteral("1")},
                     {QStringLiteral("time"), QString::number(seconds)},
                     {QStringLiteral("watch_end"), watch_end ? QStringLiteral("true") : QStringLiteral("false")},
                     {QStringLiteral("pick_code"), pickcode}},
                    body, deadlineMs);
}

// Returns only GetQuery's code; the reply body is never inspected.
int Requester::DeleteHistory(QString pickcode) {
    QByteArray body;
    return GetQuery(ServiceConfig::Current().apiBase, QStringLiteral("/pc/history"),
                    {{QStringLiteral("user_id"), UserId()},
                     {QStringLiteral("action"), QStringLiteral("delete_one")},
                     {QStringLiteral("pick_code"), pickcode}},
                    body);
}

int Requester::ClearHistory() {
    QByteArray body;
    return GetQuery(ServiceConfig::Current().apiBase, QStringLiteral("/pc/history"),
                    {{QStringLiteral("user_id"), UserId()}, {QStringLiteral("action"), QStringLiteral("delete_all")}},
                    body);
}
