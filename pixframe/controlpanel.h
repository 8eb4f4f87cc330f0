// The photo viewer's floating toolbar: a translucent rounded panel with
// previous and next picture, rotate right and left, 1:1 or fit to window
// (one place, the button offering the other mode), zoom in and out,
// download, delete, and the text button "原图" for the full-size picture.
// A click emits one of the seven signals, which the toolbar connects to the
// slots of the same role of its parent, the main window. The buttons follow
// the toolbar's state (CToolbarState), which the window sets through the
// setters or State(). GUI thread only.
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

    // A picture is loading: turning, download and delete usable, the view
    // operations and "原图" not; the 1:1 button is the one shown.
    void SetLoading();
    // The picture is shown: everything usable, "原图" only while the
    // preview is shown (`showMode` not 1).
    void SetLoadSuccess(int showMode);
    void SetLoadFailed();
    // Whether there is a current picture to turn from, download or delete.
    void SetListLoaded(bool loaded);
    // The 1:1 button unusable while `b`.
    void SetOrigin(bool b);
    // The picture is at its natural size (`b`): the fit button shows, else
    // the 1:1 button.
    void SetAdjustWnd(bool b);

    // Which buttons can be used and which of the 1:1 / fit pair shows.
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
