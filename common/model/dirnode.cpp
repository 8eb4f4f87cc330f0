/*
 * Folders own deep copies of their children, so every way a child enters goes through a copy
 * except TakeChildren, which moves the pointers themselves. AppendChild picks the copy's class
 * from the node's type through CopyNode, Equal copies a whole folder, and FollowAppends copies
 * only children added since. Listing pages merge through AppendDir, which records each page number
 * in the loaded-page list. SetTotal keeps the page count in step with the total, and ReSet clears
 * both.
 */
#include "dirnode.h"

#include "filenode.h"

namespace {

// Entries per listing page, the divisor SetTotal uses for the page count.
constexpr int kPageSize = 100;

// A new T copied from `src`; a source of another class gives its node
// fields only.
template <class T>
CNode* CopyAs(const CNode* src) {
    // When the cast fails, `src` is not a T whatever its type says, so only the CNode fields reach
    // the copy.
    auto* copy = new T;
    if (auto* same = qobject_cast<const T*>(src))
        copy->Equal(*same);
    else
        copy->CNode::Equal(*src);
    return copy;
}

// A new node of the class its type names; null for any other type.
CNode* CopyNode(const CNode* src) {
    // Type 0 gives a folder and type 1 a file; any other type returns null, and AppendChild then
    // appends nothing.
    switch (src->GetType()) {
    case 0:
        return CopyAs<CDirNode>(src);
    case 1:
        return CopyAs<CFileNode>(src);
    default:
        return nullptr;
    }
}

}   // namespace

CDirNode::CDirNode() = default;

// The CNode base starts default-constructed, and Equal then copies every field and child.
CDirNode::CDirNode(const CDirNode& dirNode) : CNode() {
    Equal(dirNode);
}

CDirNode::~CDirNode() {
    ReSet();
}

void CDirNode::SetTotal(int total) {
    // Rounds up: 250 entries give 2 + 1 = 3 pages, 200 give exactly 2, and 0 gives 0.
    m_total = total;
    m_totalPage = total / kPageSize + (total % kPageSize != 0 ? 1 : 0);
}

QString CDirNode::GetIdByIndex(int pos) const {
    if (pos < 0 || pos >= m_children.size())
        return QString();
    return m_children.at(pos)->GetId();
}

int CDirNode::IndexOfId(const QString& id) const {
    for (int i = 0; i < m_children.size(); ++i) {
        if (m_children.at(i)->GetId() == id)
            return i;
    }
    return -1;
}

void CDirNode::GetNode(const QString& id, CNode*& pNode) const {
    const int pos = IndexOfId(id);
    pNode = pos < 0 ? nullptr : m_children.at(pos);
}

bool CDirNode::IsChildExist(const CNode* pChild) const {
    return pChild && IndexOfId(pChild->GetId()) >= 0;
}

void CDirNode::AppendChild(const CNode* pChild) {
    if (!pChild)
        return;
    if (CNode* copy = CopyNode(pChild))
        m_children.append(copy);
}

void CDirNode::ReSet() {
    // The list is detached before its children are deleted, so m_children never holds a deleted
    // pointer.
    QList<CNode*> old;
    old.swap(m_children);
    qDeleteAll(old);
    m_loadedPages.clear();
    m_listPath.clear();
    SetTotal(0);
    m_position = 0;
}

int CDirNode::GetNextUnloadedPage() const {
    // Scans pages 0 to m_totalPage - 1. With a total of 250 and pages {0, 2} loaded, this returns
    // 1.
    for (int page = 0; page < m_totalPage; ++page) {
        if (!m_loadedPages.contains(page))
            return page;
    }
    return -1;
}

void CDirNode::AppendDir(const CDirNode* pDir, bool first) {
    if (!pDir || pDir == this)
        return;
    const int page = pDir->GetPage();
    // A page already loaded adds no children, and with `first` set it still takes no fields.
    if (!IsPageLoaded(page)) {
        for (const CNode* child : pDir->m_children)
            AppendChild(child);
        if (first) {
            for (const CPath& path : pDir->m_listPath)
                m_listPath.append(path);
            SetId(pDir->GetId());
            SetParent(pDir->GetParent());
            SetTotal(pDir->m_total);
            m_position = pDir->m_position;
        }
    }
    // The page number is recorded in either case, so a repeated page can appear twice in the list.
    // IsPageLoaded gives the same answer either way.
    m_loadedPages.append(page);
}

void CDirNode::SetDetailInfor(const QString& size, int folders, int files, int n) {
    m_strSize = size;
    m_includeDirs = folders;
    m_includeFiles = files;
    // The number is kept as the node's open time, and GetDetailInfor narrows it back to int.
    SetOpenTime(n);
}

void CDirNode::GetDetailInfor(QString& size, int& folders, int& files, int& n) const {
    size = m_strSize;
    folders = m_includeDirs;
    files = m_includeFiles;
    n = static_cast<int>(GetOpenTime());
}

void CDirNode::GetPicList(const QString&, QList<CNode*>*&) const {}

void CDirNode::AppendPath(const CPath& path) {
    CPath entry = path;
    // A path entry {"", "Movies"} becomes {"0", "Movies"}. A second named entry without an id also
    // gets "0" and is dropped by the loop.
    if (!entry.m_name.isEmpty() && entry.m_id.isEmpty())
        entry.m_id = QStringLiteral("0");
    for (const CPath& held : m_listPath) {
        if (held.m_id == entry.m_id)
            return;
    }
    m_listPath.append(entry);
}

void CDirNode::Equal(const CDirNode& dirInfor) {
    if (&dirInfor == this)
        return;
    // Build the copy aside first: resetting this folder may delete the source.
    CDirNode copy;
    // Fields and deep copies of the children go into `copy` before ReSet deletes this folder's
    // children, which may include `dirInfor`.
    copy.CopyFields(dirInfor);
    for (const CNode* child : dirInfor.m_children)
        copy.AppendChild(child);
    ReSet();
    CopyFields(copy);
    // After the swap `copy` holds the emptied list, so its destructor deletes nothing.
    m_children.swap(copy.m_children);
}

int CDirNode::TakeChildren(CDirNode& from, int max) {
    if (&from == this || max <= 0)
        return 0;
    // With max 30 and 100 children in `from`, 30 move here and 70 stay.
    const int n = qMin(max, from.m_children.size());
    for (int i = 0; i < n; ++i)
        m_children.append(from.m_children.at(i));
    // The moved pointers leave `from`, so each child has exactly one owner.
    from.m_children.erase(from.m_children.begin(), from.m_children.begin() + n);
    return n;
}

void CDirNode::FollowAppends(const CDirNode& source) {
    if (&source == this)
        return;
    // Loaded pages, path list, total and position are replaced by the source's.
    CopyFields(source);
    // With 100 children held and 150 in the source, copies of children 100 to 149 are appended. A
    // source with fewer children adds nothing.
    for (int i = m_children.size(); i < source.m_children.size(); ++i)
        AppendChild(source.m_children.at(i));
}

void CDirNode::CopyFields(const CDirNode& dirInfor) {
    m_total = dirInfor.m_total;
    m_position = dirInfor.m_position;
    m_totalPage = dirInfor.m_totalPage;
    m_haveDetailInfor = dirInfor.m_haveDetailInfor;
    m_includeDirs = dirInfor.m_includeDirs;
    m_includeFiles = dirInfor.m_includeFiles;
    m_strSize = dirInfor.m_strSize;
    m_loadedPages = dirInfor.m_loadedPages;
    m_listPath = dirInfor.m_listPath;
    // Node fields come last, after every folder field.
    CNode::Equal(dirInfor);
}
