/*
 * Builds and fills one row of the play list. The constructor picks the layout by style: Init gives
 * a spacer and a plain name label, and InitNumbered gives a spacer, index cell, spacer, name label
 * and a fixed-width status cell. Both fill one horizontal layout, which is then set on the
 * transparent container. DisplayItem rebinds the row to another node each time the list scrolls,
 * and hands the Numbered style to DisplayNumbered. That path asks the data center which entry is
 * current and where each id sits in its folder.
 */
#include "playitem.h"

#include "datacenter.h"
#include "labelthumb.h"
#include "node.h"
#include "textlabel.h"
#include "textmetrics.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSpacerItem>

namespace {
const char kPlayingImage[] = ":/img/playing.png";
constexpr int kNumberedNameMargin = 200;   // the index cell, spacers and status cell
}   // namespace

CPlayItem::CPlayItem(QListWidget* parent, int width, int height, int mode, Style style)
    : CListItem(parent, width, height), m_mode(mode), m_style(style) {
    if (style == Style::Numbered)
        InitNumbered();
    else
        Init();
    m_pHLayout->setContentsMargins(0, 0, 0, 0);
    m_pContainer->setLayout(m_pHLayout);
    m_pContainer->setStyleSheet(QStringLiteral("background-color:transparent; border:none;"));
}

QLabel* CPlayItem::NameLabel() const {
    return m_pName;
}

void CPlayItem::Init() {
    m_pHLayout = new QHBoxLayout;
    m_LSpacer = new QSpacerItem(10, 20, QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_pName = new QLabel(m_pContainer);
    m_pHLayout->addSpacerItem(m_LSpacer);
    m_pHLayout->addWidget(m_pName, 0, Qt::AlignLeft | Qt::AlignVCenter);
}

void CPlayItem::InitNumbered() {
    m_pHLayout = new QHBoxLayout;
    m_LSpacer = new QSpacerItem(15, 20, QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_pHLayout->addSpacerItem(m_LSpacer);
    m_pIcon = new CLabelThumb;
    m_pIcon->SetIndexCell(true);
    m_pIcon->setFixedSize(32, 16);
    m_pHLayout->addWidget(m_pIcon);
    m_MSpacer = new QSpacerItem(10, 20, QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_pHLayout->addSpacerItem(m_MSpacer);
    m_pTextName = new CTextLabel(nullptr);
    m_pTextName->SetTextColors(QColor(0x55, 0x55, 0x55), QColor(0x27, 0x77, 0xf8));
    m_pTextName->setTextFormat(Qt::PlainText);
    m_pName = m_pTextName;
    m_pHLayout->addWidget(m_pName, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_pStatus = new QLabel;
    m_pStatus->setFixedWidth(100);
    m_pStatus->setAlignment(Qt::AlignCenter);
    m_pHLayout->addWidget(m_pStatus, 1);
    // The click carries the id that DisplayNumbered stored on the label, so it names the node last
    // bound to this row, not the one the row showed when it was built.
    connect(m_pTextName, &CTextLabel::clicked, this, [this] { emit nameClicked(m_pTextName->Data().toString()); });
}

void CPlayItem::DisplayItem(CNode* pNode) {
    if (m_style == Style::Numbered) {
        DisplayNumbered(pNode);
        return;
    }
    // The name width follows the list widget's current width less 10 and is clamped at zero, so a
    // very narrow widget gives a zero-width label, never a negative width.
    m_pName->setFixedWidth(qMax(0, m_parent->width() - 10));
    m_pName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SetId(pNode->GetId());
    ShowName(m_pName, pNode->GetName());
}

void CPlayItem::DisplayNumbered(CNode* pNode) {
    const QString id = pNode->GetId();
    // The name gets the list width less the margin kept for the fixed cells. For example, a 500 px
    // list leaves 300 px, and the elision below fits the name into 295 px of it.
    m_pName->setFixedWidth(qMax(0, m_parent->width() - kNumberedNameMargin));
    m_pName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SetId(id);
    m_pName->setText(getElidedText(pNode->GetName(), m_pName->font(), Qt::ElideMiddle, m_pName->width() - 5));
    m_pTextName->SetData(id);

    DataCenter* dc = DataCenter::getInstance();
    // The current entry shows the playing image with no number. Every other row shows its place in
    // the data center's folder plus one, zero-padded to two digits, so index 4 shows "05".
    if (id == dc->GetCurrentId()) {
        m_pIcon->SetTitle(QString());
        m_pIcon->setPixmap(QPixmap(QLatin1String(kPlayingImage)));
    } else {
        m_pIcon->SetTitle(QString::asprintf("%02d", dc->IndexOfId(id) + 1));
        m_pIcon->setPixmap(QPixmap());
    }
    m_pIcon->update();
}
