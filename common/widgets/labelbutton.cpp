// CLabelButton: construction, images, colours, state setters and the
// pointer. The painted looks' painting is in labelbuttonpaint.cpp.
#include "labelbutton.h"

#include "datacenter.h"
#include "mainwindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QToolTip>

namespace {

// SetCheck maps its states 1, 0, 11 and 10 to these images.
const char kCheckedImage[] = ":/img/checked.png";
const char kUncheckedImage[] = ":/img/uncheck.png";
const char kSwitchOnImage[] = ":/img/icon3X/on.png";
const char kSwitchOffImage[] = ":/img/icon3X/off.png";

// With no main window this returns false, so tooltips still show.
bool MainWindowFullScreen() {
    const IMainWindow* wnd = getMainWindow();
    return wnd && wnd->IsFullScreenState();
}

}   // namespace

// The classic look keeps image mode with only a tooltip style. The painted looks start in colour
// mode with the application's point size. PaintedIcons makes all three backgrounds transparent, so
// only images and text show until SetColor.
CLabelButton::CLabelButton(QWidget* parent, Look look, bool propagate)
    : QLabel(parent), m_look(look), m_propagate(propagate) {
    setScaledContents(true);
    setAlignment(Qt::AlignCenter);
    if (!Painted()) {
        setStyleSheet(QStringLiteral(
            "QToolTip{border:1px solid rgb(118, 118, 118); background-color: #ffffff; color:#484848;}"));
        return;
    }
    setStyleSheet(QStringLiteral("QToolTip{border:1px solid rgb(118, 118, 118); background-color: #ffffff; "
                                 "color:#484848; font-size:12px;}"));
    m_type = kColorMode;
    m_fontSize = QApplication::font().pointSize();
    if (look == Look::PaintedIcons)
        m_clrNormal = m_clrHover = m_clrClick = Qt::transparent;
}

// Only the painted looks switch to image mode here; a classic button that called SetColor stays in
// colour mode. A path that fails to load gives a null pixmap.
void CLabelButton::SetImage(const QString& normal, const QString& hover, const QString& click,
                            ImageBackground background) {
    if (background == ImageBackground::Transparent)
        setStyleSheet(QStringLiteral("background-color:transparent"));
    if (Painted())
        m_type = kImageMode;
    m_pixNomal = QPixmap(normal);
    m_pixHover = QPixmap(hover);
    m_pixclick = QPixmap(click);
    ShowImage(m_pixNomal);
}

void CLabelButton::SetPixmap(const QString& normal, const QString& hover, const QString& click) {
    m_pixNomal = QPixmap(GetPixmapBasedRatio(normal));
    m_pixHover = QPixmap(GetPixmapBasedRatio(hover));
    m_pixclick = QPixmap(GetPixmapBasedRatio(click));
    ShowImage(m_pixNomal);
}

// A name without a dot, such as a suffix-less resource name, is returned unchanged. With no
// primary screen the ratio is treated as 1, so no suffix is added.
QString CLabelButton::GetPixmapBasedRatio(const QString& pixname) {
    if (!pixname.contains(QLatin1Char('.')))
        return pixname;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return PixmapNameForRatio(pixname, screen ? screen->devicePixelRatio() : 1.0);
}

QString CLabelButton::PixmapNameForRatio(const QString& pixname, qreal ratio) {
    const int dot = pixname.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || ratio < 1.5)
        return pixname;
    QString name = pixname;
    return name.insert(dot, ratio < 2.5 ? QLatin1String("@2x") : QLatin1String("@3x"));
}

QString CLabelButton::GetPixmapPath(const QString& name) {
    if (name.isEmpty())
        return QString();
    return GetPixmapBasedRatio(QStringLiteral(":img/") + name + QStringLiteral(".png"));
}

// PaintedIcons looks the name up in the DataCenter cache. The pointer stays null when nothing is
// found, which gives an empty pixmap.
QPixmap CLabelButton::NamedPixmap(const QString& name) const {
    if (name.isEmpty())
        return QPixmap();
    if (m_look != Look::PaintedIcons)
        return QPixmap(GetPixmapPath(name));
    QPixmap* icon = nullptr;
    DataCenter::getInstance()->GetPixmap(name, icon, false);
    return icon ? *icon : QPixmap();
}

// rgb() carries an opaque alpha, so white prints as #ffffffff, which the style sheet reads as
// ARGB. The two formats differ only in the trailing space.
QString CLabelButton::ColorStyle(const QColor& background, const QColor& text, bool trailingSpace) {
    return QString::asprintf(trailingSpace ? "border-radius:3px; background-color:#%x; color:#%x; "
                                           : "border-radius:3px; background-color:#%x; color:#%x;",
                             background.rgb(), text.rgb());
}

