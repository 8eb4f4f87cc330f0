// A coloured message strip that slides up into the bottom-right corner of
// its parent window, stays a few seconds and slides out again. The colour
// says the kind of message. A content-supervision record ("message@@@code@@@
// file id@@@sha1@@@appeal ids@@@label") for the appeal code 2003 also
// carries the link "申诉", which asks the window, through appealRequested(),
// to open the appeal page. The parent places and sizes the tip, then calls
// Resize(). GUI thread only.
#pragma once

#include <QBasicTimer>
#include <QString>
#include <QWidget>

class QLabel;
class QPropertyAnimation;

class CTipWindow : public QWidget {
    Q_OBJECT

public:
    // What SetTip makes of its text.
    enum class Messages {
        Records,     // supervision records: the message part, the appeal link, 9 s for code 2001
        PlainText    // the text as it is, always 3 s
    };
    // Kinds of message (SetTip's type); any other value is "success".
    enum { kInfo = 0, kWarning = 1, kError = 2, kSuccess = 3 };

    explicit CTipWindow(QWidget* parent, Messages messages = Messages::Records);

    // Prepares the next message and its colour; the text is always shown
    // as text, never as markup.
    void SetTip(const QString& text, int type);
    // Slides the tip in (again, from below, when it is showing) and starts
    // the full display time.
    void ShowTip();
    // Hides the tip at once and stops its timers.
    void HideTip();
    // The label fills the tip.
    void Resize();

    // The display time of the prepared message, in milliseconds.
    int DisplayTime() const;
    QLabel* Label() const { return m_label; }

    static QString StyleForType(int type);

signals:
    // The appeal link was clicked. `fields` is its query part,
    // "&file_id=…&sha1=…&appeal_unique_ids=…&label=…", each value
    // percent-encoded, for the appeal page address.
    void appealRequested(const QString& fields);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void Slide(int duration, const QPoint& from, const QPoint& to);
    QPoint ShownPos() const;
    QPoint BelowPos() const;

    Messages m_messages;
    QLabel* m_label = nullptr;
    QPropertyAnimation* m_animation = nullptr;
    QBasicTimer m_hideTimer;
    QBasicTimer m_closeTimer;
    int m_code = 0;   // supervision code of the prepared record, 0 for plain text
};
