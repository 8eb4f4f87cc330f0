// Fuzz target for everything that reads bytes from the host: the record
// framer, the text-field reader and the record decoders. Built as a libFuzzer
// target with clang (-DKESTU_FUZZ=ON), and as a short smoke run in the suite.
//
// After two framing bytes the input is read as patches onto the record
// images (recordimage.h); every record an input patched is decoded.
#include "common.h"
#include "docrecord.h"
#include "fuzzcheck.h"
#include "hostfield.h"
#include "mainrecord.h"
#include "photorecord.h"
#include "playerrecord.h"
#include "recordframer.h"
#include "recordimage.h"

#include <cstddef>
#include <cstdint>

namespace {

void Decode(const RecordImage& image, RecordKind kind) {
    switch (kind) {
    case kPlayerRecord: {
        PlayerRecord player;
        FUZZ_CHECK(PlayerRecord::Decode(image.bytes, player));
        FUZZ_CHECK(player.files.size() <= kMaxHostFiles);
        FUZZ_CHECK(player.files.size() == ClampHostCount(player.count, kMaxHostFiles));
        break;
    }
    case kPhotoRecord: {
        PhotoRecord photo;
        FUZZ_CHECK(PhotoRecord::Decode(image.bytes, photo));
        FUZZ_CHECK(photo.files.size() <= kMaxHostFiles);
        photo.current.DecodedName();
        for (const PhotoFileEntry& f : qAsConst(photo.files))
            f.DecodedName();
        break;
    }
    case kDocRecord: {
        DocRecord doc;
        FUZZ_CHECK(DocRecord::Decode(image.bytes, doc));
        doc.DecodedName();
        break;
    }
    case kMainRecord: {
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
    RecordImage* images = RecordImages();
    PatchRecords(images, data, size, 2);
    for (int kind = 0; kind < kRecordKinds; ++kind) {
        if (images[kind].Patched())
            Decode(images[kind], static_cast<RecordKind>(kind));
    }
    ClearRecords(images);
    return 0;
}
