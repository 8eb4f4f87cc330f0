// Base of every dialog: a frameless, parentless top-level dialog drawn by
// the program itself (CFrameBase: title and separator, close, maximise and
// minimise buttons, drag by the top strip, white or image background) with
// a thin grey outline (none in the Photo look), Esc to close and
// Return/Enter for enterPressed().
// Dialogs are local objects of the code that shows them, run with exec().
// GUI thread only.
#pragma once

#include "framebase.h"

#include <QDialog>

class CBaseDialog : public QDialog, public CFrameBase {
    Q_OBJECT

public:
    // `parent` is only remembered (parent()); it does not become the Qt
    // parent.
    explicit CBaseDialog(QWidget* parent, FrameLook look = FrameLook::Standard);

    void SetWndButtonsHidden(bool bMinButtonHidden, bool bZoomButtonHidden, bool bCloseButtonHidden);
    // Centres the dialog on the primary screen's size, from (0, 0).
    void center();
    QWidget* parent() const { return m_parent; }

    // Return or Enter was pressed.
    virtual void enterPressed() {}

public slots:
    void OnBtnClick();
    void onRejected();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_parent = nullptr;
};
