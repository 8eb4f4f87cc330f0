// The confirmation dialog: a warning icon and a one-line message, an
// optional wrapped tip, an optional check box (optionally with an agreement
// link that must be ticked before confirming), a red error line, and blue
// confirm and grey cancel buttons. Run modally with exec(): Accepted after a
// successful confirm, Rejected after cancel, the close button or Esc.
// Return and Enter do nothing. Texts given to it are shown as plain text.
// The Photo look (FrameLook) has owner-drawn buttons, the cancel button
// white with a grey border, and the narrow gap whenever the tip shows.
// GUI thread only.
#pragma once

#include "basedialog.h"

class CheckButton;
class CLabelButton;
class QLabel;

class MyMessageBox : public CBaseDialog {
    Q_OBJECT

public:
    // `parent` is only remembered; the box is a top-level dialog.
    MyMessageBox(QWidget* parent, QString title, QString message, FrameLook look = FrameLook::Standard);

    // An agreement the user must tick: shown only when both are given.
    void setProtocol(QString protocol_name, QString protocol_url);
    // A check box with `text`; an empty text hides it.
    void setCheck(QString text);
    // A wrapped tip under the message; an empty text hides it.
    void setTip(QString tip);
    void setConfirmButtonText(QString text);
    void hideCancelButton();
    bool isChecked() const;
    // Asks the host, through the main window, to open `url`.
    void OpenUrl(QString url);

    void Resize() override;

    // Parts, for tests.
    CLabelButton* ConfirmButton() const { return m_btnConfirm; }
    CLabelButton* CancelButton() const { return m_btnCancel; }
    CheckButton* CheckBox() const { return m_checkProtocol; }
    QLabel* ProtocolLabel() const { return m_labelProtocol; }
    QLabel* ErrorLabel() const { return m_labelError; }
    QLabel* TipLabel() const { return m_tip; }
    QLabel* IconLabel() const { return m_icon; }
    QLabel* MessageLabel() const { return m_labelMessage; }
    CLabelButton* CloseButton() const { return m_pCloseBtn; }

public slots:
    void onConfirm();

private:
    // Fixes the tip's size for the width `limit`.
    void SizeTip(int limit);

    CLabelButton* m_btnConfirm = nullptr;
    CLabelButton* m_btnCancel = nullptr;
    CheckButton* m_checkProtocol = nullptr;
    QLabel* m_labelProtocol = nullptr;
    QLabel* m_labelError = nullptr;
    QLabel* m_tip = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_labelMessage = nullptr;
};
