#include "photofolder.h"

#include "dirnode.h"
#include "filenode.h"
#include "hostfolder.h"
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

bool Apply(const PhotoRecord& rec, PicList& entries) {
    const PicList list = Entries(rec);
    const bool applied = HostFolder::Apply(rec.parent, rec.isNew, [&rec, &list](CDirNode& dir) {
        for (int i = 0; i < rec.files.size(); ++i) {
            const PhotoFileEntry& e = rec.files.at(i);
            CFileNode file;
            file.SetId(e.id);
            file.SetName(list.at(i).name);
            file.SetPickCode(e.pick);
            file.SetHash(e.sha1);
            file.SetSize(e.size);
            dir.AppendChild(&file);
        }
        return static_cast<int>(rec.files.size());
    });
    if (applied)
        entries = list;
    return applied;
}

}   // namespace PhotoFolder
