// The play list: the entries of the folder the player plays from, one name
// per row, in the dark list look. It lists a private copy of the data
// center's current folder; the rows' node pointers point into that copy,
// which the view owns and keeps until the next GetListData hands it the
// next copy (or the view is destroyed). GUI thread only.
#pragma once

#include "listview.h"

#include <memory>

class CDirNode;

class CPlayListView : public CListView {
    Q_OBJECT

public:
    CPlayListView(QWidget* parent, int width, int height);
    ~CPlayListView() override;

    // Copies the data center's current folder and shows it from the top
    // with the selection emptied. `id` is not used.
    void GetListData(const QString& id);
    // Hands the folder copy's children to SetData.
    void RefreshData(bool resetScroll);
    // The play list's rule: a list that fits its viewport never scrolls.
    void LocationOpenId(const QString& id) { CListView::LocationOpenId(id, true); }

    void NewItem() override;
    void ShowItem() override;

private:
    std::unique_ptr<CDirNode> m_dirNode;
};
