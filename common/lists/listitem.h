// One materialised row of a CListView: a list-widget item plus the container
// widget installed as that item's widget. Row classes put their layout into
// the container and bind it to a node with DisplayItem. The row's node id
// lives in the item's user-role data. Rows are created without a QObject
// parent and owned by their list view. GUI thread only.
#pragma once

#include <QObject>
#include <QString>

class CNode;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QWidget;

class CListItem : public QObject {
    Q_OBJECT

public:
    // Creates the item in `parent` and the container (child of `parent`).
    // The item gets the size hint (width, height) unless either is negative.
    CListItem(QListWidget* parent, int width, int height);
    ~CListItem() override;

    QString GetId() const;
    bool IsSelected() const;
    QListWidgetItem* GetWidgetItem() const { return m_widgetItem; }
    // Takes the row out of the list widget: the item and the container are
    // deleted. Safe to call more than once.
    void DeleteItem();

public slots:
    // Selects or deselects the item; in single-selection mode selecting
    // clears every other selection.
    virtual void Select(bool select);
    virtual void Resize() {}

public:
    // Binds the row to `node` (not kept); row classes override it. The base
    // only stores the node's id.
    virtual void DisplayItem(CNode* node);

protected:
    void SetId(const QString& id);
    // Shows `name` in `label` elided in the middle to the label's width
    // (measured in the list widget's font), with the full name as tooltip.
    // Names are shown as plain text, never as markup.
    void ShowName(QLabel* label, const QString& name) const;

    QWidget* m_pContainer = nullptr;
    QListWidgetItem* m_widgetItem = nullptr;
    QListWidget* m_parent = nullptr;
    int m_width = 0;
    int m_height = 0;
};
