// A thumbnail cell: its picture fitted into the cell without enlarging it
// and centred, an optional caption strip along the bottom and an optional
// selection badge; optionally clickable. As an index cell it shows instead
// either its caption in grey along its bottom 12 rows, in the largest font
// size that fits, or else its picture as a 16 x 16 icon. The owner puts it
// into a layout. GUI thread only.
#pragma once

#include <QLabel>
#include <QString>
#include <QVariant>

class CLabelThumb : public QLabel {
    Q_OBJECT

public:
    CLabelThumb();

    void SetTitle(const QString& title) { m_text = title; }
    void SetData(const QVariant& var) { m_var = var; }
    QVariant Data() const { return m_var; }
    void SetStar(bool star) { m_bStar = star; }
    void SetFolder(bool folder) { m_bFolder = folder; }
    void SetButtonStyle(bool button) { m_bButton = button; }
    void SetIndexCell(bool index) { m_indexCell = index; }
    QString Title() const { return m_text; }

    // Where a picture of size `picture` goes in a cell of size `cell`:
    // fitted keeping its aspect ratio, never enlarged, centred. Empty when
    // either size is empty.
    static QRect FitRect(const QSize& picture, const QSize& cell);
    // Where the badge goes for a picture drawn at `area`.
    static QRect BadgeRect(const QRect& area, bool square, bool folder);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void PaintIndexCell();

    QString m_text;
    bool m_indexCell = false;
    bool m_bButton = false;
    QVariant m_var;
    bool m_bStar = false;
    bool m_bFolder = false;
};
