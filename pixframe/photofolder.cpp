/*
 * Turns a photo record's files into picture list entries in record order, skipping ids already
 * taken, and trims the data center folder's repeated ids, so that the list and the folder give
 * each picture one place.
 */
#include "photofolder.h"

#include "datacenter.h"
#include "log.h"
#include "photorecord.h"
#include "thumbsigner.h"

namespace PhotoFolder {

PicList Entries(const PhotoRecord& rec, QSet<QString>& known) {
    PicList list;
    list.reserve(rec.files.size());
    for (const PhotoFileEntry& e : rec.files) {
        if (known.contains(e.id))
            continue;
        known.insert(e.id);
        PIC_ITEM item;
        item.id = e.id;
        item.name = e.DecodedName();
        // A file no larger than CThumbSigner::kOriginalMax is marked origin, and ShowImage(int)
        // then opens it in mode 1.
        item.origin = e.size <= CThumbSigner::kOriginalMax;
        list.append(item);
    }
    return list;
}

PicList Entries(const PhotoRecord& rec) {
    QSet<QString> known;
    return Entries(rec, known);
}

int DropRepeatedIds() {
    const int dropped = DataCenter::getInstance()->RemoveRepeatedIds();
    if (dropped > 0)
        LogManager::GetInstance()->Msg(3, "the host's list names %d pictures again: each is shown once", dropped);
    return dropped;
}

}   // namespace PhotoFolder
