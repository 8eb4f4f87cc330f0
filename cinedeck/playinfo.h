// The decoded play parameter: the file name and the definitions the service
// offers, each with its menu title and play URL, and the one to select.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

class CPlayInfo {
public:
    // Parses the decoded text (JSON, UTF-8). False for text that is not a
    // JSON object or that offers no definition; the file name is kept
    // whenever the object could be read.
    bool Parse(const QByteArray& text);

    QString fileName;
    QMap<int, QString> titles;   // definition key -> menu title
    QMap<int, QString> urls;     // definition key -> play URL
    int userDef = 0;             // the user's default definition
    // The selection: the user's default when offered, else the lowest key.
    int select = 3;
    QString selUrl;
};
