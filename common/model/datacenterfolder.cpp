// The data center's play list, current file, per-file lookups and moves.
#include "datacenter.h"

#include "filenode.h"
#include "mainwindow.h"
#include "sync.h"

#include <QSet>

namespace {

// Non-null only for a node whose GetType() is 1 and that qobject_cast accepts as a CFileNode; a
// null pointer or any other node gives nullptr.
CFileNode* AsFile(CNode* node) {
    return node && node->GetType() == 1 ? qobject_cast<CFileNode*>(node) : nullptr;
}

}   // namespace

void DataCenter::GetDir(CDirNode& dirNode, quint64* stamp) const {
    Sync lock(&m_dirMutex);
    // The copy and the stamp come from one lock hold, so the stamp always describes exactly this
    // copy; FollowDir relies on that pairing.
    dirNode.Equal(m_dirNode);
    if (stamp)
        *stamp = m_dirStamp;
}

void DataCenter::SetDir(const CDirNode& dirNode) {
    Sync lock(&m_dirMutex);
    m_dirNode.Equal(dirNode);
    // A fresh stamp makes FollowDir refuse every copy taken before this one.
    m_dirStamp = NewDirStamp();
    // Files remembered from the replaced list do not carry over into a list that is set whole.
    m_earlierFiles.clear();
}

void DataCenter::GetDirId(QString& id) const {
    Sync lock(&m_dirMutex);
    id = m_dirNode.GetId();
}

int DataCenter::GetItemCount() const {
    Sync lock(&m_dirMutex);
    return m_dirNode.GetTotal();
}

int DataCenter::IndexOfId(const QString& id) const {
    Sync lock(&m_dirMutex);
    return m_dirNode.IndexOfId(id);
}

void DataCenter::RemoveDirChild(int index) {
    Sync lock(&m_dirMutex);
    QList<CNode*>* children = nullptr;
    m_dirNode.GetAllChild(children);
    // An index outside the children held changes nothing, and the stamp stays the same.
    if (index >= 0 && index < children->size()) {
        delete children->takeAt(index);
        // Copies taken before no longer match, so FollowDir sends their holders back to GetDir.
        m_dirStamp = NewDirStamp();
    }
}

bool DataCenter::RemoveDirChildById(const QString& id) {
    Sync lock(&m_dirMutex);
    const int index = m_dirNode.IndexOfId(id);
    QList<CNode*>* children = nullptr;
    m_dirNode.GetAllChild(children);
    // A missing id, or any index outside the children held, gives false and leaves the list and
    // the stamp untouched.
    if (index < 0 || index >= children->size())
        return false;
    delete children->takeAt(index);
    m_dirStamp = NewDirStamp();
    return true;
}

int DataCenter::RemoveRepeatedIds() {
    Sync lock(&m_dirMutex);
    QList<CNode*>* children = nullptr;
    m_dirNode.GetAllChild(children);
    QSet<QString> seen;
    seen.reserve(children->size());
    int removed = 0;
    // Compacts in place: each kept child moves down by the number removed so far. Example ids
    // A,B,A,C,B: A and B stay at 0 and 1, the second A is deleted, C moves to 2, and the second B
    // is deleted. The list then reads A,B,C,C,B, and erasing the last two leaves A,B,C. Since i -
    // removed never exceeds i, no unvisited child is overwritten.
    for (int i = 0; i < children->size(); ++i) {
        CNode* child = children->at(i);
        if (seen.contains(child->GetId())) {
            delete child;
            ++removed;
            continue;
        }
        seen.insert(child->GetId());
        (*children)[i - removed] = child;
    }
    if (removed > 0) {
        // The tail holds only pointers already moved down or deleted, so it is erased without
        // deleting anything.
        children->erase(children->end() - removed, children->end());
        // The stamp changes only when something was removed.
        m_dirStamp = NewDirStamp();
    }
    return removed;
}

