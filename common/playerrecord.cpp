/*
 * Converts a PlayerRecord to and from the raw bytes of St_PlayerComInfor. Encode writes a zeroed
 * struct image field by field, and Decode accepts only an image of exactly that size and reads
 * back the texts and at most kMaxHostFiles file entries.
 */
#include "playerrecord.h"

#include "common.h"
#include "hostfield.h"

#include <cstring>
#include <memory>

int PlayerRecord::Size() {
    return static_cast<int>(sizeof(St_PlayerComInfor));
}

QByteArray PlayerRecord::Encode() const {
    // Zero-filling leaves unused file slots and the ends of texts zero.
    QByteArray bytes(Size(), '\0');
    auto* rec = reinterpret_cast<St_PlayerComInfor*>(bytes.data());
    WriteHostText(rec->user, user);
    WriteHostText(rec->cookie, cookie);
    WriteHostText(rec->parent, parent);
    WriteHostText(rec->id, id);
    rec->setting = setting;
    WriteHostText(rec->version, version);
    rec->isNew = static_cast<char>(isNew);
    const int n = qMin(files.size(), kMaxHostFiles);
    // With rawCount the record's own count is stored even when it differs from the entries
    // written; otherwise the written number is stored, which is capped at kMaxHostFiles.
    rec->count = rawCount ? count : n;
    for (int i = 0; i < n; ++i) {
        St_FileInfor& f = rec->file[i];
        WriteHostText(f.name, files[i].name);
        WriteHostText(f.id, files[i].id);
        WriteHostText(f.pick, files[i].pick);
        WriteHostText(f.sha1, files[i].sha1);
        WriteHostText(f.pid, files[i].pid);
    }
    return bytes;
}

bool PlayerRecord::Decode(const QByteArray& bytes, PlayerRecord& out) {
    if (bytes.size() != Size())
        return false;
    auto rec = std::make_unique<St_PlayerComInfor>();
    // The bytes are copied into an allocated struct instead of being cast in place, so the fields
    // are read from properly aligned storage.
    std::memcpy(rec.get(), bytes.constData(), sizeof(St_PlayerComInfor));
    PlayerRecord r;
    r.user = ReadHostText(rec->user);
    r.cookie = ReadHostText(rec->cookie);
    r.parent = ReadHostText(rec->parent);
    r.id = ReadHostText(rec->id);
    r.setting = rec->setting;
    r.version = ReadHostText(rec->version);
    r.isNew = static_cast<unsigned char>(rec->isNew);
    // count keeps the stored value, while the number of entries read is limited by ClampHostCount.
    r.count = rec->count;
    const int n = ClampHostCount(rec->count, kMaxHostFiles);
    r.files.reserve(n);
    for (int i = 0; i < n; ++i) {
        const St_FileInfor& f = rec->file[i];
        r.files.append({ReadHostText(f.name), ReadHostText(f.id), ReadHostText(f.pick),
                        ReadHostText(f.sha1), ReadHostText(f.pid)});
    }
    // out changes only on success.
    out = r;
    return true;
}
