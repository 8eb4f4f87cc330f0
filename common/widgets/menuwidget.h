// One row of a pop-up menu: a 14 x 14 icon and title, or title and
// shortcut, or a centred title, or a separator line. Rows change their
// text colour while hovered (separators and disabled rows do not). The
// owner sizes the row (24 pixels high, separators 1). GUI thread only.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class CMenuWidget : public QWidget {
    Q_OBJECT

public:
    // `align` 1: title on the left and shortcut on the right; any other
    // value: the title centred.
    CMenuWidget(QWidget* parent, int align);

    // `image` is a path, used as it is; empty gives no icon.
    void SetItem(const QString& title, const QString& image, const QString& shortcut);
    QString GetText() const { return m_title; }
    // A separator draws a line along its bottom, #555555 when `visible`,
    // else #000000.
    void SetSeperator(bool sep, bool visible = false);
    // Text colours (style-sheet colour names) away from and under the
    // pointer; "#ffffff" and "#9acdfe" unless set.
    void SetTextColors(const QString& normal, const QString& hover);

    bool IsSeperator() const { return m_bSeperator; }

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString TextStyle(bool hover) const;

    QString m_title;
    QString m_shortcut;
    QPixmap m_pixmap;
    int m_align = 0;
    bool m_bSeperator = false;
    QString m_normalColor = QStringLiteral("#ffffff");
    QString m_hoverColor = QStringLiteral("#9acdfe");
};
