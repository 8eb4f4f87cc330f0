#include "photofolder.h"

#include "photorecord.h"
#include "thumbsigner.h"

namespace PhotoFolder {

PicList Entries(const PhotoRecord& rec) {
    PicList list;
    list.reserve(rec.files.size());
    for (const PhotoFileEntry& e : rec.files) {
        PIC_ITEM item;
        item.id = e.id;
        item.name = e.DecodedName();
        item.origin = e.size <= CThumbSigner::kOriginalMax;
        list.append(item);
    }
    return list;
}

}   // namespace PhotoFolder
