/*
 * Builds the dialog's children in the constructor. Each setter that changes what is shown ends in
 * Resize, which widens the dialog to fit the message. Resize then lays out the icon, message, tip,
 * check box, agreement link and error line as one block centred between the title and the buttons.
 * Confirming accepts at once unless a visible agreement is unticked; in that case onConfirm shows
 * a red error line built from the check text and the escaped agreement name. Link clicks go to the
 * main window through OpenUrl.
 */
#include "mymessagebox.h"

#include "checkbutton.h"
#include "datacenter.h"
#include "labelbutton.h"
#include "mainwindow.h"
#include "textmetrics.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>

namespace {
const int kButtonHeight = 26;
}   // namespace

MyMessageBox::MyMessageBox(QWidget* parent, QString title, QString message, FrameLook look)
    : CBaseDialog(parent, look) {
    // Only the width adapts to content, between these limits; the height is fixed at 200, so
    // Resize fits everything vertically into it.
    setMinimumWidth(330);
    setMaximumWidth(500);
    setFixedHeight(200);
    SetTitle(title);

    const bool photo = look == FrameLook::Photo;
    const CLabelButton::Look buttonLook = photo ? CLabelButton::Look::Painted : CLabelButton::Look::Classic;
    const QColor blue(0x27, 0x77, 0xf8), darkBlue(0x26, 0x66, 0xe3), hoverBlue(0x00, 0x73, 0xff);
    m_btnConfirm = new CLabelButton(this, buttonLook);
    m_btnConfirm->SetText(QStringLiteral("确定"));
    m_btnConfirm->SetColor(blue, darkBlue, darkBlue, Qt::white, Qt::white);
    m_btnCancel = new CLabelButton(this, buttonLook);
    m_btnCancel->SetText(QStringLiteral("取消"));
    m_btnCancel->SetColor(photo ? QColor(Qt::white) : QColor(0xe3, 0xe3, 0xe3), hoverBlue, hoverBlue,
                          QColor(0x55, 0x55, 0x55), Qt::white);
    if (photo)
        m_btnCancel->SetBorderColors(QColor(0xce, 0xce, 0xce), hoverBlue, Qt::white);

    m_checkProtocol = new CheckButton(this);
    m_checkProtocol->setStyleSheet(QStringLiteral("color:#999999;"));
    m_checkProtocol->setText(QStringLiteral("阅读并同意"));
    // The check box, link, error line and tip all start hidden; their setters show them.
    m_checkProtocol->hide();

    m_labelProtocol = new QLabel(this);
    m_labelProtocol->setTextFormat(Qt::RichText);
    m_labelProtocol->setCursor(Qt::PointingHandCursor);
    m_labelProtocol->hide();
    connect(m_labelProtocol, &QLabel::linkActivated, this, [this](const QString& link) { OpenUrl(link); });

    m_labelError = new QLabel(this);
    m_labelError->setTextFormat(Qt::RichText);
    m_labelError->setStyleSheet(QStringLiteral("color:red;"));
    m_labelError->hide();

    m_tip = new QLabel(this);
    m_tip->setTextFormat(Qt::PlainText);
    m_tip->setWordWrap(true);
    m_tip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_tip->hide();

    m_icon = new QLabel(this);
    m_icon->setText(QString());
    // Scaled so that any warning image fills the fixed 30 x 30 that Resize measures with.
    m_icon->setScaledContents(true);
    if (photo) {
        m_icon->setPixmap(QPixmap(CLabelButton::GetPixmapPath(QStringLiteral("WarningY"))));
    } else {
        QPixmap* warning = nullptr;
        DataCenter::getInstance()->GetPixmap(QStringLiteral("WarningY"), warning, true);
        if (warning && !warning->isNull())
            m_icon->setPixmap(*warning);
    }
    m_icon->setFixedSize(30, 30);

    m_labelMessage = new QLabel(this);
    m_labelMessage->setTextFormat(Qt::PlainText);
    m_labelMessage->setText(message);
    QFont font = QApplication::font();
    // The message is one point larger than the application font, and Resize measures its width
    // with this same font.
    font.setPointSize(font.pointSize() + 1);
    m_labelMessage->setFont(font);

    Resize();
    connect(m_btnCancel, SIGNAL(clicked()), this, SLOT(onRejected()));
    connect(m_btnConfirm, SIGNAL(clicked()), this, SLOT(onConfirm()));
}

void MyMessageBox::setProtocol(QString protocol_name, QString protocol_url) {
    const bool shown = !protocol_name.isEmpty() && !protocol_url.isEmpty();
    m_checkProtocol->setVisible(shown);
    m_labelProtocol->setVisible(shown);
    // Both texts are escaped: a name or address with markup stays literal,
    // and the name stays the text after the last ">" (see onConfirm).
    m_labelProtocol->setText(
        QStringLiteral("<a href=\"%1\" style=\"color:rgb(36,173,255);text-decoration:none;\">%2")
            .arg(protocol_url.toHtmlEscaped(), protocol_name.toHtmlEscaped()));
    m_labelProtocol->adjustSize();
    // The agreement starts ticked, so confirming succeeds unless the user unticks it.
    m_checkProtocol->setCheck(true);
    Resize();
}

