// The data center's play list as the host's list records build it: pages
// moved in place, within the folder's limit, and followed by the copies
// that lists keep.
#include "datacenter.h"

#include "filenode.h"
#include "log.h"
#include "sync.h"

#include <atomic>

quint64 DataCenter::NewDirStamp() {
    static std::atomic<quint64> s_last{0};
    return ++s_last;
}

namespace {
CFileNode* AsFile(CNode* node) {
    return node && node->GetType() == 1 ? qobject_cast<CFileNode*>(node) : nullptr;
}

// Whether the process learned something about the file that its host
// entry does not carry.
bool HasSession(const CFileNode* file) {
    qint64 time = 0;
    return !file->GetParam(time).isEmpty() || file->GetWatchKnown();
}
}   // namespace

int DataCenter::TakeHostPage(const QString& parent, bool newList, CDirNode& page) {
    const int offered = page.Children().size();
    int taken = 0;
    {
        Sync lock(&m_dirMutex);
        if (newList) {
            if (m_dirNode.GetId() == parent)
                KeepEarlierFiles();
            else
                m_earlierFiles.clear();
            CDirNode fresh;
            fresh.SetId(parent);
            m_dirNode.Equal(fresh);
            m_dirStamp = NewDirStamp();
        } else if (m_dirNode.GetId() != parent) {
            return -1;   // the next page of a folder no longer shown
        }
        const int held = m_dirNode.Children().size();
        const int room = qMax(0, kMaxFolderEntries - held);
        taken = m_dirNode.TakeChildren(page, room);
        m_dirNode.SetTotal(m_dirNode.GetTotal() + taken);
        if (!m_earlierFiles.empty()) {
            for (int i = held; i < m_dirNode.Children().size(); ++i) {
                CFileNode* file = AsFile(m_dirNode.Children().at(i));
                const auto earlier = file ? m_earlierFiles.find(file->GetId()) : m_earlierFiles.end();
                // What was learned belongs to the file's pick code: an entry
                // that gives the id another one names another video.
                if (earlier == m_earlierFiles.end() || earlier->second->GetPickCode() != file->GetPickCode())
                    continue;
                file->KeepSessionOf(*earlier->second);
                m_earlierFiles.erase(earlier);
            }
        }
    }
    if (taken < offered)
        LogManager::GetInstance()->Msg(3, "folder %s holds its limit of %d entries: %d entries of a page dropped",
                                       parent.toUtf8().constData(), kMaxFolderEntries, offered - taken);
    return taken;
}

void DataCenter::KeepEarlierFiles() {
    QList<CNode*>* children = nullptr;
    m_dirNode.GetAllChild(children);
    for (CNode*& child : *children) {
        CFileNode* file = AsFile(child);
        // The first entry of an id is the one its lookups found.
        if (file && HasSession(file) && m_earlierFiles.find(file->GetId()) == m_earlierFiles.end()) {
            m_earlierFiles.emplace(file->GetId(), std::unique_ptr<CFileNode>(file));
            child = nullptr;   // the folder no longer owns it
        }
    }
    children->removeAll(nullptr);
}

bool DataCenter::FollowDir(CDirNode& copy, quint64 stamp) const {
    Sync lock(&m_dirMutex);
    if (stamp != m_dirStamp || copy.Children().size() > m_dirNode.Children().size())
        return false;
    copy.FollowAppends(m_dirNode);
    return true;
}
