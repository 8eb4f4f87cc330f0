/*
 * Converts a DocRecord to and from one fixed-size St_DocComInfor record through the shared codec
 * helpers: the common head, then the id, pick, name and url text fields.
 */
#include "docrecord.h"

#include "hostrecordcodec.h"

QString DocRecord::DecodedName() const {
    return DecodeBase64Name(name);
}

int DocRecord::Size() {
    return static_cast<int>(sizeof(St_DocComInfor));
}

QByteArray DocRecord::Encode() const {
    auto rec = NewHostRecord<St_DocComInfor>();
    WriteHostHead(*rec, *this);
    WriteHostText(rec->id, id);
    WriteHostText(rec->pick, pick);
    WriteHostText(rec->name, name);
    WriteHostText(rec->url, url);
    return HostRecordBytes(*rec);
}

bool DocRecord::Decode(const QByteArray& bytes, DocRecord& out) {
    // Decoding into a local copy first leaves `out` untouched when the bytes are not exactly one
    // record.
    const auto rec = CopyHostRecord<St_DocComInfor>(bytes);
    if (!rec)
        return false;
    DocRecord r;
    ReadHostHead(*rec, r);
    r.id = ReadHostText(rec->id);
    r.pick = ReadHostText(rec->pick);
    r.name = ReadHostText(rec->name);
    r.url = ReadHostText(rec->url);
    out = r;
    return true;
}
