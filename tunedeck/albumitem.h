// A row of the album list: a tick box that follows the row's selection,
// the index cell (number, or the playing image), the clickable song name
// and an empty status cell. GUI thread only.
#pragma once

#include "listitem.h"

class CLabelButton;
class CLabelThumb;
class CTextLabel;
class QHBoxLayout;
class QLabel;
class QSpacerItem;

class CAlbumItem : public CListItem {
    Q_OBJECT

public:
    CAlbumItem(QListWidget* parent, int width, int height, int mode);

    void DisplayItem(CNode* pNode) override;
    // Ticks or unticks the box, then selects or deselects the row.
    void Select(bool sel) override;

    CLabelButton* CheckBox() const { return m_pCheckBox; }
    CLabelThumb* IndexCell() const { return m_pIcon; }
    CTextLabel* NameLabel() const { return m_pName; }

private:
    void Init();

    int m_mode = 0;
    QHBoxLayout* m_pHLayout = nullptr;
    QSpacerItem* m_LSpacer = nullptr;
    QSpacerItem* m_MSpacer = nullptr;
    CLabelButton* m_pCheckBox = nullptr;
    CLabelThumb* m_pIcon = nullptr;
    CTextLabel* m_pName = nullptr;
    QLabel* m_pStatus = nullptr;
};
