// The subtitle overlay: a transparent label over the picture that shows the
// current subtitle line in the user's colour and size. The window places it
// (Player::ShowLyrics). GUI thread only.
#pragma once

#include <QColor>
#include <QLabel>

class CLyricWnd : public QLabel {
    Q_OBJECT

public:
    explicit CLyricWnd(QWidget* parent);

    void ChangeColor(QColor clr);
    void ChangeSize(int size);

private:
    void ApplyStyle();

    QColor m_clr = Qt::white;
    int m_fontSize = 25;
};