void DataCenter::SetCurrentId(const QString& id) {
    {
        // The lock ends before DropRetainPosition calls into the main window.
        Sync lock(&m_mutex);
        m_currentPlayId = id;
    }
    DropRetainPosition();
}

QString DataCenter::GetCurrentId() const {
    Sync lock(&m_mutex);
    return m_currentPlayId;
}

void DataCenter::SetParentId(const QString& id) {
    Sync lock(&m_mutex);
    m_parentId = id;
}

QString DataCenter::GetParentId() const {
    Sync lock(&m_mutex);
    return m_parentId;
}

void DataCenter::SetCurrentName(const QString& name) {
    Sync lock(&m_mutex);
    m_currentName = name;
}

QString DataCenter::GetCurrentName() const {
    Sync lock(&m_mutex);
    return m_currentName;
}

bool DataCenter::WithNode(const QString& id, bool fileOnly, const std::function<void(CNode*)>& fn) const {
    // With fileOnly, a non-file node with the id is skipped and the search goes on to later
    // children and then the history node.
    const auto matches = [&](CNode* node) {
        return node && node->GetId() == id && (!fileOnly || AsFile(node));
    };
    Sync dirLock(&m_dirMutex);
    // The first matching play-list child wins; the history node is checked only when no child
    // matches.
    for (CNode* child : m_dirNode.Children()) {
        if (matches(child)) {
            fn(child);
            return true;
        }
    }
    // Taken while m_dirMutex is still held, in the documented order. fn runs with both locks held,
    // and the node pointer is valid only inside fn.
    Sync historyLock(&m_historyMutex);
    if (!matches(m_currentHistoryNode))
        return false;
    fn(m_currentHistoryNode);
    return true;
}

bool DataCenter::WithFile(const QString& id, const std::function<void(CFileNode*)>& fn) const {
    // The match already required AsFile to succeed, so fn always receives a non-null file.
    return WithNode(id, true, [&](CNode* node) { fn(AsFile(node)); });
}

void DataCenter::GetParam(const QString& id, QString& param, qint64& time) const {
    // Set before the lookup, so a miss leaves time at 0 while param stays as the caller had it.
    time = 0;
    WithNode(id, false, [&](CNode* node) { param = node->GetParam(time); });
}

int DataCenter::GetParam(const QString& id, QString& param) const {
    Sync lock(&m_dirMutex);
    CNode* node = nullptr;
    // GetNode searches the play list only; the history node is not checked.
    m_dirNode.GetNode(id, node);
    if (!node)
        return 0;
    // The time that GetParam gives is dropped here.
    qint64 time = 0;
    param = node->GetParam(time);
    return 1;
}

void DataCenter::SetParam(const QString& id, const QString& param) {
    WithNode(id, false, [&](CNode* node) { node->SetParam(param); });
}

void DataCenter::GetPickCode(const QString& id, QString& pickCode) const {
    WithNode(id, false, [&](CNode* node) { pickCode = node->GetPickCode(); });
}

bool DataCenter::GetCurrentPickCode(QString& id, QString& pickCode) const {
    // Cleared first, so a lookup miss gives false. The current id is read under m_mutex and then
    // looked up in a separate step under m_dirMutex.
    pickCode.clear();
    id = GetCurrentId();
    if (id.isEmpty())
        return false;
    GetPickCode(id, pickCode);
    return !pickCode.isEmpty();
}

void DataCenter::SetPickCode(const QString& id, const QString& pickCode) {
    WithNode(id, false, [&](CNode* node) { node->SetPickCode(pickCode); });
}

void DataCenter::GetSha1(const QString& id, QString& hash) const {
    WithFile(id, [&](CFileNode* file) { hash = file->GetHash(); });
}

void DataCenter::SetSha1(const QString& id, const QString& hash) {
    WithFile(id, [&](CFileNode* file) { file->SetHash(hash); });
}

void DataCenter::GetWatchTime(const QString& id, int& watch_time, bool& watch_end) const {
    WithFile(id, [&](CFileNode* file) {
        watch_time = file->GetPlayLong();
        watch_end = file->GetWatchEnd();
    });
}

