/*
 * Turns the decoded play-parameter JSON into CPlayInfo: it reads the file name and the user's
 * default definition, then files each video_url entry's URL and title under its definition key,
 * and picks the selection.
 */
#include "playinfo.h"

#include "jsonnumber.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

bool CPlayInfo::Parse(const QByteArray& text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject obj = doc.object();
    userDef = JsonNumber::Int(obj.value(QLatin1String("user_def")));
    fileName = obj.value(QLatin1String("file_name")).toString();
    const QJsonArray list = obj.value(QLatin1String("video_url")).toArray();
    for (const QJsonValue& value : list) {
        const QJsonObject item = value.toObject();
        const int key = JsonNumber::Int(item.value(QLatin1String("definition")));
        // QMap::insert replaces, so when two entries share a definition key, the later entry's URL
        // and title win.
        urls.insert(key, item.value(QLatin1String("url")).toString());
        titles.insert(key, item.value(QLatin1String("title")).toString());
    }
    if (urls.isEmpty())
        return false;
    // With no entry for userDef, the lowest key is taken: keys {1, 2, 4} and userDef 3 give select
    // 1.
    select = urls.contains(userDef) ? userDef : urls.firstKey();
    selUrl = urls.value(select);
    return true;
}
