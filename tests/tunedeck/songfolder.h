// The music tests' song folder: songs "1".."n" named "歌曲<i>.mp3" (the
// first one named `longFirst` when given) made the data center's current
// folder "album".
#pragma once

#include "datacenter.h"
#include "dirnode.h"
#include "filenode.h"

#include <QString>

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
