// The document viewer's client operations: the task list behind a page's
// download button turned into the entries of a download record.
#include "requester.h"

#include "common.h"
#include "mainrecord.h"

#include <QJsonArray>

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
