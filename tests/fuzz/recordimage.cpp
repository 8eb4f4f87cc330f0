/*
 * Builds one zeroed image per record kind, each with a table of the head and entry-list fields
 * that patches may land on. It writes fuzz input onto those fields and afterwards zeroes only what
 * was written. PatchRecords reads a selector, an optional entry index and a length from the input,
 * then hands each patch to Put, which records its span for Clear. RecordImages gives the images,
 * and ClearRecords must follow each input so the next one starts from zeros.
 */
#include "recordimage.h"

#include "common.h"

#include <algorithm>
#include <cstring>

// One head field: its offset and size within T, with stride 0 and a single entry.
#define HEAD(T, f) RecordPlace{offsetof(T, f), sizeof(T::f), 0, 1}
// Field f of every element of the array `list` of E: the list's offset plus f's offset in E,
// stepped by sizeof(E), with n entries.
#define ENTRY(T, list, E, f, n) RecordPlace{offsetof(T, list) + offsetof(E, f), sizeof(E::f), sizeof(E), n}

RecordImage::RecordImage(size_t size, QVector<RecordPlace> where)
    : bytes(static_cast<int>(size), '\0'), places(std::move(where)) {}

// Offset and length come from PatchRecords, which keeps each patch within a single field of the
// image.
void RecordImage::Put(size_t offset, const uint8_t* data, size_t length) {
    std::memcpy(bytes.data() + offset, data, length);
    // The span is kept so Clear zeroes only these bytes rather than the whole record image.
    patched.append({offset, length});
}

void RecordImage::Clear() {
    // Overlapping spans are simply zeroed more than once.
    for (const auto& p : qAsConst(patched))
        std::memset(bytes.data() + p.first, 0, p.second);
    patched.clear();
}

RecordImage* RecordImages() {
    // Static, so built once for the whole run; the initializer order must match RecordKind.
    static RecordImage images[kRecordKinds] = {
        {sizeof(St_PlayerComInfor),
         {HEAD(St_PlayerComInfor, count), HEAD(St_PlayerComInfor, isNew), HEAD(St_PlayerComInfor, user),
          HEAD(St_PlayerComInfor, cookie), HEAD(St_PlayerComInfor, parent), HEAD(St_PlayerComInfor, id),
          HEAD(St_PlayerComInfor, setting), HEAD(St_PlayerComInfor, version),
          ENTRY(St_PlayerComInfor, file, St_FileInfor, name, kMaxHostFiles),
          ENTRY(St_PlayerComInfor, file, St_FileInfor, id, kMaxHostFiles),
          ENTRY(St_PlayerComInfor, file, St_FileInfor, pick, kMaxHostFiles),
          ENTRY(St_PlayerComInfor, file, St_FileInfor, sha1, kMaxHostFiles),
          ENTRY(St_PlayerComInfor, file, St_FileInfor, pid, kMaxHostFiles)}},
        {sizeof(St_PhotoComInfor),
         {HEAD(St_PhotoComInfor, count), HEAD(St_PhotoComInfor, isNew), HEAD(St_PhotoComInfor, user),
          HEAD(St_PhotoComInfor, extendedRecycle), HEAD(St_PhotoComInfor, cookie), HEAD(St_PhotoComInfor, parent),
          HEAD(St_PhotoComInfor, current), HEAD(St_PhotoComInfor, setting), HEAD(St_PhotoComInfor, version),
          ENTRY(St_PhotoComInfor, file, St_PhotoFileInfor, id, kMaxHostFiles),
          ENTRY(St_PhotoComInfor, file, St_PhotoFileInfor, name, kMaxHostFiles),
          ENTRY(St_PhotoComInfor, file, St_PhotoFileInfor, sha1, kMaxHostFiles),
          ENTRY(St_PhotoComInfor, file, St_PhotoFileInfor, pick, kMaxHostFiles),
          ENTRY(St_PhotoComInfor, file, St_PhotoFileInfor, size, kMaxHostFiles)}},
        {sizeof(St_DocComInfor),
         {HEAD(St_DocComInfor, user), HEAD(St_DocComInfor, cookie), HEAD(St_DocComInfor, parent),
          HEAD(St_DocComInfor, id), HEAD(St_DocComInfor, pick), HEAD(St_DocComInfor, name),
          HEAD(St_DocComInfor, url), HEAD(St_DocComInfor, setting), HEAD(St_DocComInfor, version)}},
        {sizeof(St_MainInfor),
         {HEAD(St_MainInfor, count), HEAD(St_MainInfor, operate), HEAD(St_MainInfor, parent),
          HEAD(St_MainInfor, ids), HEAD(St_MainInfor, appId),
          ENTRY(St_MainInfor, list, St_DownloadInfor, name, kMaxDownloadEntries),
          ENTRY(St_MainInfor, list, St_DownloadInfor, pick, kMaxDownloadEntries),
          ENTRY(St_MainInfor, list, St_DownloadInfor, dir, kMaxDownloadEntries)}},
    };
    return images;
}

void PatchRecords(RecordImage* images, const uint8_t* data, size_t size, size_t pos) {
    while (pos < size) {
        const uint8_t selector = data[pos++];
        RecordImage& image = images[selector % kRecordKinds];
        // The selector's remainder picks the kind, and its quotient picks the field modulo the
        // place count. For example, selector 13 gives kind 1 (photo), and 13/4 = 3 gives place 3,
        // extendedRecycle.
        const RecordPlace& place = image.places.at((selector / kRecordKinds) % image.places.size());
        size_t offset = place.offset;
        if (place.entries > 1) {
            // The entry index needs two more bytes; an input that ends early stops all patching
            // here.
            if (size - pos < 2)
                return;
            // A big-endian 16-bit index, reduced modulo the number of entries.
            const int index = ((data[pos] << 8) | data[pos + 1]) % place.entries;
            pos += 2;
            offset += static_cast<size_t>(index) * place.stride;
        }
        // No length byte left, so patching stops.
        if (pos >= size)
            return;
        const uint8_t lengthByte = data[pos++];
        // A length byte of 255 means the whole field, still capped by the remaining input. For
        // example, a length byte of 10 on an 8-byte field copies 8, or 3 if only 3 bytes remain.
        const size_t length = std::min({lengthByte == 255 ? place.size : lengthByte, place.size, size - pos});
        image.Put(offset, data + pos, length);
        // The next patch starts after the bytes actually copied, not after what the length byte
        // asked for.
        pos += length;
    }
}

void ClearRecords(RecordImage* images) {
    for (int kind = 0; kind < kRecordKinds; ++kind)
        images[kind].Clear();
}
