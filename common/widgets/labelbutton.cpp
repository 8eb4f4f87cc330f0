#include "labelbutton.h"

#include "mainwindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

namespace {

const char kCheckedImage[] = ":/img/checked.png";
const char kUncheckedImage[] = ":/img/uncheck.png";
const char kSwitchOnImage[] = ":/img/icon3X/on.png";
const char kSwitchOffImage[] = ":/img/icon3X/off.png";

bool MainWindowFullScreen() {
    const IMainWindow* wnd = getMainWindow();
    return wnd && wnd->IsFullScreenState();
}

}   // namespace

CLabelButton::CLabelButton(QWidget* parent) : QLabel(parent) {
    setScaledContents(true);
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral(
        "QToolTip{border:1px solid rgb(118, 118, 118); background-color: #ffffff; color:#484848;}"));
}

void CLabelButton::SetImage(const QString& normal, const QString& hover, const QString& click) {
    setStyleSheet(QStringLiteral("background-color:transparent"));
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

QString CLabelButton::ColorStyle(const QColor& background, const QColor& text, bool trailingSpace) {
    return QString::asprintf(trailingSpace ? "border-radius:3px; background-color:#%x; color:#%x; "
                                           : "border-radius:3px; background-color:#%x; color:#%x;",
                             background.rgb(), text.rgb());
}

void CLabelButton::SetColor(const QColor& normal, const QColor& hover, const QColor& click,
                            const QColor& fontNormal, const QColor& fontHover) {
    m_type = kColorMode;
    m_clrNormal = normal;
    m_clrHover = hover;
    m_clrClick = click;
    m_fontClrNormal = fontNormal;
    m_fontClrHover = fontHover;
    setStyleSheet(ColorStyle(m_clrNormal, m_fontClrNormal, true));
}

void CLabelButton::SetFont(const QColor& fontNormal, const QColor& fontHover) {
    m_fontClrNormal = fontNormal;
    m_fontClrHover = fontHover;
}

void CLabelButton::SetText(const QString& title) {
    setText(title);
}

void CLabelButton::SetBorder(bool selected) {
    setStyleSheet(selected ? QStringLiteral("color:#555555; border-bottom:3px solid #555555;border-top:3px solid #ffffff;")
                           : QStringLiteral("color:#555555; border-bottom:3px solid #ffffff;border-top:3px solid #ffffff;"));
}

void CLabelButton::SetSelected(bool selected) {
    m_bSelected = selected;
    ShowImage(selected ? m_pixclick : m_pixNomal);
}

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

void CLabelButton::ShowImage(const QPixmap& pixmap) {
    setPixmap(pixmap);
}

void CLabelButton::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        if (m_type == kColorMode)
            setStyleSheet(QString::asprintf("border-radius:3px; background-color:#%x; color:#ffffff;", m_clrClick.rgb()));
        else if (text().isEmpty())
            ShowImage(m_pixclick);
    }
    event->accept();
}

void CLabelButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // Only the release of a left press made on the button, over the button.
    const bool pressed = m_pressed;
    m_pressed = false;
    if (!m_enable)
        return;
    event->accept();
    if (pressed && rect().contains(event->pos()))
        emit clicked();
}

void CLabelButton::enterEvent(QEvent* event) {
    QLabel::enterEvent(event);
    m_hover = true;
    if (m_type == kColorMode) {
        setStyleSheet(ColorStyle(m_bSelected ? m_clrClick : m_clrHover, m_fontClrHover));
    } else {
        if (!text().isEmpty())
            return;
        ShowImage(m_bSelected ? m_pixclick : m_pixHover);
    }
    if (!MainWindowFullScreen())
        QToolTip::showText(mapToGlobal(QPoint(width() - 1, height() - 1)), m_tooltipText);
}

void CLabelButton::leaveEvent(QEvent* event) {
    QToolTip::showText(QPoint(), QString());
    QLabel::leaveEvent(event);
    m_hover = false;
    if (m_type == kColorMode)
        setStyleSheet(ColorStyle(m_bSelected ? m_clrClick : m_clrNormal, m_fontClrNormal));
    else if (text().isEmpty())
        ShowImage(m_bSelected ? m_pixclick : m_pixNomal);
}

void CLabelButton::paintEvent(QPaintEvent* event) {
    if (!pixmap(Qt::ReturnByValue).isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    drawFrame(&painter);
    if (text().isEmpty())
        return;
    painter.setPen(m_hover ? m_fontClrHover : m_fontClrNormal);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
