// The list of the watch-history pop-up: one CHistoryItem per entry on a
// transparent background, with the scroll bar over the list's right edge.
// A row's delete button asks for confirmation, removes the entry from the
// service's history and, when the user ticks the box, moves the file to
// the recycle bin; the view then announces the removal so that its owner
// drops the entry at once. GUI thread only.
#pragma once

#include "listview.h"

class CHistoryListView : public CListView {
    Q_OBJECT

public:
    CHistoryListView(QWidget* parent, int width, int height);

    // The list's rule: a list that fits its viewport never scrolls.
    void LocationOpenId(const QString& id) { CListView::LocationOpenId(id, true); }
    // True while the delete confirmation box is open.
    bool IsConfirming() const { return m_confirming; }

    void Resize() override;
    void NewItem() override;
    void ShowItem() override;

signals:
    // The service's history no longer holds the entry with `pickcode`.
    void historyDeleted(QString pickcode);

public slots:
    void OnDelete();

private:
    bool m_confirming = false;
};