void DataCenter::SetWatchTime(const QString& id, int watch_time, bool watch_end) {
    WithFile(id, [&](CFileNode* file) {
        file->SetPlayLong(watch_time);
        file->SetWatchEnd(watch_end);
        // Marking the position known means a later SetWatchTimeIfUnknown leaves it alone.
        file->SetWatchKnown(true);
    });
}

void DataCenter::SetWatchTimeIfUnknown(const QString& id, int watch_time, bool watch_end) {
    WithFile(id, [&](CFileNode* file) {
        // The check and the write happen in one hold of the lookup's locks, so a SetWatchTime
        // cannot slip in between and be overwritten.
        if (file->GetWatchKnown())
            return;
        file->SetPlayLong(watch_time);
        file->SetWatchEnd(watch_end);
        file->SetWatchKnown(true);
    });
}

bool DataCenter::IsWatchKnown(const QString& id) const {
    // Stays false when no file matches.
    bool known = false;
    WithFile(id, [&](CFileNode* file) { known = file->GetWatchKnown(); });
    return known;
}

void DataCenter::GetName(const QString& id, QString& name) const {
    WithNode(id, false, [&](CNode* node) { name = node->GetName(); });
}

void DataCenter::GetPid(const QString& id, QString& pid) const {
    WithNode(id, false, [&](CNode* node) { pid = node->GetParent(); });
}

void DataCenter::SetTransLoaded(const QString& id, bool transloaded) {
    Sync lock(&m_dirMutex);
    CNode* node = nullptr;
    m_dirNode.GetNode(id, node);
    if (node)
        node->SetTransLoaded(transloaded);
}

bool DataCenter::GetTransLoaded(const QString& id) const {
    Sync lock(&m_dirMutex);
    CNode* node = nullptr;
    m_dirNode.GetNode(id, node);
    // A missing node reads as not loaded.
    return node && node->GetTransLoaded();
}

bool DataCenter::Move(int step, bool wrap, const QString* from) {
    Sync dirLock(&m_dirMutex);
    // m_dirMutex is taken before m_mutex, in the documented order. Holding both makes the check
    // against from, the index lookup and the move a single step.
    Sync lock(&m_mutex);
    if (from && m_currentPlayId != *from)
        return false;
    const int pos = m_dirNode.IndexOfId(m_currentPlayId);
    int target = pos + step;
    // Wrapping uses the announced total. Example: with total 5 and the current id at index 4, step
    // 1 gives 5, which wraps to 0; step -1 from index 0 gives -1, which wraps to 4.
    if (wrap) {
        const int total = m_dirNode.GetTotal();
        if (total <= 0)
            return false;
        if (target >= total)
            target = 0;
        else if (target < 0)
            target = total - 1;
    }
    // Beyond the children held (a total announced ahead of its pages)
    // there is no id and nothing moves.
    const QString id = m_dirNode.GetIdByIndex(target);
    if (id.isEmpty())
        return false;
    m_currentPlayId = id;
    return true;
}

void DataCenter::GoNext() {
    StepForward(nullptr);
}

void DataCenter::StepForward(const QString* from) {
    // The transcoding wait applies only without play modes; with them GoNext never waits.
    const bool wrap = PlayModes();
    QString msg;
    // The error is read in its own lock step, before Move takes its locks.
    if (!wrap && GetLastError(msg) == PLAY_ERROR_TRANSCODING)
        return;
    // The main window is told only when the current id really changed, and only after Move has
    // released its locks.
    if (Move(1, wrap, from))
        DropRetainPosition();
}

void DataCenter::GoLast() {
    // Unlike StepForward, going back never checks the transcoding error.
    if (Move(-1, PlayModes()))
        DropRetainPosition();
}

void DataCenter::DropRetainPosition() {
    // Nothing is done when getMainWindow gives null.
    if (IMainWindow* window = getMainWindow())
        window->SetRetainPosition(false);
}
