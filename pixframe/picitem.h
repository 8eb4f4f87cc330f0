// One picture of the photo viewer's list, in host order.
#pragma once

#include <QList>
#include <QString>

struct PIC_ITEM {
    QString id;            // file id; names its cache files (CThumbCache::FileName)
    QString name;          // display name
    QString msg;           // the content check's message; empty when none
    int msgCode = 0;       // the content check's code; 0 when none
    bool origin = false;   // at most 1,048,576 bytes: the original is shown, not the preview
};

using PicList = QList<PIC_ITEM>;
