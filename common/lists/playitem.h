// A row of the play list, in one of two styles:
// Name: the file name, elided in the middle with the full name as tooltip,
//   on the list's own item colours (the container is transparent).
// Numbered: an index cell (the entry's 1-based place in the data center's
//   folder, "%02d", or the playing image for the current entry), then the
//   name in grey that turns blue and clickable over its text (nameClicked),
//   elided in the middle, without tooltip.
#pragma once

#include "listitem.h"

class CLabelThumb;
class CTextLabel;
class QHBoxLayout;
class QLabel;
class QSpacerItem;

class CPlayItem : public CListItem {
    Q_OBJECT

public:
    enum class Style { Name, Numbered };

    CPlayItem(QListWidget* parent, int width, int height, int mode, Style style = Style::Name);

    void DisplayItem(CNode* pNode) override;

    QLabel* NameLabel() const;
    // The Numbered style's index cell; null in the Name style.
    CLabelThumb* IndexCell() const { return m_pIcon; }

signals:
    // Numbered style: a click on the name's text.
    void nameClicked(const QString& id);

private:
    void Init();
    void InitNumbered();
    void DisplayNumbered(CNode* pNode);

    int m_mode = 0;
    Style m_style = Style::Name;
    QHBoxLayout* m_pHLayout = nullptr;
    QSpacerItem* m_LSpacer = nullptr;
    QSpacerItem* m_MSpacer = nullptr;
    QLabel* m_pName = nullptr;
    CTextLabel* m_pTextName = nullptr;
    CLabelThumb* m_pIcon = nullptr;
    QLabel* m_pStatus = nullptr;
};
