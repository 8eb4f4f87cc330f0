// The record that hands a file the web engine wants to download to the
// host (operate 11): the address and its cookies, the name and size, and a
// 32-digit identity of the download.
#pragma once

#include <QString>

struct MainRecord;

// Upper-case MD5 hexadecimal digest of "url-name-size" in UTF-8.
QString GetFileUid(const QString& url, const QString& name, qint64 size);

namespace DownloadUrlRecord {

// ids = url!@@@!cookies; list[0] = name!@@@!size (the name shortened on a
// character boundary so that the size always fits), the identity; count 1.
// False with `why` when the address and cookies do not fit the record: a
// cut address would download something else.
bool Build(const QString& url, const QString& cookies, const QString& name, qint64 size, MainRecord& out,
           QString* why = nullptr);

}   // namespace DownloadUrlRecord
