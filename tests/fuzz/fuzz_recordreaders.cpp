// Fuzz target for the viewers' readers of host list records: the shared
// reader with the video, music and photo options, from the record into the
// data center's folder, a further page of the same folder after it, and the
// photo viewer's picture list. The input is read as patches onto the record
// images (recordimage.h); a patched player record goes to the video and the
// music reader, a patched photo record to the photo reader.
#include "appid.h"
#include "datacenter.h"
#include "dirnode.h"
#include "fuzzcheck.h"
#include "hostlink.h"
#include "photofolder.h"
#include "photorecord.h"
#include "playerrecord.h"
#include "playerrecordreader.h"
#include "recordimage.h"
#include "thumbsigner.h"

#include <QLatin1String>
#include <QSet>

namespace {

// A link that never starts: acknowledgements are only held.
CHostLink* Link() {
    static CHostLink* link = new CHostLink(nullptr, QLatin1String(AppId::kTunedeck), PlayerRecord::Size());
    return link;
}

int FolderSize(QString* id = nullptr) {
    CDirNode dir;
    DataCenter::getInstance()->GetDir(dir);
    if (id)
        *id = dir.GetId();
    return dir.Children().size();
}

void StartEmpty() {
    DataCenter::getInstance()->SetDir(CDirNode());
}

// Whether a list record of folder `parent` is applied to an empty folder
// held under no id.
bool AppliesToEmpty(int isNew, const QString& parent) {
    return isNew != 0 || parent.isEmpty();
}

template <typename Record>
void HandleTwice(const Record& first, const CPlayerRecordReader::Options& options, bool command,
                 int* pictures = nullptr) {
    StartEmpty();
    CPlayerRecordReader reader(Link(), options, nullptr);
    int started = 0;
    QObject::connect(&reader, &CPlayerRecordReader::listStarted, [&started] { ++started; });
    QObject::connect(&reader, &CPlayerRecordReader::photosRead, [pictures](const PhotoRecord& rec) {
        // Each id once, at its first place.
        const PicList list = PhotoFolder::Entries(rec);
        QSet<QString> seen;
        int at = 0;
        for (const PhotoFileEntry& e : rec.files) {
            if (seen.contains(e.id))
                continue;
            seen.insert(e.id);
            FUZZ_CHECK(at < list.size() && list.at(at).id == e.id);
            FUZZ_CHECK(list.at(at).origin == (e.size <= CThumbSigner::kOriginalMax));
            ++at;
        }
        FUZZ_CHECK(at == list.size());
        if (pictures)
            *pictures += list.size();
    });
    reader.Handle(first);
    const int files = first.files.size();
    QString held;
    const int size = FolderSize(&held);
    if (command) {
        FUZZ_CHECK(size == 0 && started == 0);
        return;
    }
    const bool applied = AppliesToEmpty(first.isNew, first.parent);
    FUZZ_CHECK(size == (applied ? files : 0));
    FUZZ_CHECK(started == (applied && first.isNew == 1 && !options.photoRecords ? 1 : 0));
    if (applied)
        FUZZ_CHECK(held == first.parent);

    // The same entries again as a further page of that folder.
    Record next = first;
    next.isNew = 0;
    reader.Handle(next);
    FUZZ_CHECK(FolderSize() == size + (applied ? files : 0));
}

void Players(const QByteArray& bytes) {
    PlayerRecord rec;
    FUZZ_CHECK(PlayerRecord::Decode(bytes, rec));
    const bool exits = rec.id.contains(QLatin1String("EXIT"));
    HandleTwice(rec, CPlayerRecordReader::Options::Music(), exits);
    HandleTwice(rec, CPlayerRecordReader::Options::Video(), exits || rec.id.contains(QLatin1String("UPLOADSUCCESS")));
}

void Photos(const QByteArray& bytes) {
    PhotoRecord rec;
    FUZZ_CHECK(PhotoRecord::Decode(bytes, rec));
    int pictures = 0;
    HandleTwice(rec, CPlayerRecordReader::Options::Photo(), rec.parent.contains(QLatin1String("EXIT")), &pictures);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzApp();
    RecordImage* images = RecordImages();
    PatchRecords(images, data, size, 0);
    if (images[kPlayerRecord].Patched())
        Players(images[kPlayerRecord].bytes);
    if (images[kPhotoRecord].Patched())
        Photos(images[kPhotoRecord].bytes);
    ClearRecords(images);
    return 0;
}
