#include "playitem.h"

#include "node.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSpacerItem>

CPlayItem::CPlayItem(QListWidget* parent, int width, int height, int mode)
    : CListItem(parent, width, height), m_mode(mode) {
    Init();
}

void CPlayItem::Init() {
    m_pHLayout = new QHBoxLayout;
    m_LSpacer = new QSpacerItem(10, 20, QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_pName = new QLabel(m_pContainer);
    m_pHLayout->addSpacerItem(m_LSpacer);
    m_pHLayout->addWidget(m_pName, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_pHLayout->setContentsMargins(0, 0, 0, 0);
    m_pContainer->setLayout(m_pHLayout);
    m_pContainer->setStyleSheet(QStringLiteral("background-color:transparent; border:none;"));
}

void CPlayItem::DisplayItem(CNode* pNode) {
    m_pName->setFixedWidth(qMax(0, m_parent->width() - 10));
    m_pName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SetId(pNode->GetId());
    ShowName(m_pName, pNode->GetName());
}
