// File extensions that share one file-type icon.
#include "datacenter.h"

#include <initializer_list>

namespace {

// Exact, case-sensitive match against each listed extension; IconName passes an already
// lower-cased key.
bool OneOf(const QString& key, std::initializer_list<const char*> extensions) {
    for (const char* extension : extensions) {
        if (key == QLatin1String(extension))
            return true;
    }
    return false;
}

}   // namespace

bool DataCenter::IsCode(const QString& key) {
    return OneOf(key, {"h", "c", "cpp", "asm", "cs", "java", "asp", "aspx", "jsp", "prg", "js", "xml", "htm", "html",
                       "bat", "bas", "cmd"});
}

bool DataCenter::IsTable(const QString& key) {
    return OneOf(key, {"xls", "xlt", "et", "ett", "xlsx", "xltx", "csv", "xlsb", "xlsm", "xltm"});
}

bool DataCenter::IsDocument(const QString& key) {
    return OneOf(key, {"doc", "docx", "wps", "dot", "wpt", "dotx", "docm", "dotm"});
}

bool DataCenter::IsPpt(const QString& key) {
    return OneOf(key, {"pptx", "ppt", "dps", "pps", "pot", "potx", "ppsx", "dpt", "pptm", "potm", "ppsm"});
}

bool DataCenter::IsText(const QString& key) {
    return OneOf(key, {"txt", "rtf", "lrc", "log"});
}

QString DataCenter::IconName(const QString& key) {
    // Lower-cased once, so "CPP" and "cpp" both give "code". The tables are tried in order and the
    // first match wins: "XLSX" gives "xlsx", "Tar" gives "rar", and "MP4" comes back as "mp4".
    const QString name = key.toLower();
    if (IsCode(name))
        return QStringLiteral("code");
    if (IsTable(name))
        return QStringLiteral("xlsx");
    if (IsDocument(name))
        return QStringLiteral("docx");
    if (IsPpt(name))
        return QStringLiteral("ppt");
    if (IsText(name))
        return QStringLiteral("txt");
    if (name == QLatin1String("tar"))
        return QStringLiteral("rar");
    // A key in no table is returned lower-cased, not as it was passed.
    return name;
}
