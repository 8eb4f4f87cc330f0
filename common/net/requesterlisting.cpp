// Folder listing by pages and a few small helpers of the client.
#include "requester.h"

#include "dirnode.h"
#include "filenode.h"
#include "log.h"
#include "requesthttps.h"
#include "serviceconfig.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QThread>

namespace {
constexpr int kListPage = 100;
constexpr int kListTries = 2;
constexpr int kListRetryMs = 500;

// A text field that the service may also send as a number.
QString Text(const QJsonValue& value) {
    if (value.isDouble())
        return QString::number(static_cast<qint64>(value.toDouble()));
    return value.toString();
}

qint64 Size(const QJsonValue& value) {
    return value.isString() ? value.toString().toLongLong() : static_cast<qint64>(value.toDouble());
}
}   // namespace

bool Requester::IsSegmentSupported(QString /*url*/) {
    return true;
}

bool Requester::IsExsit(QString hash) {
    // The hash names a file inside the folder, nothing else.
    if (hash.isEmpty() || hash.contains(QLatin1Char('/')) || hash == QLatin1String(".") ||
        hash == QLatin1String(".."))
        return false;
    return QFileInfo(m_excutePath + QLatin1String("/thumb/") + hash).isFile();
}

int Requester::ParsePlay(QByteArray& result, QString& param, QString& message) {
    QJsonObject obj;
    if (!ParseObject(result, obj))
        return -1;
    if (obj.value(QLatin1String("state")).toBool()) {
        param = QStringLiteral("cookie=%1&decode=%2")
                    .arg(LoginHeaders().value(QStringLiteral("cookie")), obj.value(QLatin1String("data")).toString());
    } else {
        message = obj.value(QLatin1String("error")).toString();
    }
    return 1;
}

int Requester::LoadPage(QString id, int page, CDirNode& dirNode) {
    const QString url = Url(ServiceConfig::Current().apiBase, QStringLiteral("/pc/ufile/files"),
                            {{QStringLiteral("user_id"), QString::number(UserId().toLongLong())},
                             {QStringLiteral("show_dir"), QStringLiteral("1")},
                             {QStringLiteral("limit"), QString::number(kListPage)},
                             {QStringLiteral("offset"), QString::number(page * kListPage)},
                             {QStringLiteral("aid"), QStringLiteral("1")},
                             {QStringLiteral("cid"), id},
                             {QStringLiteral("asc"), QStringLiteral("1")},
                             {QStringLiteral("o"), QStringLiteral("file_name")},
                             {QStringLiteral("record_open_time"), QStringLiteral("1")}});
    for (int attempt = 1; attempt <= kListTries; ++attempt) {
        QByteArray body;
        if (Follow(CRequestHttps::METHOD_GET, url, QByteArray(), body) == 0) {
            ParseDir(body, id, page, dirNode);
            break;
        }
        LogManager::GetInstance()->Msg(1, "load page failed:%d!", attempt);
        QThread::msleep(kListRetryMs * attempt);
    }
    return dirNode.GetTotal();
}

int Requester::ParseDir(QByteArray stream, QString id, int page, CDirNode& dirNode) {
    QJsonObject obj;
    if (!ParseObject(stream, obj) || obj.value(QLatin1String("errno")).toInt(-1) != 0)
        return -1;
    dirNode.SetId(id);
    dirNode.SetTotal(obj.value(QLatin1String("count")).toInt());
    dirNode.SetPage(page);
    for (const QJsonValue& item : obj.value(QLatin1String("data")).toArray())
        ParseNode(item.toObject(), dirNode);
    return 1;
}

int Requester::ParseNode(QJsonObject jsonObj, CDirNode& dirNode) {
    const QString kind = Text(jsonObj.value(QLatin1String("fc")));
    CDirNode folder;
    CFileNode file;
    CNode* node = nullptr;
    if (kind == QLatin1String("0")) {
        node = &folder;
    } else if (kind == QLatin1String("1")) {
        file.SetHash(jsonObj.value(QLatin1String("sha1")).toString());
        file.SetThumbUrl(jsonObj.value(QLatin1String("thumb")).toString());
        file.SetSize(Size(jsonObj.value(QLatin1String("fs"))));
        node = &file;
    } else {
        return 0;
    }
    node->SetName(jsonObj.value(QLatin1String("fn")).toString());
    node->SetId(Text(jsonObj.value(QLatin1String("fid"))));
    node->SetParent(dirNode.GetId());
    node->SetTime(Text(jsonObj.value(QLatin1String("uet"))));
    node->SetPage(dirNode.GetPage());
    node->SetPickCode(jsonObj.value(QLatin1String("pc")).toString());
    dirNode.AppendChild(node);
    return 1;
}

int Requester::GetDirNode(QString id, int page, CDirNode& dirNode, volatile bool* pQuitFlag) {
    const auto stopped = [pQuitFlag]() { return pQuitFlag && *pQuitFlag; };
    if (stopped())
        return 0;
    const int total = LoadPage(id, page, dirNode);
    if (total > kListPage) {
        const int pages = (total + kListPage - 1) / kListPage;
        for (int next = 1; next < pages; ++next) {
            if (stopped())
                return 0;
            LoadPage(id, next, dirNode);
        }
    }
    return 1;
}
