// The title bar of the player window: the title of the video playing,
// elided to the room there is, and the window's maximise/restore. The main
// menu, the host and history buttons and the window buttons come with the
// full bar; its menu emits menuCommand(int) to the window. GUI thread only.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

class CTopBar : public QWidget {
    Q_OBJECT

public:
    explicit CTopBar(QWidget* parent);

    void SetTitle(QString title);
    // Empties the title label; the stored title comes back with the next
    // layout.
    void ClearStatus();
    void MaxAndRestoreWnd();
    void HidePopup() {}
    void OnHomeBtnClick();
    void OnRecentBtnClick() {}
    void ArrangeControls();
    void Adjust();
    QString Title() const { return m_titleText; }

signals:
    void menuCommand(int command);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QString m_titleText;
    bool m_bInitUI = false;
};