// Classic buttons get the normal-state style at once, replacing any earlier style sheet. Painted
// buttons only repaint.
void CLabelButton::SetColor(const QColor& normal, const QColor& hover, const QColor& click,
                            const QColor& fontNormal, const QColor& fontHover) {
    m_type = kColorMode;
    m_clrNormal = normal;
    m_clrHover = hover;
    m_clrClick = click;
    m_fontClrNormal = fontNormal;
    m_fontClrHover = fontHover;
    if (Painted())
        update();
    else
        setStyleSheet(ColorStyle(m_clrNormal, m_fontClrNormal, true));
}

// Only stores the colours; they take effect at the next enter, leave or paint.
void CLabelButton::SetFont(const QColor& fontNormal, const QColor& fontHover) {
    m_fontClrNormal = fontNormal;
    m_fontClrHover = fontHover;
}

void CLabelButton::SetTextColors(const QColor& normal, const QColor& hover, const QColor& disabled) {
    SetFont(normal, hover);
    m_fontClrDisable = disabled;
    update();
}

void CLabelButton::SetBorderColors(const QColor& normal, const QColor& hover, const QColor& disabled) {
    m_hasBorderColor = true;
    m_borderClrNormal = normal;
    m_borderClrHover = hover;
    m_borderClrDisable = disabled;
    update();
}

void CLabelButton::SetText(const QString& title) {
    setText(title);
}

// Both states keep 3-pixel top and bottom borders, so toggling the selection never shifts the
// text.
void CLabelButton::SetBorder(bool selected) {
    setStyleSheet(selected ? QStringLiteral("color:#555555; border-bottom:3px solid #555555;border-top:3px solid #ffffff;")
                           : QStringLiteral("color:#555555; border-bottom:3px solid #ffffff;border-top:3px solid #ffffff;"));
}

void CLabelButton::SetBottomBar(bool bar) {
    m_bottomBar = bar;
    update();
}

void CLabelButton::SetSelected(bool selected) {
    m_bSelected = selected;
    ShowImage(selected ? m_pixclick : m_pixNomal);
}

// Repeating the same value returns without reloading. An unlisted value is stored with the images
// left alone, so a later SetCheck(1) still loads the checked image. All three states get the same
// image, so hover and press look unchanged.
void CLabelButton::SetCheck(int check) {
    if (check == m_checkState)
        return;
    m_checkState = check;
    const char* image = nullptr;
    switch (check) {
    case 1:
        image = kCheckedImage;
        break;
    case 0:
        image = kUncheckedImage;
        break;
    case 11:
        image = kSwitchOnImage;
        break;
    case 10:
        image = kSwitchOffImage;
        break;
    default:
        return;
    }
    const QString path = QLatin1String(image);
    SetImage(path, path, path);
}

void CLabelButton::SetPixName(const QString& normal, const QString& hover, const QString& pressed,
                              const QString& disabled) {
    LoadNamed({&m_pixNomal, &m_pixHover, &m_pixclick, &m_pixDisable}, {normal, hover, pressed, disabled});
}

void CLabelButton::SetRightPixName(const QString& normal, const QString& hover, const QString& pressed,
                                   const QString& disabled) {
    LoadNamed({&m_rightPixNomal, &m_rightPixHover, &m_rightPixclick, &m_rightPixDisable},
              {normal, hover, pressed, disabled});
}

// The two lists are walked in step, so both callers must pass them in the same state order and
// with the same length.
void CLabelButton::LoadNamed(std::initializer_list<QPixmap*> pixmaps, std::initializer_list<QString> names) {
    m_type = kImageMode;
    setStyleSheet(QStringLiteral("background-color:transparent"));
    const QString* name = names.begin();
    for (QPixmap* pixmap : pixmaps)
        *pixmap = NamedPixmap(*name++);
    ShowImage(m_pixNomal);
}

// The border pen is enabled, but its colours stay white unless SetBorderColors was called.
void CLabelButton::SetVerticalPixName(const QString& normal, const QString& hover, const QString& pressed) {
    m_vertical = true;
    m_type = kColorMode;
    m_hasBorderColor = true;
    m_pixNomal = NamedPixmap(normal);
    m_pixHover = NamedPixmap(hover);
    m_pixclick = NamedPixmap(pressed);
    update();
}

