// CListView: construction, display modes, geometry, the refresh and the
// fill rule, wheel and key input.
#include "listview.h"

#include "datacenter.h"
#include "listitem.h"
#include "node.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
// Indexed by the mode number, so the order must match the mode constants; SwithMode applies a
// style only for modes from MODE_DARK_LIST to MODE_LIGHT_SINGLE.
const char* const kModeStyles[] = {
    "QListWidget::Item{border-radius:2px;border:none;}QListWidget::Item:hover{background-color:#333333;}"
    "QListWidget::Item:selected{background-color:#2777f8;}"
    "QListWidget{outline:0px; background-color:#18181a;border:none;}",
    "QListWidget::Item{border-radius:4px; background-color:#ffffff; border:none;}QListWidget::Item:hover{}"
    "QListWidget::Item:selected{background-color:#e8f0fc;}QListWidget{outline:0px;}",
    "QListWidget::Item{border-bottom:1px solid #f3f4f5;}QListWidget::Item:hover{}"
    "QListWidget::Item:selected{border-radius:4px;background-color:#e8f0fc;}QListWidget{outline:0px;}",
    "QListWidget::Item{border-bottom:1px solid #f0f0f0;}QListWidget::Item:hover{}"
    "QListWidget::Item:selected{background-color:#e8f0fc;}"
    "QListWidget{outline:0px; background-color:#f8f9fd;border:none;}"};
}   // namespace

CListView::CListView(QWidget* parent, int width, int height, QListWidget* listWidget) : QWidget(parent) {
    // A list widget handed in is reparented into the view; both of its scroll bars are off because
    // m_scrollBar does all scrolling, and its value is the first node shown (the first grid row in
    // icon mode), not a pixel offset.
    m_listWidget = listWidget ? listWidget : new QListWidget;
    m_listWidget->setParent(this);
    m_listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Up and Down move through all nodes, and the wheel rebinds rows: the
    // list widget's own handling would only move within the rows on screen.
    m_listWidget->installEventFilter(this);
    m_listWidget->viewport()->installEventFilter(this);
    m_scrollBar = new QScrollBar(this);
    m_scrollBar->hide();
    // Runs before the connections below, so its setValue(0) does not reach OnValueChanged.
    SwithMode(MODE_DARK_LIST, width, height);
    connect(m_listWidget, SIGNAL(itemPressed(QListWidgetItem*)), this, SLOT(OnItemPressed(QListWidgetItem*)));
    connect(m_listWidget, SIGNAL(itemSelectionChanged()), this, SLOT(OnItemSelectionChanged()));
    connect(m_scrollBar, SIGNAL(valueChanged(int)), this, SLOT(OnValueChanged(int)));
}

CListView::~CListView() {
    // The children outlive this part of the object; their signals must not
    // reach it any more.
    m_listWidget->disconnect(this);
    m_scrollBar->disconnect(this);
    m_listWidget->removeEventFilter(this);
    m_listWidget->viewport()->removeEventFilter(this);
    // Deletes every row still on screen.
    RemoveItem(m_visibleItems.size());
}

