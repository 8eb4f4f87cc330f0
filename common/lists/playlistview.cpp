#include "playlistview.h"

#include "datacenter.h"
#include "dirnode.h"

#include <QListWidget>
#include <QScrollBar>

CPlayListView::Options CPlayListView::Options::Music(QListWidget* listWidget) {
    Options options;
    options.mode = MODE_LIGHT_SINGLE;
    options.rows = CPlayItem::Style::Numbered;
    options.listWidget = listWidget;
    options.keyMoves = false;
    options.scrollToOpened = true;
    options.clickPlays = true;
    return options;
}

CPlayListView::CPlayListView(QWidget* parent, int width, int height)
    : CPlayListView(parent, width, height, Options()) {}

CPlayListView::CPlayListView(QWidget* parent, int width, int height, const Options& options)
    : CListView(parent, width, height, options.listWidget), m_options(options), m_dirNode(new CDirNode) {
    m_options.listWidget = nullptr;   // the view's own from here on
    SetKeyMoves(options.keyMoves);
    if (options.mode != MODE_DARK_LIST)
        SwithMode(options.mode, width, height);
    if (options.clickPlays) {
        connect(m_listWidget, SIGNAL(itemDoubleClicked(QListWidgetItem*)), this,
                SLOT(OnItemDoubleClicked(QListWidgetItem*)));
    }
}

// The rows keep ids, never node pointers; the base drops them after the
// folder copy is gone without touching a node.
CPlayListView::~CPlayListView() = default;

void CPlayListView::GetListData(const QString& id) {
    DataCenter* dc = DataCenter::getInstance();
    // A further page of the folder: only its entries are copied. Anything
    // else: a fresh copy, and the view lets go of the old copy's nodes
    // before the old copy is freed.
    std::unique_ptr<CDirNode> old;
    if (!dc->FollowDir(*m_dirNode, m_dirStamp)) {
        old.reset(new CDirNode);
        dc->GetDir(*old, &m_dirStamp);
        m_dirNode.swap(old);
    }
    RefreshData(true);
    if (!m_options.scrollToOpened || id.isEmpty() || GetItem(id))
        return;
    const QList<CNode*> children = m_dirNode->Children();
    for (int i = 0; i < children.size(); ++i) {
        if (children.at(i)->GetId() == id) {
            m_scrollBar->setValue(i);
            return;
        }
    }
}

void CPlayListView::RefreshData(bool resetScroll) {
    SetData(m_dirNode->Children(), resetScroll);
}

// A name click arrives queued: the play rebinds the rows, and the label that
// was clicked is still inside its own event handler.
void CPlayListView::NewItem() {
    auto* row = new CPlayItem(m_listWidget, m_itemWidth, m_itemHeight, m_mode, m_options.rows);
    if (m_options.clickPlays)
        connect(row, &CPlayItem::nameClicked, this, &CPlayListView::OnNameClick, Qt::QueuedConnection);
    m_visibleItems.append(row);
}

void CPlayListView::ShowItem() {
    UpdateList();
}

void CPlayListView::Play(const QString& id) {
    if (id.isEmpty())
        return;
    DataCenter::getInstance()->SetCurrentId(id);
    UpdateList();
}

void CPlayListView::OnNameClick(const QString& id) {
    Play(id);
    if (!id.isEmpty() && GetItem(id))
        SelecItem(id);
}

void CPlayListView::OnItemDoubleClicked(QListWidgetItem* item) {
    if (item)
        Play(item->data(Qt::UserRole).toString());
}
