// The data center's play list as the host's list records build it: pages
// moved in place, within the folder's limit, and followed by the copies
// that lists keep.
#include "datacenter.h"

#include "log.h"
#include "sync.h"

#include <atomic>

quint64 DataCenter::NewDirStamp() {
    static std::atomic<quint64> s_last{0};
    return ++s_last;
}

int DataCenter::TakeHostPage(const QString& parent, bool newList, CDirNode& page) {
    const int offered = page.Children().size();
    int taken = 0;
    {
        Sync lock(&m_dirMutex);
        if (newList) {
            CDirNode fresh;
            fresh.SetId(parent);
            m_dirNode.Equal(fresh);
            m_dirStamp = NewDirStamp();
        } else if (m_dirNode.GetId() != parent) {
            return -1;   // the next page of a folder no longer shown
        }
        const int room = qMax(0, kMaxFolderEntries - m_dirNode.Children().size());
        taken = m_dirNode.TakeChildren(page, room);
        m_dirNode.SetTotal(m_dirNode.GetTotal() + taken);
    }
    if (taken < offered)
        LogManager::GetInstance()->Msg(3, "folder %s holds its limit of %d entries: %d entries of a page dropped",
                                       parent.toUtf8().constData(), kMaxFolderEntries, offered - taken);
    return taken;
}

bool DataCenter::FollowDir(CDirNode& copy, quint64 stamp) const {
    Sync lock(&m_dirMutex);
    if (stamp != m_dirStamp || copy.Children().size() > m_dirNode.Children().size())
        return false;
    copy.FollowAppends(m_dirNode);
    return true;
}
