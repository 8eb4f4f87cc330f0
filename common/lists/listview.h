// A list of cloud entries (nodes) that may hold thousands of entries but
// builds only as many rows as fit its viewport. It wraps a plain list widget
// whose own scroll bars are off and drives a scroll bar of its own: scrolling
// never moves the list widget's content, it rebinds the fixed set of rows to
// other nodes (row i shows node scroll value + i in list view). The
// selection is kept as node ids, so it survives scrolling and refilling.
//
// Ownership: the view owns its rows; it never owns the nodes. The node list
// given to SetData holds non-owning pointers that the caller keeps alive
// until it hands the view another list (or the view is destroyed); the view
// never touches a node of an earlier list once SetData has returned.
//
// Subclasses supply NewItem (append one row of their row class) and
// ShowItem (usually UpdateList). GUI thread only.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class CListItem;
class CNode;
class QListWidget;
class QListWidgetItem;
class QScrollBar;

class CListView : public QWidget {
    Q_OBJECT

public:
    // Display modes of SwithMode.
    enum {
        MODE_DARK_LIST = 0,     // dark list, single selection
        MODE_ICON_GRID = 1,     // white icon grid, extended selection
        MODE_LIGHT_LIST = 2,    // light list, extended selection
        MODE_LIGHT_SINGLE = 3   // light list with row lines, single selection
    };

    // `width` x `height` is the row size; a zero or negative member leaves
    // the view without rows until SetItemSize gives a usable size.
    // `listWidget`, when given, is the program's own list widget (a
    // subclass with its own input handling); the view takes it over.
    CListView(QWidget* parent, int width, int height, QListWidget* listWidget = nullptr);
    ~CListView() override;

    void SwithMode(int mode, int width, int height);
    // Replaces the node list (see the ownership note above). With `reset`
    // the view returns to the top and the selected ids are emptied.
    void SetData(QList<CNode*> data, bool reset);
    // Ignored when either member is zero.
    void SetItemSize(int width, int height);
    void SetSpace(int space) { m_space = space; }
    // Whether the view moves the selection itself on Up and Down (it does
    // unless turned off); off, the keys reach the list widget.
    void SetKeyMoves(bool on) { m_keyMoves = on; }

    CListItem* GetItem(const QString& id) const;
    CNode* GetItemData(const QString& id) const;
    // Merges the list widget's selection into the selected ids, copies them
    // into `listIds` and returns the rows on screen among them.
    QList<CListItem*> GetSelectItems(QStringList& listIds);
    bool IsAllSelected() const;
    void ClearSelection();
    void setItemSelected(const QString& id, bool check);
    void SelectRange(const QString& a, const QString& b);
    void SelectAll(bool selected);
    // Scrolls the node with `id` to the first row unless a row shows it; an
    // unknown id scrolls to the top. With `onlyWhenScrolling` a list whose
    // scroll bar is hidden never scrolls (the lists' own rule).
    void LocationOpenId(const QString& id, bool onlyWhenScrolling = false);
    // The selection becomes exactly `id`, brought into view when the list
    // scrolls at all. An empty id is ignored.
    void SelecItem(const QString& id);
    // Keyboard Down / Up: the node after / before the last selected one,
    // wrapping at the ends; with `range` the selection grows or shrinks.
    void GoNextRow(bool range);
    void GoLastRow(bool range);
    // Name search; `direction` 1 forwards, else backwards. The serial of the
    // hit; `infor` gets "serial/total".
    int FindKey(const QString& key, int direction, QString& infor);
    int GetTotalFound() const;
    bool IsActive() const;
    void RemoveItem(int count);

    // Test and diagnosis access.
    QListWidget* ListWidget() const { return m_listWidget; }
    QScrollBar* ScrollBar() const { return m_scrollBar; }
    const QList<CListItem*>& VisibleItems() const { return m_visibleItems; }
    QStringList SelectedIds() const { return m_selIds; }
    int Mode() const { return m_mode; }

signals:
    void selectChange(bool allSelected, int selectNum);
    void itemSelected(QString id);

public slots:
    // Geometry of the list widget and scroll bar, then the refresh.
    virtual void Resize();
    virtual void NewItem() {}
    virtual void ShowItem() {}
    // Called with the new scroll value before each scroll refresh.
    virtual void UpdateData(int value) { (void)value; }

    void OnValueChanged(int value);
    void OnItemSelectionChanged();
    void OnItemPressed(QListWidgetItem* item);

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The refresh: fit the rows, merge the list widget's selection, fill the
    // rows, re-mark them.
    void UpdateDisplay();
    void CheckItem();
    void GetSelectedIDs();
    void SelectItem();
    // The fill rule: row i shows node begin + i through the row's
    // DisplayItem; rows left without a node are removed.
    void UpdateList();

    QListWidget* m_listWidget = nullptr;
    QScrollBar* m_scrollBar = nullptr;
    QList<CListItem*> m_visibleItems;
    QList<CNode*> m_allData;
    QStringList m_selIds;
    int m_itemWidth = 0;
    int m_itemHeight = 0;
    int m_canVisible = 0;
    int m_column = 0;
    int m_row = 0;
    int m_space = 0;
    int m_mode = 0;
    QString m_findKey;
    int m_findPosition = 0;
    int m_totalFound = 0;
    int m_serialFound = 0;

private:
    int IndexOfId(const QString& id) const;
    bool IsIconView() const;
    // Rows that fit the list widget (0 without a usable row size).
    int Capacity();
    void ApplyModeLook(int mode);
    // Step of the keyboard moves: +1 down, -1 up.
    void MoveRow(int step, bool range);
    int FindForward();
    int FindBackward();
    void ShowFound(int index);

    bool m_inRefresh = false;
    bool m_keyMoves = true;
    int m_serialShown = 0;   // serial of the last hit, for the "n/total" text
};
