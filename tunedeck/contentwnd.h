// The song pane in the middle of the music window: the light numbered list
// of the data center's current folder (the shared play list in its music
// options, over CustomListWidget), with the playing song marked. A click on
// a name, a double-click on a row or Enter makes that song the current one;
// the window's play check then plays it. A tool strip from the pane's form
// stays hidden. GUI thread only.
#pragma once

#include <QWidget>

class CLabelButton;
class CPlayListView;
class QHBoxLayout;
class QLabel;

class CContentWnd : public QWidget {
    Q_OBJECT

public:
    explicit CContentWnd(QWidget* parent);
    ~CContentWnd() override;

    // The list at (1, 20, w - 2, h - 40) of the pane, then its own layout.
    void Resize();
    // The selection one song up / down, wrapping.
    void HandleUp();
    void HandleDown();
    // The last selected song becomes the current one; nothing without a
    // selection.
    void PlayItem();

    CPlayListView* SongView() const { return m_pSongView; }

public slots:
    void onNewData(QString id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Form {
        QWidget* control = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        CLabelButton* labelCheck = nullptr;
        QLabel* all = nullptr;
        CLabelButton* labelAddFiles = nullptr;
        CLabelButton* labelAddTo = nullptr;
        CLabelButton* labelDownload = nullptr;
        CLabelButton* labelDelete = nullptr;
        QLabel* total = nullptr;
    };
    void SetupForm();

    Form* ui = nullptr;
    CPlayListView* m_pSongView = nullptr;
};
