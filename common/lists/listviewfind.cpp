// CListView: the name search over all nodes (case-insensitive), stepping
// forwards or backwards through the hits and wrapping at the ends.
#include "listitem.h"
#include "listview.h"
#include "node.h"

#include <QScrollBar>

namespace {
bool Matches(const CNode* node, const QString& key) {
    return node->GetName().contains(key, Qt::CaseInsensitive);
}
}   // namespace

int CListView::GetTotalFound() const {
    int total = 0;
    for (CNode* node : m_allData) {
        if (Matches(node, m_findKey))
            ++total;
    }
    return total;
}

int CListView::FindKey(const QString& key, int direction, QString& infor) {
    if (key != m_findKey) {
        m_findPosition = 0;
        m_serialFound = 0;
        m_findKey = key;
    }
    m_totalFound = GetTotalFound();
    if (m_totalFound == 0)
        return 0;
    ClearSelection();
    const int hit = direction == 1 ? FindForward() : FindBackward();
    if (hit < 0)
        return m_serialFound;
    infor = QString::asprintf("%d/%d", m_serialShown, m_totalFound);
    ShowFound(hit);
    const int n = m_allData.size();
    if (m_findPosition < 0)
        m_findPosition = n - 1;
    else if (m_findPosition >= n)
        m_findPosition = 0;
    return m_serialFound;
}

// The first hit at or after m_findPosition; after the last hit the next
// search starts over at the first.
int CListView::FindForward() {
    for (int i = qMax(0, m_findPosition); i < m_allData.size(); ++i) {
        if (!Matches(m_allData.at(i), m_findKey))
            continue;
        m_serialShown = ++m_serialFound;
        m_findPosition = i + 1;
        if (m_serialFound >= m_totalFound) {
            m_findPosition = 0;
            m_serialFound = 0;
        }
        return i;
    }
    return -1;
}

// The first hit at or before m_findPosition, going towards the start. A
// fresh backward search (no serial yet) starts at the last node with the
// last serial; after serial 1 the next one starts there again.
int CListView::FindBackward() {
    if (m_serialFound < 1) {
        m_findPosition = m_allData.size() - 1;
        m_serialFound = m_totalFound + 1;
    }
    for (int i = qMin(m_findPosition, m_allData.size() - 1); i >= 0; --i) {
        if (!Matches(m_allData.at(i), m_findKey))
            continue;
        m_serialShown = --m_serialFound;
        m_findPosition = i - 1;
        if (m_serialFound <= 1)
            m_serialFound = 0;
        return i;
    }
    return -1;
}

void CListView::ShowFound(int index) {
    if (CListItem* row = GetItem(m_allData.at(index)->GetId())) {
        row->Select(true);
        return;
    }
    m_scrollBar->setValue(index);
    if (!m_visibleItems.isEmpty())
        m_visibleItems.first()->Select(true);
}