void MyMessageBox::setCheck(QString text) {
    m_checkProtocol->setText(text);
    m_checkProtocol->setHidden(text.isEmpty());
    // Hiding the link also lifts the tick requirement, since onConfirm checks the link's
    // visibility.
    m_labelProtocol->hide();
    Resize();
}

void MyMessageBox::setTip(QString tip) {
    m_tip->setText(tip);
    m_tip->setHidden(tip.isEmpty());
    Resize();
}

void MyMessageBox::setConfirmButtonText(QString text) {
    m_btnConfirm->SetText(text);
    Resize();
}

void MyMessageBox::hideCancelButton() {
    m_btnCancel->hide();
}

bool MyMessageBox::isChecked() const {
    return m_checkProtocol->isChecked();
}

void MyMessageBox::OpenUrl(QString url) {
    if (IMainWindow* window = getMainWindow())
        window->OpenUrl(url);
}

void MyMessageBox::onConfirm() {
    // Accepts when no agreement is shown, or when it is ticked; otherwise the dialog stays open
    // and shows the error.
    if (m_labelProtocol->isHidden() || m_checkProtocol->isChecked()) {
        accept();
        return;
    }
    // The agreement's name, already escaped, follows the last ">".
    const QString name = m_labelProtocol->text().split(QLatin1Char('>'), Qt::KeepEmptyParts).last();
    m_labelError->setText(QStringLiteral("请") + m_checkProtocol->text().toHtmlEscaped() + name);
    m_labelError->adjustSize();
    m_labelError->show();
}

void MyMessageBox::SizeTip(int limit) {
    const QFontMetrics metrics(m_tip->font());
    // The 5 pixels are padding. Example: with limit 250 and text 300 pixels wide, the tip wraps,
    // and its height comes from a bounding box 250 wide and up to 1000 tall.
    const int single = metrics.horizontalAdvance(m_tip->text()) + 5;
    if (single <= limit) {
        m_tip->setFixedSize(single, metrics.height() + 2);
        return;
    }
    const int flags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;
    const int h = metrics.boundingRect(QRect(0, 0, limit, 1000), flags, m_tip->text()).height();
    m_tip->setFixedSize(limit, h + 2);
}

void MyMessageBox::Resize() {
    const bool tipShown = !m_tip->isHidden();
    const bool checkShown = !m_checkProtocol->isHidden();
    // The narrow gap when the block under the message has two lines (the
    // Photo look: whenever the tip shows).
    const bool narrow = Look() == FrameLook::Photo ? tipShown : tipShown && checkShown;
    // The gap between the icon and message, between rows, and between the two buttons.
    const int s = narrow ? 5 : 10;
    const int m = getStringWidth(m_labelMessage->font(), m_labelMessage->text()) + 5;
    const int iw = m_icon->width();
    const int ih = m_icon->height();
    const int c = iw + s + m;

    // Qt clamps this to the 330 to 500 limits. Example: icon 30, gap 10, message 155 gives c 195
    // and a request of 295, which becomes 330.
    resize(c + 100, height());   // within the width limits
    center();
    // The title's bottom edge is read only after the base layout has run on the final size.
    CBaseDialog::Resize();

    const int w = width();
    const int h = height();
    // Both buttons share one width: at least 60, or the wider label plus 20.
    const int b = qMax(60, qMax(getStringWidth(m_btnConfirm->text()) + 20, getStringWidth(m_btnCancel->text()) + 20));
    m_btnConfirm->setGeometry(w - 16 - b, h - 42, b, kButtonHeight);
    m_btnCancel->setGeometry(m_btnConfirm->x() - s - b, m_btnConfirm->y(), b, kButtonHeight);

    if (tipShown)
        SizeTip(w - 80);

    const int titleBottom = m_pTitle->geometry().bottom();
    // Space left after the icon row and the optional rows. Example: title bottom 40, buttons at
    // 158, icon 30 leaves 88; a 20-pixel check row with gap 10 leaves 58, so y is 40 + 29 = 69.
    int freeHeight = m_btnConfirm->y() - titleBottom - ih;
    if (checkShown)
        freeHeight -= s + m_checkProtocol->height();
    if (tipShown)
        freeHeight -= s + m_tip->height();
    const int x = (w - c) / 2;
    const int y = titleBottom + freeHeight / 2;
    m_icon->move(x, y);
    m_labelMessage->setGeometry(x + iw + s, y, m, ih);
    m_tip->move((w - m_tip->width()) / 2, y + ih + s);

    int checkY = y + ih + s;
    if (tipShown)
        checkY += m_tip->height() + s;
    m_checkProtocol->Resize();
    int checkX = x + iw + s;
    // With agreement text, the check box and link are centred as a pair; otherwise the check box
    // lines up with the message's left edge.
    if (!m_labelProtocol->text().isEmpty())
        checkX = (w - m_checkProtocol->width() - m_labelProtocol->width()) / 2;
    m_checkProtocol->move(checkX, checkY);
    m_labelProtocol->move(m_checkProtocol->geometry().right(), checkY);
    // The error line sits 3 pixels under the check box, indented 5.
    m_labelError->move(checkX + 5, m_checkProtocol->geometry().bottom() + 3);
}
