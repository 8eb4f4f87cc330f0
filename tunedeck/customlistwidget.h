// The song list's list widget. Its keys go to the main window: Up and Down
// move the selection, Return and Enter play the selected song; every other
// key is dropped (no type-ahead, paging or Home/End). A press, drag and
// release report themselves by signals (drag over a song, scrolling near
// the top or bottom edge) that this program does not use; dragging never
// extends the selection. GUI thread only.
#pragma once

#include <QListWidget>

class CustomListWidget : public QListWidget {
    Q_OBJECT

public:
    explicit CustomListWidget(QWidget* parent = nullptr);

    void SetMode(int mode) { m_mode = mode; }
    bool Dragging() const { return m_bDrag; }

signals:
    void dragEnter();
    void dragLeave();
    void dragMove(QString id);
    void beginScroll(bool down);
    void endScroll();
    void cleanSelection();
    void paste();
    void copy();
    void cut();
    void del();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_bDrag = false;
    int m_mode = 0;
};
