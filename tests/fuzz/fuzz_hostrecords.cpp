// Fuzz target for everything that reads bytes from the host: the record
// framer, the text-field reader and the record decoders. Built as a libFuzzer
// target with clang (-DKESTU_FUZZ=ON), and as a short smoke run in the suite.
//
// The records are large (up to 676 KB) and mostly zero; what the decoders
// loop over is a few fields: the counts, the entries and the texts. After
// two framing bytes the input is read as patches, each put onto one field
// of one record image:
//   selector (record kind in the low 2 bits, field in the rest),
//   for a field of the entry lists: a 16-bit entry index,
//   length (255: the whole field), then that many bytes.
// The record images live for the whole run; the bytes an input patched are
// zeroed again after it.
#include "common.h"
#include "docrecord.h"
#include "hostfield.h"
#include "mainrecord.h"
#include "photorecord.h"
#include "playerrecord.h"
#include "recordframer.h"

#include <QVector>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#define FUZZ_CHECK(cond) \
    do {                 \
        if (!(cond))     \
            abort();     \
    } while (0)

namespace {

// A field of a record: `entries` fields `stride` bytes apart (1 for a head
// field).
struct Place {
    size_t offset;
    size_t size;
    size_t stride;
    int entries;
};

#define HEAD(T, f) Place{offsetof(T, f), sizeof(T::f), 0, 1}
#define ENTRY(T, list, E, f, n) Place{offsetof(T, list) + offsetof(E, f), sizeof(E::f), sizeof(E), n}

// One record kind: its image and the places patches go to.
struct Image {
    QByteArray bytes;
    QVector<Place> places;
    QVector<QPair<size_t, size_t>> patched;   // offset, length

    Image(size_t size, QVector<Place> where) : bytes(static_cast<int>(size), '\0'), places(std::move(where)) {}
    void Put(size_t offset, const uint8_t* data, size_t length) {
        std::memcpy(bytes.data() + offset, data, length);
        patched.append({offset, length});
    }
    void Clear() {
        for (const auto& p : qAsConst(patched))
            std::memset(bytes.data() + p.first, 0, p.second);
        patched.clear();
    }
};

enum Kind { kPlayer, kPhoto, kDoc, kMain, kKinds };

Image* Images() {
    static Image images[kKinds] = {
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

#undef HEAD
#undef ENTRY

// Puts the patches of data[pos..size) onto the images.
void Patch(Image* images, const uint8_t* data, size_t size, size_t pos) {
    while (pos < size) {
        const uint8_t selector = data[pos++];
        Image& image = images[selector % kKinds];
        const Place& place = image.places.at((selector / kKinds) % image.places.size());
        size_t offset = place.offset;
        if (place.entries > 1) {
            if (size - pos < 2)
                return;
            const int index = ((data[pos] << 8) | data[pos + 1]) % place.entries;
            pos += 2;
            offset += static_cast<size_t>(index) * place.stride;
        }
        if (pos >= size)
            return;
        const uint8_t lengthByte = data[pos++];
        const size_t length = std::min({lengthByte == 255 ? place.size : lengthByte, place.size, size - pos});
        image.Put(offset, data + pos, length);
        pos += length;
    }
}

void Decode(Image& image, Kind kind) {
    switch (kind) {
    case kPlayer: {
        PlayerRecord player;
        FUZZ_CHECK(PlayerRecord::Decode(image.bytes, player));
        FUZZ_CHECK(player.files.size() <= kMaxHostFiles);
        FUZZ_CHECK(player.files.size() == ClampHostCount(player.count, kMaxHostFiles));
        break;
    }
    case kPhoto: {
        PhotoRecord photo;
        FUZZ_CHECK(PhotoRecord::Decode(image.bytes, photo));
        FUZZ_CHECK(photo.files.size() <= kMaxHostFiles);
        photo.current.DecodedName();
        for (const PhotoFileEntry& f : qAsConst(photo.files))
            f.DecodedName();
        break;
    }
    case kDoc: {
        DocRecord doc;
        FUZZ_CHECK(DocRecord::Decode(image.bytes, doc));
        doc.DecodedName();
        break;
    }
    case kMain: {
        MainRecord main;
        FUZZ_CHECK(MainRecord::Decode(image.bytes, main));
        FUZZ_CHECK(main.list.size() <= kMaxDownloadEntries);
        FUZZ_CHECK(MainRecord::Decode(main.Encode(), main));
        break;
    }
    default: break;
    }
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;

    // Framing: a small record size and chunk size from the first two bytes.
    const int recordSize = 1 + data[0] % 64;
    const size_t chunk = 1 + data[1] % 97;
    CRecordFramer framer(recordSize);
    int taken = 0;
    for (size_t pos = 2; pos < size; pos += chunk) {
        framer.Append(QByteArray(reinterpret_cast<const char*>(data + pos),
                                 static_cast<int>(qMin(chunk, size - pos))));
        QByteArray rec;
        while (framer.TakeRecord(rec)) {
            FUZZ_CHECK(rec.size() == recordSize && rec.at(0) != 0);
            ++taken;
        }
        FUZZ_CHECK(framer.Buffered() >= 0);
    }
    FUZZ_CHECK(taken <= static_cast<int>(size / static_cast<size_t>(recordSize)) + 1);

    // Field reads never go past the field; writes read back as a prefix.
    const QString text = ReadHostText(reinterpret_cast<const char*>(data), size);
    char field[33];
    field[32] = '\x55';
    WriteHostText(field, 32, text);
    FUZZ_CHECK(field[32] == '\x55');
    FUZZ_CHECK(text.startsWith(ReadHostText(field, 32)));

    // The decoders, on every record the input patched.
    Image* images = Images();
    Patch(images, data, size, 2);
    for (int kind = 0; kind < kKinds; ++kind) {
        if (images[kind].patched.isEmpty())
            continue;
        Decode(images[kind], static_cast<Kind>(kind));
        images[kind].Clear();
    }
    return 0;
}
