/*
 * Builds the record that hands an engine download to the host, and a digest that identifies the
 * download. Text lengths are checked in UTF-8 bytes against the fixed arrays of the record
 * structs.
 */
#include "downloadrecord.h"

#include "common.h"
#include "cututf8.h"
#include "mainrecord.h"

#include <QCryptographicHash>

namespace {

const QString kSeparator = QStringLiteral("!@@@!");

// Bytes a text field holds before its NUL.
constexpr int kIdsBytes = static_cast<int>(sizeof(St_MainInfor::ids)) - 1;
constexpr int kNameBytes = static_cast<int>(sizeof(St_DownloadInfor::name)) - 1;

}   // namespace

// The size is written in decimal, so the same address, name and size always give the same 32
// upper-case hex digits.
QString GetFileUid(const QString& url, const QString& name, qint64 size) {
    const QByteArray text = url.toUtf8() + '-' + name.toUtf8() + '-' + QByteArray::number(size);
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().toUpper());
}

namespace DownloadUrlRecord {

bool Build(const QString& url, const QString& cookies, const QString& name, qint64 size, MainRecord& out,
           QString* why) {
    const QString ids = url + kSeparator + cookies;
    // Counted in bytes, not characters, and refused outright rather than cut.
    if (ids.toUtf8().size() > kIdsBytes) {
        if (why)
            *why = QStringLiteral("the address and its cookies need %1 bytes, the record holds %2")
                       .arg(ids.toUtf8().size())
                       .arg(kIdsBytes);
        return false;
    }
    const QString suffix = kSeparator + QString::number(size);
    DownloadEntry entry;
    // The name alone is cut, so the size suffix always fits; with a size of 1024 the suffix
    // "!@@@!1024" takes 9 bytes from the name. The identity below uses the uncut name.
    entry.name = CutUtf8(name, kNameBytes - suffix.toUtf8().size()) + suffix;
    entry.pick = GetFileUid(url, name, size);
    entry.dir = false;
    // Reset first, so no field of a record the caller passed in survives.
    out = MainRecord();
    out.operate = OPERATE_DOWNLOAD_URL;
    out.ids = ids;
    out.count = 1;
    out.list = {entry};
    return true;
}

}   // namespace DownloadUrlRecord
