// CListView: the id-based selection, presses, keyboard moves and locating.
#include "listitem.h"
#include "listview.h"
#include "node.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QScrollBar>

// Scans every node in list order, so a duplicate id always resolves to its earliest node. A result
// of -1 means the id is not in the current list.
int CListView::IndexOfId(const QString& id) const {
    for (int i = 0; i < m_allData.size(); ++i) {
        if (m_allData.at(i)->GetId() == id)
            return i;
    }
    return -1;
}

// Looks only among the rows on screen, so null means the node is off screen or unknown, not that
// it is missing from the list.
CListItem* CListView::GetItem(const QString& id) const {
    for (CListItem* row : m_visibleItems) {
        if (row->GetId() == id)
            return row;
    }
    return nullptr;
}

CNode* CListView::GetItemData(const QString& id) const {
    const int index = IndexOfId(id);
    return index < 0 ? nullptr : m_allData.at(index);
}

// Only adds to m_selIds and never removes, so ids selected on rows that have since scrolled away
// stay selected. Rows whose id is empty are skipped.
void CListView::GetSelectedIDs() {
    for (QListWidgetItem* item : m_listWidget->selectedItems()) {
        const QString id = item->data(Qt::UserRole).toString();
        if (!id.isEmpty() && !m_selIds.contains(id))
            m_selIds.append(id);
    }
}

// Re-marks each row on screen from m_selIds; this is how an id-kept selection reappears after the
// rows are rebound to other nodes.
void CListView::SelectItem() {
    for (CListItem* row : m_visibleItems)
        row->Select(m_selIds.contains(row->GetId()));
}

// listIds receives every selected id, including off-screen ones, while the returned list holds
// only the rows on screen, in selection order.
QList<CListItem*> CListView::GetSelectItems(QStringList& listIds) {
    GetSelectedIDs();
    listIds = m_selIds;
    QList<CListItem*> rows;
    for (const QString& id : qAsConst(m_selIds)) {
        if (CListItem* row = GetItem(id))
            rows.append(row);
    }
    return rows;
}

// Also true for an empty node list, since no node is missing from the ids.
bool CListView::IsAllSelected() const {
    for (CNode* node : m_allData) {
        if (!m_selIds.contains(node->GetId()))
            return false;
    }
    return true;
}

void CListView::ClearSelection() {
    for (CListItem* row : qAsConst(m_visibleItems))
        row->Select(false);
    m_selIds.clear();
}

// Rebuilds the ids in list order, so after selecting all the last node is the anchor for
// Shift-presses and key moves.
void CListView::SelectAll(bool selected) {
    m_selIds.clear();
    if (selected) {
        for (CNode* node : qAsConst(m_allData))
            m_selIds.append(node->GetId());
    }
    SelectItem();
}

void CListView::setItemSelected(const QString& id, bool check) {
    if (id.isEmpty())
        return;
    if (check) {
        if (!m_selIds.contains(id))
            m_selIds.append(id);
    } else {
        m_selIds.removeOne(id);
    }
    SelectItem();
    OnItemSelectionChanged();
}

// Finds both ends in one pass and adds every id between them inclusive, whichever end comes first.
// For example, a at 7 and b at 3 adds nodes 3 to 7. If either end is missing, only the re-mark
// runs. Ids already present keep their place.
void CListView::SelectRange(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty())
        return;
    int first = -1;
    int second = -1;
    for (int i = 0; i < m_allData.size() && (first < 0 || second < 0); ++i) {
        const QString id = m_allData.at(i)->GetId();
        if (first < 0 && id == a)
            first = i;
        if (second < 0 && id == b)
            second = i;
    }
    if (first >= 0 && second >= 0) {
        for (int i = qMin(first, second); i <= qMax(first, second); ++i) {
            const QString id = m_allData.at(i)->GetId();
            if (!id.isEmpty() && !m_selIds.contains(id))
                m_selIds.append(id);
        }
    }
    SelectItem();
}

