#include "photofolder.h"

#include "datacenter.h"
#include "dirnode.h"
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
    DataCenter* dc = DataCenter::getInstance();
    CDirNode dir;
    dc->GetDir(dir);
    QList<CNode*>* children = nullptr;
    dir.GetAllChild(children);
    QSet<QString> seen;
    int dropped = 0;
    for (int i = 0; i < children->size();) {
        const QString id = children->at(i)->GetId();
        if (seen.contains(id)) {
            delete children->takeAt(i);
            ++dropped;
            continue;
        }
        seen.insert(id);
        ++i;
    }
    if (dropped > 0) {
        dc->SetDir(dir);
        LogManager::GetInstance()->Msg(3, "the host's list names %d pictures again: each is shown once", dropped);
    }
    return dropped;
}

}   // namespace PhotoFolder
