/*
 * Builds the data center's folder after one host list record: a fresh folder for a new list, or
 * the held folder extended by a further page of it.
 */
#include "hostfolder.h"

#include "datacenter.h"
#include "dirnode.h"

bool HostFolder::Apply(const QString& parent, int isNew, const std::function<int(CDirNode&)>& append) {
    DataCenter* dc = DataCenter::getInstance();
    CDirNode dir;
    if (isNew != 0) {
        dir.SetId(parent);
    } else {
        // The held folder is copied out, extended here and written back whole by SetDir below, so
        // a page of another folder must leave before anything is stored.
        dc->GetDir(dir);
        if (dir.GetId() != parent)
            return false;   // a further page of a folder no longer shown
    }
    const int added = append(dir);
    dir.SetTotal(dir.GetTotal() + added);
    dc->SetDir(dir);
    return true;
}
