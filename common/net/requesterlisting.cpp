// Folder listing by pages and a few small helpers of the client.
#include "requester.h"

#include "dirnode.h"
#include "filenode.h"
#include "jsonnumber.h"
#include "log.h"
#include "requesthttps.h"
#include "serviceconfig.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QThread>

namespace {
// The page size serves as the request limit, as the step of the offsets, and to count pages in
// GetDirNode.
constexpr int kListPage = 100;
constexpr int kListTries = 2;
// The pause grows with each attempt: 500 ms after the first failure and 1000 ms after the second.
constexpr int kListRetryMs = 500;

// A text field that the service may also send as a number; a number out of
// the 64-bit range is missing ("").
QString Text(const QJsonValue& value) {
    // A number is cut to an integer, so 12.7 becomes "12".
    if (value.isDouble()) {
        qint64 n = 0;
        return JsonNumber::ToInt64(value, JsonNumber::Fraction::Cut, n) ? QString::number(n) : QString();
    }
    return value.toString();
}

// A size sent as a text or a number; 0 when it is neither, or out of range.
qint64 Size(const QJsonValue& value) {
    // A text size goes through toLongLong, so a non-numeric text gives 0.
    return value.isString() ? value.toString().toLongLong() : JsonNumber::Int64(value, 0, JsonNumber::Fraction::Cut);
}
}   // namespace

bool Requester::IsSegmentSupported(QString /*url*/) {
    return true;
}


// Returns 1 for any JSON object, whether it reports success or not; callers tell the two apart by
// whether param or message was filled. On success param holds the form-encoded decode pair.
int Requester::ParsePlay(QByteArray& result, QString& param, QString& message) {
    QJsonObject obj;
    if (!ParseObject(result, obj))
        return -1;
    if (obj.value(QLatin1String("state")).toBool()) {
        param = QString::fromLatin1(FormBody({{QStringLiteral("decode"), obj.value(QLatin1String("data")).toString()}}));
    } else {
        message = obj.value(QLatin1String("error")).toString();
    }
    return 1;
}

namespace {
// The listing's query of page `page` of folder `id`.
Requester::Form ListQuery(const QString& userId, const QString& id, int page, const Requester::Listing& listing) {
    // The user id is parsed with toLongLong and printed again, so a non-numeric id is sent as 0.
    Requester::Form query{{QStringLiteral("user_id"), QString::number(userId.toLongLong())},
                          {QStringLiteral("show_dir"), listing.picturesOnly ? QStringLiteral("0") : QStringLiteral("1")}};
    if (listing.picturesOnly) {
        query.append({QStringLiteral("cur"), QStringLiteral("1")});
        query.append({QStringLiteral("type"), QStringLiteral("2")});
    }
    query.append({QStringLiteral("limit"), QString::number(kListPage)});
    // Offsets count entries, not pages: page 3 starts at offset 300.
    query.append({QStringLiteral("offset"), QString::number(page * kListPage)});
    query.append({QStringLiteral("aid"), QStringLiteral("1")});
    query.append({QStringLiteral("cid"), id});
    query.append({QStringLiteral("asc"), QStringLiteral("1")});
    query.append({QStringLiteral("o"), QStringLiteral("file_name")});
    query.append({QStringLiteral("record_open_time"), QStringLiteral("1")});
    if (listing.picturesOnly)
        query.append({QStringLiteral("custom_order"), QStringLiteral("1")});
    return query;
}

// Type words of files the thumbnail host does not render.
bool Unrendered(const QString& ico) {
    return ico == QLatin1String("raw") || ico == QLatin1String("svg") || ico == QLatin1String("img");
}
}   // namespace

