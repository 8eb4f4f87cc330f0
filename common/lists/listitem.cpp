/*
 * Base row: the constructor makes the list item and the container widget installed as that item's
 * widget, and DeleteItem tears both down. The node id is kept in the item's user-role data, so
 * GetId, IsSelected and Select read the item and give empty or false once it is gone. ShowName
 * elides a name to its label's current width, so row classes must size their layout before calling
 * it.
 */
#include "listitem.h"

#include "node.h"
#include "textmetrics.h"

#include <QLabel>
#include <QListWidget>
#include <QTextDocument>

namespace {
// A tooltip that shows `text` literally: Qt renders tooltip text that looks
// like markup as rich text, so such text goes escaped inside a rich-text frame.
QString PlainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    // "<b>x</b>.mp4" becomes "<qt>&lt;b&gt;x&lt;/b&gt;.mp4</qt>"; text that does not look like
    // markup is returned unchanged.
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}
}   // namespace

CListItem::CListItem(QListWidget* parent, int width, int height)
    : m_parent(parent), m_width(width), m_height(height) {
    m_widgetItem = new QListWidgetItem(parent);
    m_pContainer = new QWidget(parent);
    // With a negative width or height the item gets no size hint of its own.
    if (width >= 0 && height >= 0)
        m_widgetItem->setSizeHint(QSize(width, height));
    parent->setItemWidget(m_widgetItem, m_pContainer);
}

CListItem::~CListItem() {
    DeleteItem();
}

void CListItem::DeleteItem() {
    // Both pointers are nulled, so a second call, including the one from the destructor, does
    // nothing.
    if (m_widgetItem) {
        m_parent->removeItemWidget(m_widgetItem);
        delete m_widgetItem;
        m_widgetItem = nullptr;
    }
    delete m_pContainer;   // also drops the deferred delete removeItemWidget posted
    m_pContainer = nullptr;
}

QString CListItem::GetId() const {
    return m_widgetItem ? m_widgetItem->data(Qt::UserRole).toString() : QString();
}

bool CListItem::IsSelected() const {
    return m_widgetItem && m_widgetItem->isSelected();
}

void CListItem::Select(bool select) {
    if (m_widgetItem)
        m_widgetItem->setSelected(select);
}

void CListItem::DisplayItem(CNode* node) {
    SetId(node->GetId());
}

void CListItem::SetId(const QString& id) {
    if (m_widgetItem)
        m_widgetItem->setData(Qt::UserRole, id);
}

void CListItem::ShowName(QLabel* label, const QString& name) const {
    label->setTextFormat(Qt::PlainText);
    label->setToolTip(PlainToolTip(name));
    // The measurement uses the list widget's font and the label's current width; a label not yet
    // laid out gives a wrong width.
    label->setText(getElidedText(name, m_parent->font(), Qt::ElideMiddle, label->width()));
}
