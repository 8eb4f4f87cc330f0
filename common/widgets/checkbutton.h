// A check box drawn from two images of the data center's image cache
// ("checked" and "uncheck" unless set), with an optional text to the right
// of a 13 x 13 image. A left click toggles it and emits clicked(). GUI
// thread only.
#pragma once

#include <QLabel>
#include <QString>
#include <QVariant>

class CheckButton : public QLabel {
    Q_OBJECT

public:
    explicit CheckButton(QWidget* parent);

    // Image names (cache keys, not paths).
    void SetCheckImage(const QString& pix);
    void SetUncheckImage(const QString& pix);
    // Sets the state without emitting clicked().
    void setCheck(bool isCheck);
    bool isChecked() const { return m_isChecked; }
    // Whether the unchecked image is drawn at all.
    void setCheckVisible(bool visible);
    // With a text, fixes the width at the text's width + 19.
    void Resize();
    void SetData(const QVariant& var) { m_var = var; }
    QVariant Data() const { return m_var; }

    // Where the image and the text are drawn.
    QRect ImageRect() const;
    QRect TextRect() const;

signals:
    // The user toggled the state.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isChecked = false;
    bool m_isVisible = true;
    QString m_checkImage = QStringLiteral("checked");
    QString m_uncheckImage = QStringLiteral("uncheck");
    QVariant m_var;
    bool m_pressed = false;   // a left press waits for its release
};
