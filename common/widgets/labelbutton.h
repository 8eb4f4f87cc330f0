// The viewers' one button, a label that behaves as a button, in one of
// three looks chosen at construction:
//
// Classic: image mode (normal, hover and pressed images swapped as the
//   pointer enters, leaves and presses) or, after SetColor, colour mode (a
//   rounded rectangle whose background and text colours change the same way
//   through style sheets).
// Painted: owner-drawn. Each paint draws, by the button's state (disabled,
//   else pressed or selected, else hover, else normal), a rounded background
//   in colour mode, the main image (filling the button, or an icon left of
//   the text), the text, and a right-hand image. Images are named
//   (SetPixName): ":img/NAME.png" with "@2x"/"@3x" by screen density. A
//   disabled button shows its disabled colours and images; a selected one
//   ignores hover and never clicks.
// PaintedIcons: Painted with images from the data center's icon cache, a
//   disabled button keeping its state's look with grey text, and a selected
//   one still hovering and clicking.
//
// In every look clicked() comes only from a left press released over the
// button while it is enabled; with `propagate` presses and releases also go
// on to the parent. A tooltip text shows at the bottom-right corner while
// hovered, except while the main window is full screen. GUI thread only.
#pragma once

#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QVariant>
#include <initializer_list>

class CLabelButton : public QLabel {
    Q_OBJECT

public:
    enum class Look { Classic, Painted, PaintedIcons };
    // What SetImage does to the style sheet.
    enum class ImageBackground { Transparent, KeepStyleSheet };

    explicit CLabelButton(QWidget* parent, Look look = Look::Classic, bool propagate = false);

    // Loads the three images from exactly these paths, makes the background
    // transparent unless told to keep the style sheet, and shows the normal
    // image.
    void SetImage(const QString& normal, const QString& hover, const QString& click,
                  ImageBackground background = ImageBackground::Transparent);
    // As SetImage, with each path chosen for the screen density first
    // (GetPixmapBasedRatio); the style sheet stays as it is.
    void SetPixmap(const QString& normal, const QString& hover, const QString& click);
    // `pixname` with "@2x" or "@3x" put before its last "." when the primary
    // screen's device pixel ratio is at least 1.5 or at least 2.5.
    static QString GetPixmapBasedRatio(const QString& pixname);
    // The density rule for a given ratio.
    static QString PixmapNameForRatio(const QString& pixname, qreal ratio);
    // The resource of a named image, ":img/NAME.png" by density; empty for
    // an empty name.
    static QString GetPixmapPath(const QString& name);

    // Colour mode. Classic: for good, through style sheets; painted: the
    // backgrounds of normal, hover and pressed (and selected) state.
    void SetColor(const QColor& normal, const QColor& hover, const QColor& click, const QColor& fontNormal,
                  const QColor& fontHover);
    void SetFont(const QColor& fontNormal, const QColor& fontHover);
    void SetText(const QString& title);
    // Classic: underlined tab look.
    void SetBorder(bool selected);
    void SetSelected(bool selected);
    // 1 checked, 0 unchecked, 11 switch on, 10 switch off; other values are
    // only stored. Images change only when the value changes.
    void SetCheck(int check);
    int GetCheck() const { return m_checkState; }
    void SetData(const QVariant& var) { m_var = var; }
    QVariant GetData() const { return m_var; }
    void SetToolTipText(const QString& title) { m_tooltipText = title; }
    // Whether a release clicks; the widget itself stays enabled.
    void Enable() { m_enable = true; }
    void Disable() { m_enable = false; }

    // The style sheet a colour-mode button shows in each moment.
    static QString ColorStyle(const QColor& background, const QColor& text, bool trailingSpace = false);