void CListView::OnItemPressed(QListWidgetItem* item) {
    if (!item)
        return;
    const QString id = item->data(Qt::UserRole).toString();
    const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
    // Only Shift on its own makes a range. The anchor is taken before the ids are cleared; with no
    // anchor, SelectRange returns at once and only the pressed row is appended below.
    if (mods == Qt::ShiftModifier) {
        const QString anchor = m_selIds.isEmpty() ? QString() : m_selIds.last();
        m_selIds.clear();
        SelectRange(anchor, id);
    } else if (mods == Qt::ControlModifier) {
        // The list widget has toggled the row: a row it deselected leaves
        // the selection for good, so no later refresh marks it again.
        if (!item->isSelected())
            m_selIds.removeAll(id);
    } else {
        // A plain press, or any other modifier combination, starts the selection anew.
        m_selIds.clear();
    }
    // The pressed row is the anchor of the next Shift-press and key move.
    if (item->isSelected() && !id.isEmpty() && !m_selIds.contains(id))
        m_selIds.append(id);
    emit itemSelected(id);
}

// selectNum counts only the marked rows on screen, while IsAllSelected checks every node. Each
// row's Select is called again with its own current state.
void CListView::OnItemSelectionChanged() {
    if (!isVisible())
        return;
    int count = 0;
    for (CListItem* row : qAsConst(m_visibleItems)) {
        const bool selected = row->IsSelected();
        row->Select(selected);
        if (selected)
            ++count;
    }
    emit selectChange(IsAllSelected(), count);
}

void CListView::LocationOpenId(const QString& id, bool onlyWhenScrolling) {
    if (id.isEmpty() || GetItem(id))
        return;
    // This check runs after the on-screen check, so a row already in view never scrolls, whether
    // or not the flag is set.
    if (onlyWhenScrolling && m_scrollBar->isHidden())
        return;
    m_scrollBar->setValue(IndexOfId(id));   // -1 clamps to the top
}

void CListView::SelecItem(const QString& id) {
    if (id.isEmpty())
        return;
    // An id of the list becomes the only mark: a row still marked from
    // before would otherwise come back through the refresh's merge (after a
    // scroll) and be what the keys move from.
    if (IndexOfId(id) >= 0)
        ClearSelection();
    // An id not in the list is still stored as the only selection; only the clearing of the marked
    // rows is skipped for it.
    m_selIds = QStringList{id};
    LocationOpenId(id, true);
    if (CListItem* row = GetItem(id))
        row->Select(true);
    // The full refresh refits and refills the rows so that the marks match m_selIds after any
    // scroll done above.
    UpdateDisplay();
}

void CListView::GoNextRow(bool range) {
    MoveRow(1, range);
}

void CListView::GoLastRow(bool range) {
    MoveRow(-1, range);
}

void CListView::MoveRow(int step, bool range) {
    const int n = m_allData.size();
    // With nothing selected, the first key press picks the first node when going down or the last
    // node when going up, instead of moving.
    if (m_selIds.isEmpty()) {
        if (n == 0)
            return;
        const QString id = m_allData.at(step > 0 ? 0 : n - 1)->GetId();
        setItemSelected(id, true);
        LocationOpenId(id);
        return;
    }
    const QString last = m_selIds.last();
    // Without range the selection collapses to the target. With range the earlier ids stay, and
    // the last id remains the anchor.
    if (!range)
        m_selIds.clear();
    const int index = IndexOfId(last);
    if (index < 0)
        return;
    // Adding n before the modulo keeps the index non-negative and makes the ends wrap: with n = 5,
    // Up from 0 gives (0 - 1 + 5) % 5 = 4, and Down from 4 gives 0.
    const QString target = m_allData.at((index + step + n) % n)->GetId();
    // A target that is already selected means the move goes back inside a Shift range.
    const int pos = m_selIds.indexOf(target);
    if (pos < 0) {
        setItemSelected(target, true);
    } else {
        // A Shift range shrinking back: drop what lies beyond the target.
        while (m_selIds.size() > pos + 1) {
            const QString removed = m_selIds.last();
            if (removed.isEmpty())
                m_selIds.removeLast();   // SelectAll may have added an empty id
            else
                setItemSelected(removed, false);
        }
    }
    LocationOpenId(target);
}
