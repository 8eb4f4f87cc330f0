/*
 * Converts a MainRecord to and from the fixed-size St_MainInfor bytes sent to the host. Encode
 * writes each field straight into a zero-filled buffer of the record's size. Decode first copies
 * the bytes into a heap record, then reads the fields back.
 */
#include "mainrecord.h"

#include "common.h"
#include "hostfield.h"

#include <cstring>
#include <memory>

QByteArray MainRecord::Encode() const {
    QByteArray bytes(static_cast<int>(sizeof(St_MainInfor)), '\0');
    auto* rec = reinterpret_cast<St_MainInfor*>(bytes.data());
    WriteHostText(rec->parent, parent);
    WriteHostText(rec->ids, ids);
    rec->count = count;
    rec->operate = operate;
    WriteHostText(rec->appId, appId);
    // Entries past kMaxDownloadEntries are not written.
    const int n = qMin(list.size(), kMaxDownloadEntries);
    for (int i = 0; i < n; ++i) {
        St_DownloadInfor& entry = rec->list[i];
        WriteHostText(entry.name, list[i].name);
        // Only the first entry of a download-URL request has its pick written through
        // WriteHostTextFull, given the field's whole size.
        if (operate == OPERATE_DOWNLOAD_URL && i == 0)
            WriteHostTextFull(entry.pick, sizeof entry.pick, list[i].pick.toUtf8());
        else
            WriteHostText(entry.pick, list[i].pick);
        entry.dir = list[i].dir;
    }
    return bytes;
}

bool MainRecord::Decode(const QByteArray& bytes, MainRecord& out) {
    if (bytes.size() != static_cast<int>(sizeof(St_MainInfor)))
        return false;
    // Copy out: the bytes carry no alignment guarantee.
    auto rec = std::make_unique<St_MainInfor>();
    std::memcpy(rec.get(), bytes.constData(), sizeof(St_MainInfor));
    MainRecord r;
    r.parent = ReadHostText(rec->parent);
    r.ids = ReadHostText(rec->ids);
    r.count = rec->count;
    r.operate = rec->operate;
    r.appId = ReadHostText(rec->appId);
    for (const St_DownloadInfor& entry : rec->list) {
        // The flag byte may hold anything on the wire: read it as a byte.
        unsigned char dir = 0;
        std::memcpy(&dir, &entry.dir, 1);
        // An entry that is all zero counts as unused and is skipped wherever it stands, so an
        // empty slot between filled entries also disappears from the decoded list.
        if (entry.name[0] == 0 && entry.pick[0] == 0 && dir == 0)
            continue;
        r.list.append({ReadHostText(entry.name), ReadHostText(entry.pick), dir != 0});
    }
    out = r;
    return true;
}