void CListView::ApplyModeLook(int mode) {
    m_listWidget->setStyleSheet(QString::fromLatin1(kModeStyles[mode]));
    m_listWidget->setResizeMode(QListView::Adjust);
    if (mode == MODE_ICON_GRID) {
        m_listWidget->setViewMode(QListView::IconMode);
        m_listWidget->setMovement(QListView::Static);
        m_listWidget->setFlow(QListView::LeftToRight);
    } else {
        m_listWidget->setViewMode(QListView::ListMode);
        m_listWidget->setFlow(QListView::TopToBottom);
    }
    // The dark list and the light single mode select one row at a time; the other modes allow
    // extended selection.
    const bool single = mode == MODE_DARK_LIST || mode == MODE_LIGHT_SINGLE;
    m_listWidget->setSelectionMode(single ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
    m_scrollBar->setOrientation(Qt::Vertical);
}

void CListView::SwithMode(int mode, int width, int height) {
    m_mode = mode;
    if (mode >= MODE_DARK_LIST && mode <= MODE_LIGHT_SINGLE)
        ApplyModeLook(mode);
    QString style;
    if (m_scrollBar->orientation() == Qt::Vertical)
        DataCenter::getInstance()->GetVScrollStyle(style);
    else
        DataCenter::getInstance()->GetHScrollStyle(style);
    m_scrollBar->setStyleSheet(style);
    // Rows built for the previous mode and size are dropped; the refresh in Resize builds them
    // again.
    RemoveItem(m_visibleItems.size());
    SetItemSize(width, height);
    Resize();
    m_scrollBar->setValue(0);
}

void CListView::SetData(QList<CNode*> data, bool reset) {
    m_allData = data;
    if (reset) {
        // Going back to the top also fires OnValueChanged, which runs a refresh of its own before
        // the one below.
        m_scrollBar->setValue(0);
        // Without `reset` the scroll position and the remembered selected ids are kept.
        m_selIds.clear();
    }
    UpdateDisplay();
}

void CListView::SetItemSize(int width, int height) {
    // A zero width or height keeps the previous size; a negative one is stored and Capacity then
    // gives no rows.
    if (width == 0 || height == 0)
        return;
    m_itemWidth = width;
    m_itemHeight = height;
}

void CListView::Resize() {
    const int w = width();
    const int h = height();
    if (m_scrollBar->orientation() == Qt::Vertical) {
        // With m_space 0 and width 300 the list is 288 px wide at x=1 and the 4 px bar sits at
        // x=296.
        m_listWidget->setGeometry(1, 1, qMax(0, w - 12 - m_space), qMax(0, h - 2));
        m_scrollBar->setGeometry(w - 4 - m_space, 1, 4, qMax(0, h - 2));
    } else {
        m_listWidget->setGeometry(0, 0, w, qMax(0, h - 10));
        m_scrollBar->setGeometry(0, h - 4, w, 4);
    }
    UpdateDisplay();
}

void CListView::UpdateDisplay() {
    // The flag is saved and restored rather than cleared, so a refresh nested inside another
    // leaves the outer one still marked as running.
    const bool nested = m_inRefresh;
    m_inRefresh = true;
    // CheckItem first fixes the number of rows and the scroll range, so the selection is read and
    // the rows are filled against the final layout.
    CheckItem();
    GetSelectedIDs();
    ShowItem();
    SelectItem();
    m_inRefresh = nested;
}

bool CListView::IsIconView() const {
    return m_listWidget->viewMode() == QListView::IconMode;
}

// List mode: a 286 px high list with 64 px rows holds 4 rows. Icon mode: 600 x 400 with 150 x 200
// items gives 4 columns times 2 rows, 8 items; m_column and m_row are stored for CheckItem and
// UpdateList.
int CListView::Capacity() {
    const int w = m_listWidget->width();
    const int h = m_listWidget->height();
    // A row size that is not positive gives no rows rather than a division by zero.
    if (IsIconView()) {
        m_column = m_itemWidth > 0 ? w / m_itemWidth : 0;
        m_row = m_itemHeight > 0 ? h / m_itemHeight : 0;
        return m_column * m_row;
    }
    return m_itemHeight > 0 ? h / m_itemHeight : 0;
}

void CListView::CheckItem() {
    const int n = m_allData.size();
    const int capacity = Capacity();
    const bool icon = IsIconView();
    const int columns = icon ? m_column : 0;
    const int rows = icon ? m_row : 0;

    // Only as many rows are built as can be seen and have a node: 3 nodes in a 4-row list give 3
    // rows.
    m_canVisible = qMin(n, capacity);
    const int missing = m_canVisible - m_visibleItems.size();
    for (int i = 0; i < missing; ++i)
        NewItem();
    if (missing < 0)
        RemoveItem(-missing);

    if (icon) {
        int totalRows = 0;
        // Fewer nodes than one full grid row give 0 rows, so no range is set; 10 nodes in 4
        // columns give 3 rows.
        if (columns > 0 && n >= columns)
            totalRows = (n + columns - 1) / columns;
        if (m_mode == MODE_ICON_GRID && columns > 0) {
            // The spare width is shared on both sides of each column: 620 px for 4 columns of 150
            // gives (620-600)/8 = 2.
            const int spacing = (m_listWidget->width() - columns * m_itemWidth) / (2 * columns);
            if (spacing != m_listWidget->spacing())
                m_listWidget->setSpacing(spacing);
        }
        if (rows < totalRows)
            m_scrollBar->setRange(0, totalRows - rows);
        if (rows > 0)
            m_scrollBar->setPageStep(rows);
    } else {
        // 10 nodes with room for 4 give a range of 0 to 6; when everything fits the range is left
        // alone, and the bar is hidden and set back to 0 below.
        if (capacity < n)
            m_scrollBar->setRange(0, n - capacity);
        if (capacity > 0)
            m_scrollBar->setPageStep(capacity);
        if (m_listWidget->spacing() != 0)
            m_listWidget->setSpacing(0);
    }

    // The bar is shown only when some nodes do not fit.
    if (capacity > 0 && capacity < n) {
        if (m_scrollBar->isHidden())
            m_scrollBar->show();
    } else if (!m_scrollBar->isHidden()) {
        m_scrollBar->hide();
        m_scrollBar->setValue(0);
    }
}

void CListView::UpdateList() {
    const int n = m_allData.size();
    int begin = m_scrollBar->value();
    // A position outside the nodes leaves the rows as they are.
    if (begin < 0 || begin >= n)
        return;
    if (IsIconView())
        begin *= m_column;
    int filled = 0;
    if (begin < n && m_canVisible > 0) {
        // Icon mode, 10 nodes, 4 columns, 8 rows built, bar at 1: begin is 4, six rows are filled
        // and the last two are removed below.
        for (; filled < m_canVisible && filled < m_visibleItems.size() && begin + filled < n; ++filled)
            m_visibleItems.at(filled)->DisplayItem(m_allData.at(begin + filled));
    }
    RemoveItem(m_visibleItems.size() - filled);
}

void CListView::RemoveItem(int count) {
    // Rows go from the end; a count beyond the rows on screen stops at none left, and a negative
    // count removes nothing.
    for (int i = 0; i < count && !m_visibleItems.isEmpty(); ++i) {
        CListItem* row = m_visibleItems.takeLast();
        row->DeleteItem();
        delete row;
    }
}

void CListView::OnValueChanged(int value) {
    UpdateData(value);
    // A value the running refresh clamps is filled by that refresh.
    if (!m_inRefresh)
        UpdateDisplay();
}

void CListView::wheelEvent(QWheelEvent* event) {
    if (!m_scrollBar->isHidden()) {
        const QPoint delta = event->angleDelta();
        if (qAbs(delta.x()) <= qAbs(delta.y())) {
            // A real wheel turns 120 per notch; touchpads report finer steps.
            const int unit = event->source() == Qt::MouseEventNotSynthesized ? 120 : 16;
            // QScrollBar clamps the new value to its range.
            m_scrollBar->setValue(m_scrollBar->value() - delta.y() / unit);
        }
        m_listWidget->setFocus();
    }
    // Accepted even with the bar hidden, so the wheel never reaches the parent.
    event->accept();
}

bool CListView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_listWidget->viewport() && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        // Returning true keeps the list widget's own scrolling from running on top of the view's.
        return true;
    }
    if (m_keyMoves && watched == m_listWidget && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is ignored so the number-pad arrows count; Shift extends the selection,
        // and any other modifier leaves the key to the list widget.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
            (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
            const bool range = mods == Qt::ShiftModifier;
            if (key->key() == Qt::Key_Down)
                GoNextRow(range);
            else
                GoLastRow(range);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Active means the list widget has the keyboard focus, which a wheel turn over a scrolling list
// gives it.
bool CListView::IsActive() const {
    return m_listWidget->hasFocus();
}