// The current disabled pen is passed back so it is kept. The disabled right image is cleared, so a
// disabled button draws no icon.
void CLabelButton::SetCenterPixName(const QString& normal, const QString& hover, const QString& pressed) {
    m_type = kColorMode;
    m_centerPix = true;
    SetBorderColors(QColor(0xee, 0xee, 0xee), QColor(0x99, 0x99, 0x99), m_borderClrDisable);
    m_rightPixNomal = NamedPixmap(normal);
    m_rightPixHover = NamedPixmap(hover);
    m_rightPixclick = NamedPixmap(pressed);
    m_rightPixDisable = QPixmap();
    update();
}

// The Painted look forgets hover and press, so a button re-enabled later does not come back
// looking pressed. PaintedIcons keeps both.
void CLabelButton::SetButtonEnabled(bool enable) {
    m_enable = enable;
    setEnabled(enable);
    if (!enable && m_look == Look::Painted) {
        m_pressed = false;
        m_hover = false;
    }
    update();
}

void CLabelButton::ClearState() {
    m_bSelected = false;
    m_hover = false;
    m_pressed = false;
    update();
}

void CLabelButton::ShowImage(const QPixmap& pixmap) {
    if (Painted())
        update();   // the images are drawn by the button, never by the label
    else
        setPixmap(pixmap);
}

// Anchored at the bottom-right pixel of the button.
void CLabelButton::ShowToolTip() {
    if (!MainWindowFullScreen())
        QToolTip::showText(mapToGlobal(QPoint(width() - 1, height() - 1)), m_tooltipText);
}

// A disabled painted button returns before the accept step, leaving the event as the label left
// it. An ignored event goes on to the parent.
void CLabelButton::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    if (Painted()) {
        if (Disabled())
            return;
        if (event->button() == Qt::LeftButton) {
            m_pressed = true;
            update();
        }
    } else if (event->button() == Qt::LeftButton) {
        ClassicPress();
    }
    event->setAccepted(!m_propagate);
}

// Colour mode shows the pressed background with white text. Image mode swaps the image only when
// there is no text.
void CLabelButton::ClassicPress() {
    m_pressed = true;
    if (m_type == kColorMode)
        setStyleSheet(QString::asprintf("border-radius:3px; background-color:#%x; color:#ffffff;", m_clrClick.rgb()));
    else if (text().isEmpty())
        ShowImage(m_pixclick);
}

// A press can never carry over to a later release: dragging off the button and releasing there
// clears the flag without a click.
void CLabelButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->setAccepted(!m_propagate);
        return;
    }
    // Only the release of a left press made on the button, over the button.
    const bool pressed = m_pressed;
    m_pressed = false;
    if (Disabled())
        return;
    event->setAccepted(!m_propagate);
    if (Painted())
        update();
    if (pressed && rect().contains(event->pos()) && !SelectionBlocks())
        emit clicked();
}

// A disabled painted button, or a Painted one that is selected, neither hovers nor emits
// entered().
void CLabelButton::enterEvent(QEvent* event) {
    QLabel::enterEvent(event);
    if (!Painted()) {
        ClassicEnter();
        return;
    }
    if (Disabled() || SelectionBlocks())
        return;
    if (!m_labelStyle)
        setCursor(Qt::PointingHandCursor);
    m_hover = true;
    update();
    emit entered();
    if (!m_tooltipText.isEmpty())
        ShowToolTip();
}

// A selected button keeps its pressed colours or image under hover. An image-mode button with text
// returns early, so it shows no tooltip.
void CLabelButton::ClassicEnter() {
    m_hover = true;
    if (m_type == kColorMode) {
        setStyleSheet(ColorStyle(m_bSelected ? m_clrClick : m_clrHover, m_fontClrHover));
    } else {
        if (!text().isEmpty())
            return;
        ShowImage(m_bSelected ? m_pixclick : m_pixHover);
    }
    ShowToolTip();
}

// Any tooltip is hidden first by showing empty text. A disabled painted button then returns before
// the cursor and the hover flag are reset.
void CLabelButton::leaveEvent(QEvent* event) {
    QToolTip::showText(QPoint(), QString());
    QLabel::leaveEvent(event);
    if (!Painted()) {
        ClassicLeave();
        return;
    }
    if (Disabled())
        return;
    setCursor(Qt::ArrowCursor);
    m_hover = false;
    update();
    emit leaved();
}

// A selected button goes back to its pressed look, not to the normal one.
void CLabelButton::ClassicLeave() {
    m_hover = false;
    if (m_type == kColorMode)
        setStyleSheet(ColorStyle(m_bSelected ? m_clrClick : m_clrNormal, m_fontClrNormal));
    else if (text().isEmpty())
        ShowImage(m_bSelected ? m_pixclick : m_pixNomal);
}
