// Fuzz target for the subtitle parsers: arbitrary bytes loaded as .srt and
// as .ass through the store's in-memory entry point (the one the file loader
// uses), alone and behind a valid start so that random input reaches the
// cue parsing, then looked up. Built as a libFuzzer target with clang
// (-DKESTU_FUZZ=ON), and as a short smoke run in the suite.
#include "lyrics.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

#define FUZZ_CHECK(cond) \
    do {                 \
        if (!(cond))     \
            abort();     \
    } while (0)

namespace {

void Lookups(Lyrics* store) {
    QString text;
    for (int offset : {INT_MIN, -2000, 0, INT_MAX}) {
        store->SetTimeOffset(offset);
        for (int t : {INT_MIN, 0, 1500, INT_MAX}) {
            store->GetContent(t, text);
            FUZZ_CHECK(store->IsLoad() || text.isEmpty());
        }
    }
}

// Every cue kept from an .srt is complete.
void Srt(const QByteArray& bytes) {
    Lyrics* store = Lyrics::getInstance();
    store->LoadBytes(QStringLiteral("fuzz.srt"), bytes);
    for (const LyricsItem& item : store->GetItems())
        FUZZ_CHECK(item.no >= 1 && item.begin >= 0 && item.end >= item.begin && !item.content.isEmpty());
    Lookups(store);
}

// An .ass always loads; its cues are numbered from 1 in file order.
void Ass(const QByteArray& bytes) {
    Lyrics* store = Lyrics::getInstance();
    store->LoadBytes(QStringLiteral("fuzz.ass"), bytes);
    FUZZ_CHECK(store->IsLoad());
    const QList<LyricsItem> items = store->GetItems();
    for (int i = 0; i < items.size(); ++i)
        FUZZ_CHECK(items.at(i).no == i + 1 && !items.at(i).content.contains(QLatin1String("\\N")));
    Lookups(store);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    Srt(bytes);
    Srt("1\n00:00:01,000 --> 00:00:02,000\n" + bytes);
    Ass(bytes);
    Ass("[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,," + bytes);
    return 0;
}
