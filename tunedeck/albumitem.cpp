/*
 * Builds one album row from a horizontal layout set on the inherited container, fills it from a
 * node, and keeps the tick box in step with the row's selection.
 */
#include "albumitem.h"

#include "labelbutton.h"
#include "labelthumb.h"
#include "node.h"
#include "playitem.h"
#include "textlabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSpacerItem>

CAlbumItem::CAlbumItem(QListWidget* parent, int width, int height, int mode)
    : CListItem(parent, width, height), m_mode(mode) {
    Init();
}

void CAlbumItem::Init() {
    // Left to right: a 5-pixel spacer, the 14x14 tick box, a 10-pixel spacer, the 16x16 index
    // cell, the name, and a 100-pixel status cell that takes the stretch.
    m_pHLayout = new QHBoxLayout;
    m_pHLayout->setContentsMargins(0, 0, 0, 0);
    m_LSpacer = new QSpacerItem(5, 20, QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_pHLayout->addSpacerItem(m_LSpacer);
    m_pCheckBox = new CLabelButton(nullptr);
    m_pCheckBox->setFixedSize(14, 14);
    m_pCheckBox->SetCheck(0);
    m_pHLayout->addWidget(m_pCheckBox);
    m_MSpacer = new QSpacerItem(10, 20, QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_pHLayout->addSpacerItem(m_MSpacer);
    m_pIcon = new CLabelThumb;
    m_pIcon->SetIndexCell(true);
    m_pIcon->setFixedSize(16, 16);
    m_pHLayout->addWidget(m_pIcon);
    m_pName = new CTextLabel(nullptr);
    m_pName->SetTextColors(QColor(0x55, 0x55, 0x55), QColor(0x27, 0x77, 0xf8));
    m_pName->setTextFormat(Qt::PlainText);
    m_pHLayout->addWidget(m_pName, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_pStatus = new QLabel;
    m_pStatus->setFixedWidth(100);
    m_pStatus->setAlignment(Qt::AlignCenter);
    m_pHLayout->addWidget(m_pStatus, 1);
    // Widgets created without a parent are reparented to the container when the layout is set on
    // it.
    m_pContainer->setLayout(m_pHLayout);
    m_pContainer->setStyleSheet(QStringLiteral("background-color:transparent; border:none;"));
}

void CAlbumItem::DisplayItem(CNode* pNode) {
    SetId(pNode->GetId());
    CPlayItem::BindNumbered(m_pIcon, m_pName, pNode, m_parent->width());
    // The check box carries the node's id, the same id the row gets.
    m_pCheckBox->SetData(pNode->GetId());
}

void CAlbumItem::Select(bool sel) {
    // The box is ticked before the base class selects the row.
    m_pCheckBox->SetCheck(sel ? 1 : 0);
    CListItem::Select(sel);
}
