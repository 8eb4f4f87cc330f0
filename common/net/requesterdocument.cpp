// The document viewer's client operations: the preview page of a document
// and the task list behind a page's download button turned into the entries
// of a download record.
#include "requester.h"

#include "common.h"
#include "jsonnumber.h"
#include "mainrecord.h"
#include "requesthttps.h"
#include "serviceconfig.h"

#include <QJsonArray>

int Requester::GetPreviewURL(const QString& pickCode, QString& url, QString& message) {
    const QString address = Url(ServiceConfig::Current().apiBase, QStringLiteral("/pc/ufile/document"),
                                {{QStringLiteral("pickcode"), pickCode}});
    CRequestHttps request(CRequestHttps::Options::Document());
    QByteArray reply;
    if (request.SendRequest(address, CRequestHttps::METHOD_GET, LoginHeaders(), QByteArray(), reply) != 0)
        return -1;
    return ParsePreviewURL(reply, url, message) == 1 ? 1 : -1;
}

int Requester::ParsePreviewURL(const QByteArray& body, QString& url, QString& message) {
    QJsonObject obj;
    if (!ParseObject(body, obj))
        return -1;
    if (JsonNumber::Int(obj.value(QLatin1String("code"))) != 0) {
        message = obj.value(QLatin1String("message")).toString();
        return -1;
    }
    // A success without an address shows nothing: it is no success.
    const QString address = obj.value(QLatin1String("data")).toObject().value(QLatin1String("prew_url")).toString();
    if (address.isEmpty())
        return -1;
    url = address;
    return 1;
}

void Requester::GetFileList(const QByteArray& json, MainRecord& record) {
    QJsonObject obj;
    if (!ParseObject(json, obj))
        return;   // not a task list: the record stays as it was
    const QJsonArray list = obj.value(QLatin1String("list")).toArray();
    const bool referred = !obj.value(QLatin1String("ref_url")).toString().isEmpty();
    // The count is that of the whole list, so that the window can refuse a
    // list longer than a record holds.
    record.count = list.size();
    record.list.clear();
    for (int i = 0; i < list.size() && i < kMaxDownloadEntries; ++i) {
        const QJsonObject item = list.at(i).toObject();
        DownloadEntry entry;
        // Names are the files' own: kept exactly as the page sent them.
        entry.name = item.value(QLatin1String("n")).toString();
        entry.pick = item.value(QLatin1String("pc")).toString();
        entry.dir = item.value(QLatin1String("is_dir")).toBool(false);
        // A path in the name of a referred list names a file inside a folder.
        if (referred && entry.name.contains(QLatin1Char('/')))
            entry.dir = false;
        record.list.append(entry);
    }
}
