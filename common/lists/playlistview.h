// The play list: the entries of the folder the player plays from, one per
// row. It lists a private copy of the data center's current folder; the
// rows' node pointers point into that copy, which the view owns and keeps
// until the next GetListData hands it the next copy (or the view is
// destroyed). Entries the host's pages appended are added to the copy
// alone; the copy is taken anew only when the folder changed otherwise. By default (the video player's list) it shows names in the
// dark list look and reports presses (itemSelected); Options::Music() gives
// the light numbered list in which a click on a name or a double-click on a
// row makes that entry the data center's current one. GUI thread only.
#pragma once

#include "listview.h"
#include "playitem.h"

#include <memory>

class CDirNode;

class CPlayListView : public CListView {
    Q_OBJECT

public:
    struct Options {
        int mode = MODE_DARK_LIST;
        CPlayItem::Style rows = CPlayItem::Style::Name;
        // The program's own list widget (see CListView); the view takes it.
        QListWidget* listWidget = nullptr;
        // Up and Down handled by the view (off: they reach the list widget).
        bool keyMoves = true;
        // GetListData(id) scrolls `id`'s row to the top when it is off screen.
        bool scrollToOpened = false;
        // A click on a name or a double-click on a row plays that entry.
        bool clickPlays = false;

        // Light single-selection numbered rows; `listWidget` is the
        // program's list widget, which takes Up, Down and Enter itself (to
        // the main window's HandleUp, HandleDown and PlayItem).
        static Options Music(QListWidget* listWidget);
    };

    CPlayListView(QWidget* parent, int width, int height);
    CPlayListView(QWidget* parent, int width, int height, const Options& options);
    ~CPlayListView() override;

    // Copies the data center's current folder and shows it from the top
    // with the selection emptied (see Options::scrollToOpened for `id`).
    void GetListData(const QString& id);
    // Hands the folder copy's children to SetData.
    void RefreshData(bool resetScroll);
    // The play list's rule: a list that fits its viewport never scrolls.
    void LocationOpenId(const QString& id) { CListView::LocationOpenId(id, true); }

    void NewItem() override;
    void ShowItem() override;

public slots:
    // Options::clickPlays: `id` becomes the current entry.
    void OnNameClick(const QString& id);
    void OnItemDoubleClicked(QListWidgetItem* item);

private:
    void Play(const QString& id);

    Options m_options;
    std::unique_ptr<CDirNode> m_dirNode;
    quint64 m_dirStamp = 0;   // the data center's stamp of m_dirNode
};