    // Painted looks. Image mode with the four main images by name (an empty
    // name gives no image for that state); the style sheet becomes a
    // transparent background.
    void SetPixName(const QString& normal, const QString& hover, const QString& pressed, const QString& disabled);
    // The same for the right-hand images.
    void SetRightPixName(const QString& normal, const QString& hover, const QString& pressed,
                         const QString& disabled);
    // Icon above a 25-pixel text band: colour mode with the border pen, the
    // three main images by name.
    void SetVerticalPixName(const QString& normal, const QString& hover, const QString& pressed);
    // An icon in the middle: colour mode, border pen #eeeeee (hover
    // #999999), the three right-hand images by name.
    void SetCenterPixName(const QString& normal, const QString& hover, const QString& pressed);
    // Text colours of normal, hover (and selected) and disabled state.
    void SetTextColors(const QColor& normal, const QColor& hover, const QColor& disabled = Qt::white);
    // A one-pixel border pen (hover also while pressed or selected).
    void SetBorderColors(const QColor& normal, const QColor& hover, const QColor& disabled = Qt::white);
    // A 3-pixel bar near the bottom edge over the background.
    void SetBottomBar(bool bar);
    void SetRadius(double radius) { m_radius = radius; }
    void SetFontSize(int points) { m_fontSize = points; }
    void SetPixHidden(bool hidden) { m_pixHidden = hidden; }
    // Edge of the square icons (14 unless set).
    void SetPixSize(int size) { m_pixSize = size; }
    void SetTextYOffset(int offset) { m_textYOffset = offset; }
    // No pointing-hand cursor on hover.
    void EnableLabelStyle() { m_labelStyle = true; }
    // Enables or disables the widget and its clicks; the Painted look also
    // forgets hover and press when disabling.
    void SetButtonEnabled(bool enable);
    // Forgets selection, hover and press.
    void ClearState();

    Look GetLook() const { return m_look; }

signals:
    // A left-button press on the button released over it, while enabled.
    void clicked();
    // Painted looks: the pointer entered or left the enabled button.
    void entered();
    void leaved();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    enum { kImageMode = 0, kColorMode = 1 };

    bool Painted() const { return m_look != Look::Classic; }
    bool Disabled() const { return !isEnabled() || !m_enable; }
    // Painted: whether selection blocks hover and clicks.
    bool SelectionBlocks() const { return m_look == Look::Painted && m_bSelected; }
    QPixmap NamedPixmap(const QString& name) const;
    // Image mode with the pixmaps loaded by name, in step.
    void LoadNamed(std::initializer_list<QPixmap*> pixmaps, std::initializer_list<QString> names);
    void ShowImage(const QPixmap& pixmap);
    bool ShowsImages() const { return m_type == kImageMode && text().isEmpty(); }
    void ShowToolTip();
    void ClassicPress();
    void ClassicEnter();
    void ClassicLeave();

    // Painting of the painted looks (labelbuttonpaint.cpp).
    void PaintButton();
    const QPixmap& StatePixmap(const QPixmap& normal, const QPixmap& hover, const QPixmap& click,
                               const QPixmap& disabled) const;
    QColor TextColor() const;

    Look m_look = Look::Classic;
    bool m_propagate = false;
    QPixmap m_pixNomal;
    QPixmap m_pixHover;
    QPixmap m_pixclick;
    QPixmap m_pixDisable;
    QPixmap m_rightPixNomal;
    QPixmap m_rightPixHover;
    QPixmap m_rightPixclick;
    QPixmap m_rightPixDisable;
    bool m_bSelected = false;
    bool m_hover = false;
    QVariant m_var;
    int m_checkState = -1;
    int m_type = kImageMode;
    QColor m_clrNormal = Qt::white;
    QColor m_clrHover = Qt::white;
    QColor m_clrClick = Qt::white;
    QColor m_clrDisable = Qt::transparent;
    QColor m_fontClrNormal = Qt::white;
    QColor m_fontClrHover = Qt::white;
    QColor m_fontClrDisable = Qt::white;
    bool m_hasBorderColor = false;
    QColor m_borderClrNormal = Qt::white;
    QColor m_borderClrHover = Qt::white;
    QColor m_borderClrDisable = Qt::white;
    double m_radius = 4.0;
    int m_fontSize = 0;
    bool m_bottomBar = false;
    bool m_pixHidden = false;
    int m_pixSize = 14;
    int m_textYOffset = 0;
    bool m_centerPix = false;
    bool m_vertical = false;
    bool m_labelStyle = false;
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
