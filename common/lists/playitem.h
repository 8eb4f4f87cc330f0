// A row of the play list: the file name, elided in the middle, on the
// list's own item colours (the container is transparent).
#pragma once

#include "listitem.h"

class QHBoxLayout;
class QLabel;
class QSpacerItem;

class CPlayItem : public CListItem {
    Q_OBJECT

public:
    CPlayItem(QListWidget* parent, int width, int height, int mode);

    void DisplayItem(CNode* pNode) override;

    QLabel* NameLabel() const { return m_pName; }

private:
    void Init();

    int m_mode = 0;
    QHBoxLayout* m_pHLayout = nullptr;
    QSpacerItem* m_LSpacer = nullptr;
    QLabel* m_pName = nullptr;
};
