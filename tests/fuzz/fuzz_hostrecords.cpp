// Fuzz target for everything that reads bytes from the host: the record
// framer, the text-field reader and the record decoders. Built as a libFuzzer
// target with clang (-DKESTU_FUZZ=ON), and as a short smoke run in the suite.
#include "common.h"
#include "docrecord.h"
#include "hostfield.h"
#include "mainrecord.h"
#include "photorecord.h"
#include "playerrecord.h"
#include "recordframer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#define FUZZ_CHECK(cond) \
    do {                 \
        if (!(cond))     \
            abort();     \
    } while (0)

static QByteArray Image(const uint8_t* data, size_t size, int recordSize) {
    QByteArray bytes(recordSize, '\0');
    std::memcpy(bytes.data(), data, qMin(size, static_cast<size_t>(recordSize)));
    return bytes;
}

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

    // Decoders on a record image holding the input.
    PlayerRecord player;
    FUZZ_CHECK(PlayerRecord::Decode(Image(data, size, PlayerRecord::Size()), player));
    FUZZ_CHECK(player.files.size() <= kMaxHostFiles);
    PhotoRecord photo;
    FUZZ_CHECK(PhotoRecord::Decode(Image(data, size, PhotoRecord::Size()), photo));
    FUZZ_CHECK(photo.files.size() <= kMaxHostFiles);
    for (const PhotoFileEntry& f : photo.files)
        f.DecodedName();
    DocRecord doc;
    FUZZ_CHECK(DocRecord::Decode(Image(data, size, DocRecord::Size()), doc));
    doc.DecodedName();
    MainRecord main;
    FUZZ_CHECK(MainRecord::Decode(Image(data, size, sizeof(St_MainInfor)), main));
    FUZZ_CHECK(main.list.size() <= kMaxDownloadEntries);
    FUZZ_CHECK(MainRecord::Decode(main.Encode(), main));
    return 0;
}
