/*
 * Converts a PhotoRecord to and from St_PhotoComInfor bytes. The shared head and the file list go
 * through the hostrecordcodec helpers, which are handed WriteEntry and ReadEntry for each file.
 * This file itself handles the extendedRecycle byte and the current entry.
 */
#include "photorecord.h"

#include "hostrecordcodec.h"

static void WriteEntry(St_PhotoFileInfor& f, const PhotoFileEntry& e) {
    WriteHostText(f.id, e.id);
    WriteHostText(f.name, e.name);
    WriteHostText(f.sha1, e.sha1);
    WriteHostText(f.pick, e.pick);
    f.size = e.size;
}

static PhotoFileEntry ReadEntry(const St_PhotoFileInfor& f) {
    PhotoFileEntry e;
    e.id = ReadHostText(f.id);
    e.name = ReadHostText(f.name);
    e.sha1 = ReadHostText(f.sha1);
    e.pick = ReadHostText(f.pick);
    e.size = f.size;
    return e;
}

QString PhotoFileEntry::DecodedName() const {
    return DecodeBase64Name(name);
}

int PhotoRecord::Size() {
    return static_cast<int>(sizeof(St_PhotoComInfor));
}

QByteArray PhotoRecord::Encode() const {
    auto rec = NewHostRecord<St_PhotoComInfor>();
    WriteHostHead(*rec, *this);
    // Keeps only the low byte, so 300 is written as 44.
    rec->extendedRecycle = static_cast<char>(extendedRecycle);
    WriteEntry(rec->current, current);
    WriteHostList(*rec, *this, WriteEntry);
    return HostRecordBytes(*rec);
}

bool PhotoRecord::Decode(const QByteArray& bytes, PhotoRecord& out) {
    const auto rec = CopyHostRecord<St_PhotoComInfor>(bytes);
    // A byte array that is not exactly one record gives no copy; out is then left untouched.
    if (!rec)
        return false;
    PhotoRecord r;
    ReadHostHead(*rec, r);
    // Read as unsigned, so a byte of 0xFF gives 255, not -1.
    r.extendedRecycle = static_cast<unsigned char>(rec->extendedRecycle);
    r.current = ReadEntry(rec->current);
    ReadHostList(*rec, r, ReadEntry);
    out = r;
    return true;
}
