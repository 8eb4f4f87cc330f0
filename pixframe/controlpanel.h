// The photo viewer's floating toolbar: a translucent rounded panel with
// previous and next picture, rotate right and left, 1:1 or fit to window
// (one place, the button offering the other mode), zoom in and out,
// download, delete, and the text button "原图" for the full-size picture.
// A click emits one of the seven signals, which the toolbar connects to the
// slots of the same role of its parent, the main window. The buttons follow
// the toolbar's state (CToolbarState, State()), which the window sets.
// GUI thread only.
#pragma once

#include <QWidget>

class CLabelButton;
class CToolbarState;

class CControlPanel : public QWidget {
    Q_OBJECT

public:
    // `parent` offers OnScale(bool), OnAdjustWnd(bool), OnRotate(bool),
    // OnTurnPage(bool), OnRemove(), OnDownLoad() and OnViewOrigin().
    explicit CControlPanel(QWidget* parent);

    // Which buttons can be used and which of the 1:1 / fit pair shows; the
    // window sets it as the picture loads and shows.
    CToolbarState* State() const { return m_state; }

    // The button of a form name ("backward", "forward", "right", "left",
    // "originsize", "adjustwnd", "larger", "smaller", "download", "remove",
    // "origin"); null for another name.
    CLabelButton* Button(const QString& name) const;

signals:
    void scale(bool larger);
    void adjustWnd(bool adjust);
    void rotate(bool right);
    void turnPage(bool next);
    void remove();
    void downLoad();
    void viewOrigin();

public slots:
    void OnBtnClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    // The buttons as the state says.
    void Refresh();

private:
    void Arrange();

    QWidget* m_panel = nullptr;
    CToolbarState* m_state = nullptr;
};
