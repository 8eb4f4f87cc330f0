/*
 * Converts a PlayerRecord to and from St_PlayerComInfor bytes. The shared head and the file list
 * go through the hostrecordcodec helpers, which get the per-file WriteEntry and ReadEntry. Only
 * the id field is handled here.
 */
#include "playerrecord.h"

#include "hostrecordcodec.h"

static void WriteEntry(St_FileInfor& f, const PlayerFileEntry& e) {
    WriteHostText(f.name, e.name);
    WriteHostText(f.id, e.id);
    WriteHostText(f.pick, e.pick);
    WriteHostText(f.sha1, e.sha1);
    WriteHostText(f.pid, e.pid);
}

static PlayerFileEntry ReadEntry(const St_FileInfor& f) {
    // The braced values fill PlayerFileEntry in declaration order (name, id, pick, sha1, pid), so
    // that order must match the struct.
    return {ReadHostText(f.name), ReadHostText(f.id), ReadHostText(f.pick), ReadHostText(f.sha1),
            ReadHostText(f.pid)};
}

int PlayerRecord::Size() {
    return static_cast<int>(sizeof(St_PlayerComInfor));
}

QByteArray PlayerRecord::Encode() const {
    auto rec = NewHostRecord<St_PlayerComInfor>();
    WriteHostHead(*rec, *this);
    WriteHostText(rec->id, id);
    WriteHostList(*rec, *this, WriteEntry);
    return HostRecordBytes(*rec);
}

bool PlayerRecord::Decode(const QByteArray& bytes, PlayerRecord& out) {
    const auto rec = CopyHostRecord<St_PlayerComInfor>(bytes);
    // On failure out is left untouched.
    if (!rec)
        return false;
    PlayerRecord r;
    ReadHostHead(*rec, r);
    r.id = ReadHostText(rec->id);
    ReadHostList(*rec, r, ReadEntry);
    out = r;
    return true;
}
