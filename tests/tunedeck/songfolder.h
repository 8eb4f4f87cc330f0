// The music tests' song folders, made the data center's current folder:
// songs "1".."n" named "歌曲<i>.mp3" (the first one named `longFirst` when
// given) in "album", or songs of the ids given (pick code "pk" + id, named
// id + ".song") in a folder of the name given.
#pragma once

#include "datacenter.h"
#include "dirnode.h"
#include "filenode.h"

#include <QString>
#include <QStringList>

inline void SetSongFolder(int n, const QString& longFirst = QString()) {
    CDirNode dir;
    dir.SetId(QStringLiteral("album"));
    for (int i = 1; i <= n; ++i) {
        CFileNode f;
        f.SetId(QString::number(i));
        f.SetName(i == 1 && !longFirst.isEmpty() ? longFirst : QStringLiteral("歌曲%1.mp3").arg(i));
        dir.AppendChild(&f);
    }
    dir.SetTotal(n);
    DataCenter::getInstance()->SetDir(dir);
}

inline void SetSongFolder(const QString& folder, const QStringList& ids) {
    CDirNode dir;
    dir.SetId(folder);
    for (const QString& id : ids) {
        CFileNode file;
        file.SetId(id);
        file.SetName(id + QStringLiteral(".song"));
        file.SetPickCode(QStringLiteral("pk") + id);
        file.SetHash(QStringLiteral("S") + id);
        dir.AppendChild(&file);
    }
    dir.SetTotal(ids.size());
    DataCenter::getInstance()->SetDir(dir);
}
