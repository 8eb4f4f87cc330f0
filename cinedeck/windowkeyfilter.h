// Makes a window's key table hold wherever the keyboard focus is inside
// it: every key press and release meant for one of the window's children
// goes to the window instead, unless the child is a text field (typing
// stays there). A list that took the focus on a click or a wheel turn thus
// neither swallows the window's keys nor handles them a second time. An
// application-wide event filter, removed with the object (a child of the
// window). GUI thread only.
#pragma once

#include <QObject>

class QWidget;

class CWindowKeyFilter : public QObject {
    Q_OBJECT

public:
    explicit CWindowKeyFilter(QWidget* window);
    ~CWindowKeyFilter() override;

    // Whether `widget` (or what it is part of, below its window) takes
    // typed text: line edits, text edits, spin boxes, editable combo boxes.
    static bool IsTextField(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
};
