// The music player's navigation bar: the brand, three entries (recently
// played, temporary play list, starred files), the "听单" section with its
// add icon and the expand button that shows or hides the album list, and
// the "发现" section. Choosing an entry only restyles it; the bar emits
// nothing. The window does not create it. GUI thread only.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class CAlbumListView;
class CLabelButton;
class CLabelImage;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QSpacerItem;

class CLeftBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kEntries = 3;

    explicit CLeftBar(QWidget* parent);
    ~CLeftBar() override;

    void InitUI();
    void Resize();

    bool Expanded() const { return m_bExpand; }
    QListWidget* EntryList() const;
    QLabel* EntryName(int i) const { return m_pName[i]; }
    CAlbumListView* AlbumList() const { return m_pALbumListView; }

public slots:
    void onCurrentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void OnBtnClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Form {
        CLabelImage* label = nullptr;
        QLabel* label_2 = nullptr;
        QListWidget* listWidget = nullptr;
        QLabel* label_3 = nullptr;
        QLabel* label_4 = nullptr;
        CLabelButton* expand = nullptr;
        QLabel* labelFound = nullptr;
        QLabel* iconAllAudio = nullptr;
        QLabel* labelAllAudio = nullptr;
        QLabel* label_9 = nullptr;
    };
    void SetupForm();

    Form* ui = nullptr;
    QString m_title[kEntries];
    QPixmap m_pixmap[kEntries];
    QPixmap m_pixmapSel[kEntries];
    QListWidgetItem* m_widgetItem[kEntries] = {};
    QWidget* m_pContainer[kEntries] = {};
    QHBoxLayout* m_pHLayout[kEntries] = {};
    QSpacerItem* m_pSpace[kEntries] = {};
    QLabel* m_pIcon[kEntries] = {};
    QLabel* m_pName[kEntries] = {};
    CAlbumListView* m_pALbumListView = nullptr;
    bool m_bExpand = true;
};
