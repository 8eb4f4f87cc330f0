// One subtitle the service offers for a video.
#pragma once

#include <QString>

struct Subtitle {
    QString id;          // the service's id ("sid")
    QString language;
    QString title;       // shown in the subtitle menu
    QString url;         // download address of the file
    QString type;        // format text
    QString fileid;      // cloud-drive file id of the subtitle file
    int sync = 0;        // time offset in ms stored at the service
    bool autoLoad = false;   // the selected one
};