// Tries at most twice and returns dirNode's total either way, so a page that failed both times
// returns whatever total dirNode already held.
int Requester::LoadPage(QString id, int page, CDirNode& dirNode) {
    const QString url =
        Url(ServiceConfig::Current().apiBase, QStringLiteral("/pc/ufile/files"), ListQuery(UserId(), id, page, {}));
    for (int attempt = 1; attempt <= kListTries; ++attempt) {
        QByteArray body;
        const int rc = Follow(CRequestHttps::METHOD_GET, url, QByteArray(), body);
        if (rc == 0) {
            // ParseDir's result is ignored: a reply that carries an error number still ends the
            // retries.
            ParseDir(body, id, page, dirNode);
            break;
        }
        LogManager::GetInstance()->Msg(1, "load page failed:%d!", rc);
        QThread::msleep(kListRetryMs * attempt);
    }
    return dirNode.GetTotal();
}

int Requester::LoadPicturePage(QString id, int page, CDirNode& dirNode) {
    QString userId;
    // Requires a cookie in the login headers, while LoadPage sends its request without this check.
    if (LoginHeaders(&userId).value(QStringLiteral("cookie")).isEmpty())
        return -1;   // no login: nothing is sent
    const Listing pictures = Listing::Pictures();
    const QString url = Url(ServiceConfig::Current().apiBase, QStringLiteral("/pc/ufile/files"),
                            ListQuery(userId, id, page, pictures));
    QByteArray body;
    if (Follow(CRequestHttps::METHOD_GET, url, QByteArray(), body) != 0)
        return -1;
    return ParseDir(body, id, page, dirNode, pictures) > 0 ? 1 : -1;
}

int Requester::ParseDir(QByteArray stream, QString id, int page, CDirNode& dirNode, const Listing& listing) {
    QJsonObject obj;
    // In picture listings a reply without "errno" is accepted; in folder listings it reads as -1
    // and is rejected.
    const int missing = listing.picturesOnly ? 0 : -1;   // what an absent "errno" reads as
    if (!ParseObject(stream, obj) || JsonNumber::Int(obj.value(QLatin1String("errno")), missing) != 0)
        return -1;
    dirNode.SetId(id);
    // Id, total and page are overwritten by each parsed page, so after several pages they reflect
    // the last one.
    dirNode.SetTotal(JsonNumber::Int(obj.value(QLatin1String("count"))));
    dirNode.SetPage(page);
    for (const QJsonValue& item : obj.value(QLatin1String("data")).toArray())
        ParseNode(item.toObject(), dirNode, listing);
    return 1;
}

int Requester::ParseNode(QJsonObject jsonObj, CDirNode& dirNode, const Listing& listing) {
    const QString kind = Text(jsonObj.value(QLatin1String("fc")));
    // Picture listings keep only files that have a thumbnail, a rendered type and a size up to
    // kMaxListedPicture; anything else returns 0 and is not added.
    if (listing.picturesOnly &&
        (kind != QLatin1String("1") || jsonObj.value(QLatin1String("thumb")).toString().isEmpty() ||
         Unrendered(Text(jsonObj.value(QLatin1String("ico")))) ||
         Size(jsonObj.value(QLatin1String("fs"))) > kMaxListedPicture))
        return 0;
    // The node handed to AppendChild is a local of this call and ends when the call returns.
    CDirNode folder;
    CFileNode file;
    CNode* node = nullptr;
    if (kind == QLatin1String("0")) {
        node = &folder;
    } else if (kind == QLatin1String("1")) {
        file.SetHash(jsonObj.value(QLatin1String("sha1")).toString());
        const QString thumb = jsonObj.value(QLatin1String("thumb")).toString();
        if (!thumb.isEmpty())
            file.SetThumbUrl(thumb);
        const QJsonValue size = jsonObj.value(QLatin1String("fs"));
        // The size is set only when "fs" reads as non-empty text; otherwise the node keeps its own
        // size.
        if (!Text(size).isEmpty())
            file.SetSize(Size(size));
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
    // The quit flag is checked before each request, not during one. A stop returns 0; finishing
    // returns 1 even when some pages failed.
    const auto stopped = [pQuitFlag]() { return pQuitFlag && *pQuitFlag; };
    if (stopped())
        return 0;
    const int total = LoadPage(id, page, dirNode);
    // Further pages are loaded only when the total exceeds one page, and they always start at page
    // 1 whatever page was passed; e.g. a total of 250 gives 3 pages, so pages 1 and 2 follow.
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
