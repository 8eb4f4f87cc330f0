// Subtitle operations: the subtitles the service offers for a video, the
// user's choice among them, its time offset and the download of one file.
#include "requester.h"

#include "log.h"
#include "jsonnumber.h"
#include "privatefolder.h"
#include "requesthttps.h"
#include "serviceconfig.h"
#include "wholefile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QStandardPaths>

namespace {
// "sync_time": a non-empty string is read as a decimal number (0 when it is
// none), anything else as an integer (0 when absent).
int SyncTime(const QJsonValue& value) {
    if (value.isString() && !value.toString().isEmpty())
        return value.toString().toInt();
    return JsonNumber::Int(value);
}

Subtitle ReadSubtitle(const QJsonObject& item, const QString& autoSid) {
    Subtitle s;
    s.id = item.value(QLatin1String("sid")).toString();
    s.language = item.value(QLatin1String("language")).toString();
    s.title = item.value(QLatin1String("title")).toString();
    s.url = item.value(QLatin1String("url")).toString();
    s.type = item.value(QLatin1String("type")).toString();
    s.fileid = item.value(QLatin1String("file_id")).toString();
    s.sync = SyncTime(item.value(QLatin1String("sync_time")));
    // No choice of the service selects no entry, not one without an id.
    s.autoLoad = !s.id.isEmpty() && s.id == autoSid;
    return s;
}
}   // namespace

int Requester::GetSubtitle(QString pickcode, QList<Subtitle>& subtitles) {
    QByteArray body;
    const int rc = Follow(CRequestHttps::METHOD_GET,
                          Url(ServiceConfig::Current().apiBase, QStringLiteral("/pc/video/subtitle"),
                              {{QStringLiteral("pickcode"), pickcode}}),
                          QByteArray(), body);
    if (rc != 0) {
        LogManager::GetInstance()->Msg(3, "!!! GetSubtitle failed");
        return -1;
    }
    subtitles.clear();
    QJsonObject obj;
    if (!ParseObject(body, obj)) {
        LogManager::GetInstance()->Msg(3, "!!! GetSubtitle failed");
        return -1;
    }
    if (!obj.value(QLatin1String("state")).toBool())
        return 1;
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    const QString autoSid =
        data.value(QLatin1String("autoload")).toObject().value(QLatin1String("sid")).toString();
    for (const QJsonValue& item : data.value(QLatin1String("list")).toArray())
        subtitles.append(ReadSubtitle(item.toObject(), autoSid));
    return 1;
}

int Requester::AttachSubtitle(QString pickCode, QString sid, QString& message) {
    if (pickCode.isEmpty())
        return 0;
    QByteArray body;
    const int rc = Follow(CRequestHttps::METHOD_POST, ServiceConfig::Current().apiBase + QLatin1String("/pc/video/user_subtitle"),
                          FormBody({{QStringLiteral("pickcode"), pickCode},
                                    {QStringLiteral("sid"), sid},
                                    {QStringLiteral("user_id"), UserId()},
                                    {QStringLiteral("action"), QStringLiteral("set")}}),
                          body, true);
    QJsonObject obj;
    if (rc != 0 || !ParseObject(body, obj))
        return -1;
    if (obj.value(QLatin1String("state")).toBool())
        return 1;
    message = obj.value(QLatin1String("error")).toString();
    return -1;
}

int Requester::SetSubtitle(QString pickCode, QString fileid, int syncTime, QString /*message*/, int deadlineMs) {
    if (pickCode.isEmpty())
        return 0;
    QByteArray body;
    const int rc = Follow(CRequestHttps::METHOD_POST,
                          ServiceConfig::Current().apiBase + QLatin1String("/pc/video/user_subtitle_set"),
                          FormBody({{QStringLiteral("pick_code"), pickCode},
                                    {QStringLiteral("subtitle_file_id"), fileid},
                                    {QStringLiteral("user_id"), UserId()},
                                    {QStringLiteral("sync_time"), QString::number(syncTime)}}),
                          body, true, false, deadlineMs > 0 ? SendOptions().Within(deadlineMs) : SendOptions());
    QJsonObject obj;
    if (rc != 0 || !ParseObject(body, obj))
        return -1;
    return obj.value(QLatin1String("state")).toBool() ? 1 : -1;
}

QString Requester::SubtitleFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty() || !QDir().mkpath(base))
        return QString();
    // Only a real folder of this user is used, and only once it is private.
    return EnsurePrivateFolder(base + QLatin1String("/subtitles"));
}

QString Requester::SaveSubtitle(QString url) {
    if (url.isEmpty())
        return QString();
    QByteArray body;
    // The login goes along only to the service's own hosts (CRequestHttps).
    if (Follow(CRequestHttps::METHOD_GET, url, QByteArray(), body, false, true, SendOptions().ForSubtitle()) != 0)
        return QString();
    const QString name = url.contains(QLatin1String(".srt")) || url.contains(QLatin1String("type=srt"))
                             ? QStringLiteral("kestusubtile.srt")
                             : QStringLiteral("kestusubtile.ass");
    const QString folder = SubtitleFolder();
    if (folder.isEmpty()) {
        LogManager::GetInstance()->Msg(3, "no private folder for subtitle files");
        return QString();
    }
    const QString path = QDir(folder).absoluteFilePath(name);
    // Replaced whole on success; a failed write leaves the previous file
    // (never a cut one) and is reported as a failed download.
    QString error;
    if (!WriteWholeFile(path, body, error)) {
        LogManager::GetInstance()->Msg(3, "subtitle file %s cannot be written: %s", name.toUtf8().constData(),
                                       error.toUtf8().constData());
        return QString();
    }
    return path;
}
