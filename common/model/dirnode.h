// A folder of the cloud drive (node type 0). It owns its children: each is a
// deep copy that the folder made of the node it was given, deleted when the
// folder is reset, copied into or destroyed. Pointers handed out by
// GetAllChild, GetNode, GetAllPath and GetLoadedPages point into the folder
// and are valid until then.
#pragma once

#include "node.h"

#include <QList>

// One path (breadcrumb) entry of a folder.
struct CPath {
    QString m_id;
    QString m_name;
};

class CDirNode : public CNode {
    Q_OBJECT

public:
    CDirNode();
    // An empty folder, then Equal(dirNode).
    CDirNode(const CDirNode& dirNode);
    CDirNode& operator=(const CDirNode&) = delete;
    ~CDirNode() override;

    // Announced number of entries (not the number of children held) and the
    // number of 100-entry listing pages derived from it.
    void SetTotal(int total);
    int GetTotal() const { return m_total; }
    int GetTotalPage() const { return m_totalPage; }

    void GetAllChild(QList<CNode*>*& pChildren) { pChildren = &m_children; }
    void GetAllPath(QList<CPath>*& pPaths) { pPaths = &m_listPath; }
    void GetLoadedPages(QList<int>*& pPageNos) { pPageNos = &m_loadedPages; }
    // The children, read-only, for searches by the folder's owner.
    const QList<CNode*>& Children() const { return m_children; }

    // "" when `pos` is not the position of a child.
    QString GetIdByIndex(int pos) const;
    // Position of the first child with this id; -1 when none.
    int IndexOfId(const QString& id) const;
    // The first child with this id, null when none.
    void GetNode(const QString& id, CNode*& pNode) const;
    bool IsChildExist(const CNode* pChild) const;

    // Appends a deep copy of `pChild` (a folder for type 0, a file for type
    // 1; other types are not appended). The caller keeps its node.
    void AppendChild(const CNode* pChild);
    // Moves up to `max` children from the front of `from` to the end of
    // this folder (no copy); the rest stay with `from`. The number moved.
    int TakeChildren(CDirNode& from, int max);
    // Brings this copy of `source` up to date after `source` only grew by
    // appended children: its fields are copied again, and copies of the
    // children past the number held here are appended. The children held
    // stay as they were copied.
    void FollowAppends(const CDirNode& source);
    // Deletes every child; empties the child, loaded-page and path lists;
    // total, page count and position become 0.
    void ReSet();

    // Position kept with the folder (merged from a first listing page).
    void SetPosition(int position) { m_position = position; }
    int GetPosition() const { return m_position; }
    // Size text, folder and file counts, and a number kept as the open time.
    // Setting them does not mark the details as present.
    void SetDetailInfor(const QString& size, int folders, int files, int n);
    void GetDetailInfor(QString& size, int& folders, int& files, int& n) const;
    bool HasDetailInfor() const { return m_haveDetailInfor; }
    // The photo viewer's picture list of a folder: nothing is listed.
    void GetPicList(const QString& id, QList<CNode*>*& pList) const;

    bool IsPageLoaded(int page) const { return m_loadedPages.contains(page); }
    // The first page number not yet loaded; -1 when none is left.
    int GetNextUnloadedPage() const;
    // Merges the listing page held in `pDir` (its page number is its
    // GetPage()); `first` also takes its path, id, parent id, total and
    // position.
    void AppendDir(const CDirNode* pDir, bool first);
    // A named entry without id gets the id "0"; an id already held is kept once.
    void AppendPath(const CPath& path);

    using CNode::Equal;
    // Deep copy of `dirInfor` into this folder. Copying a folder onto itself
    // does nothing; the source may be one of this folder's own descendants.
    void Equal(const CDirNode& dirInfor);

private:
    // Every field of `dirInfor` except the children.
    void CopyFields(const CDirNode& dirInfor);

    int m_total = 0;
    int m_totalPage = 0;
    int m_position = 0;
    QList<int> m_loadedPages;
    QList<CNode*> m_children;
    QList<CPath> m_listPath;
    bool m_haveDetailInfor = false;
    int m_includeDirs = 0;
    int m_includeFiles = 0;
    QString m_strSize;
};
