#include "playlistview.h"

#include "datacenter.h"
#include "dirnode.h"
#include "playitem.h"

CPlayListView::CPlayListView(QWidget* parent, int width, int height)
    : CListView(parent, width, height), m_dirNode(new CDirNode) {}

// The rows keep ids, never node pointers; the base drops them after the
// folder copy is gone without touching a node.
CPlayListView::~CPlayListView() = default;

void CPlayListView::GetListData(const QString& id) {
    (void)id;
    // The view lets go of the old copy's nodes before the copy is freed.
    std::unique_ptr<CDirNode> fresh(new CDirNode);
    DataCenter::getInstance()->GetDir(*fresh);
    m_dirNode.swap(fresh);
    RefreshData(true);
}

void CPlayListView::RefreshData(bool resetScroll) {
    SetData(m_dirNode->Children(), resetScroll);
}

void CPlayListView::NewItem() {
    m_visibleItems.append(new CPlayItem(m_listWidget, m_itemWidth, m_itemHeight, m_mode));
}

void CPlayListView::ShowItem() {
    UpdateList();
}
