// A text label that is clickable only over its text (over its whole width
// when it is not left-aligned): the pointer turns into a hand there, and a
// left press and release there emits clicked(). Presses and moves beside
// the text go on to the parent. GUI thread only.
#pragma once

#include <QColor>
#include <QLabel>
#include <QVariant>

class CTextLabel : public QLabel {
    Q_OBJECT

public:
    explicit CTextLabel(QWidget* parent);

    void SetData(const QVariant& var) { m_var = var; }
    QVariant Data() const { return m_var; }
    // Text colour while the pointer is away from and over the text; white
    // in both unless set.
    void SetTextColors(const QColor& normal, const QColor& hover);
    // The part of the label that reacts to the pointer.
    QRect TextArea() const;

signals:
    void clicked();
    void pressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void SetOverText(bool over);

    int m_selFlag = 0;   // 1 while the pointer is over the text
    bool m_bClicked = false;
    QVariant m_var;
    QColor m_normalColor = Qt::white;
    QColor m_hoverColor = Qt::white;
};
