// A row of the watch-history list: a 42 x 42 picture for the video's
// definition class (or its file type) with the duration as caption, the
// file name above the watch progress, and a small delete button that
// carries the row's file id and pick code.
#pragma once

#include "listitem.h"

class CDeleteBtn;
class CLabelThumb;
class QLabel;
class QSpacerItem;
class QVBoxLayout;

// Seconds as a text with unit words: "1小时1分1秒", "2小时1分", "0秒".
QString FormatTimeSpace(int times);

class CHistoryItem : public CListItem {
    Q_OBJECT

public:
    CHistoryItem(QListWidget* parent, int width, int height, int mode);

    void DisplayItem(CNode* pNode) override;

    CDeleteBtn* DeleteButton() const { return m_pDeleteBtn; }
    CLabelThumb* Icon() const { return m_pIcon; }
    QLabel* NameLabel() const { return m_pName; }
    QLabel* DescLabel() const { return m_pDesc; }

    // The image key of a definition class, or "" for a class without one.
    static QString DefinitionKey(int videoType);
    // The watch progress text of a history entry.
    static QString ProgressText(int watched, int duration, bool watchEnd);

private:
    void Init();

    int m_mode = 0;
    CLabelThumb* m_pIcon = nullptr;
    QVBoxLayout* m_pVLayout = nullptr;
    QSpacerItem* m_LSpacer = nullptr;
    QLabel* m_pName = nullptr;
    QLabel* m_pDesc = nullptr;
    CDeleteBtn* m_pDeleteBtn = nullptr;
};
