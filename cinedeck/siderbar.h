// The black side panel at the right edge of the player window: the play
// list of the current folder and a 10 x 10 arrow button on its left edge.
// Collapsed, only the arrow strip lies inside the window; expanded, the list
// shows. The window expands and collapses it (SetExpand, then Resize); the
// arrow only asks for that through clickAlbum(). A press on a row, or the
// release of a plain Up/Down key (PlaySelectItem), makes that entry the data
// center's current file, which the playback session then plays. GUI thread
// only.
#pragma once

#include <QString>
#include <QWidget>

class CLabelButton;
class CPlayListView;

class CSiderBar : public QWidget {
    Q_OBJECT

public:
    explicit CSiderBar(QWidget* parent);

    // Gives the arrow the look of that state and stores it; no layout.
    void SetExpand(bool expand);
    bool IsExpand() const { return m_bExpand; }
    // Expanded: the list right of the arrow strip, laid out, with the
    // playing file selected. Collapsed: the list hidden.
    void Resize();
    void SelecItem(QString id);
    // While the list shows: the selection one row up / down, wrapping.
    void HandleUp();
    void HandleDown();
    // While the list shows: the last selected entry becomes current.
    void PlaySelectItem();

    // The arrow's top for a panel `height` pixels high.
    static int ButtonTop(int height) { return (height - 10) / 2; }

    // For the window's tests and diagnosis.
    CPlayListView* PlayList() const { return m_pPlayList; }
    CLabelButton* ExpandButton() const { return m_pExpandBtn; }

signals:
    void clickAlbum();
    // The user chose entry `id` (a press on its row, or the release of
    // Up/Down), after it became the current file; also when it already was.
    void itemChosen(const QString& id);

public slots:
    void onNewData(QString id);
    void OnItemSelected(QString id);
    void OnBtnClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetupUi();

    CPlayListView* m_pPlayList = nullptr;
    CLabelButton* m_pExpandBtn = nullptr;
    bool m_bExpand = false;
};
