// The viewers' one button: a label that behaves as a button, either in
// image mode (normal, hover and pressed images swapped as the pointer
// enters, leaves and presses) or, after SetColor, in colour mode (a rounded
// rectangle whose background and text colours change the same way through
// style sheets). It shows a tooltip at its bottom-right corner while
// hovered, except while the main window is full screen. GUI thread only.
#pragma once

#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QVariant>

class CLabelButton : public QLabel {
    Q_OBJECT

public:
    explicit CLabelButton(QWidget* parent);

    // Loads the three images from exactly these paths, makes the background
    // transparent and shows the normal image.
    void SetImage(const QString& normal, const QString& hover, const QString& click);
    // As SetImage, with each path chosen for the screen density first
    // (GetPixmapBasedRatio); the style sheet stays as it is.
    void SetPixmap(const QString& normal, const QString& hover, const QString& click);
    // `pixname` with "@2x" or "@3x" put before its last "." when the primary
    // screen's device pixel ratio is at least 1.5 or at least 2.5.
    static QString GetPixmapBasedRatio(const QString& pixname);
    // The density rule for a given ratio.
    static QString PixmapNameForRatio(const QString& pixname, qreal ratio);

    // Switches to colour mode for good.
    void SetColor(const QColor& normal, const QColor& hover, const QColor& click, const QColor& fontNormal,
                  const QColor& fontHover);
    void SetFont(const QColor& fontNormal, const QColor& fontHover);
    void SetText(const QString& title);
    // Underlined tab look.
    void SetBorder(bool selected);
    void SetSelected(bool selected);
    // 1 checked, 0 unchecked, 11 switch on, 10 switch off; other values are
    // only stored. Images change only when the value changes.
    void SetCheck(int check);
    int GetCheck() const { return m_checkState; }
    void SetData(const QVariant& var) { m_var = var; }
    QVariant GetData() const { return m_var; }
    void SetToolTipText(const QString& title) { m_tooltipText = title; }
    void Enable() { m_enable = true; }
    void Disable() { m_enable = false; }

    // The style sheet a colour-mode button shows in each moment.
    static QString ColorStyle(const QColor& background, const QColor& text, bool trailingSpace = false);

signals:
    // A left-button press on the button released over it, while enabled.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    enum { kImageMode = 0, kColorMode = 1 };

    void ShowImage(const QPixmap& pixmap);
    bool ShowsImages() const { return m_type == kImageMode && text().isEmpty(); }

    QPixmap m_pixNomal;
    QPixmap m_pixHover;
    QPixmap m_pixclick;
    bool m_bSelected = false;
    bool m_hover = false;
    QVariant m_var;
    int m_checkState = -1;
    int m_type = kImageMode;
    QColor m_clrNormal = Qt::white;
    QColor m_clrHover = Qt::white;
    QColor m_clrClick = Qt::white;
    QColor m_fontClrNormal = Qt::white;
    QColor m_fontClrHover = Qt::white;
    QString m_tooltipText;
    bool m_enable = true;
    // A left press on the button waits for its release.
    bool m_pressed = false;
};

// The delete button of a watch-history row, carrying that row's file.
class CDeleteBtn : public CLabelButton {
    Q_OBJECT

public:
    explicit CDeleteBtn(QWidget* parent) : CLabelButton(parent) {}

    QString fid;
    QString pickcode;
};
