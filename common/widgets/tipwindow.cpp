/*
 * Shows a coloured message strip that slides up from below its parent's bottom edge into the
 * bottom-right corner, waits, then slides back out and closes. SetTip fixes the colour, the text
 * and, for supervision records, the code. ShowTip starts the slide in and the hide timer. When the
 * hide timer fires, it starts the slide out and the close timer, and the close timer's end closes
 * the window. HideTip cuts this sequence short at any point.
 */
#include "tipwindow.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QStringList>
#include <QTimerEvent>
#include <QUrl>
#include <QUrlQuery>

namespace {

constexpr int kSlideIn = 500;
constexpr int kSlideOut = 200;
constexpr int kCloseDelay = 1000;
constexpr int kShortDisplay = 3000;
constexpr int kLongDisplay = 9000;
constexpr int kLongDisplayCode = 2001;
constexpr int kAppealCode = 2003;

// The appeal link's query part, every value percent-encoded on its own so
// that nothing in it can add or change a parameter.
QString AppealFields(const QStringList& parts) {
    // Reads parts 2 to 5, so the list must hold six or more parts. SetTip only gets here for the
    // appeal code, which it takes only from six or more parts.
    static const char* const kKeys[] = {"file_id", "sha1", "appeal_unique_ids", "label"};
    QUrlQuery query;
    for (int i = 0; i < 4; ++i)
        query.addQueryItem(QLatin1String(kKeys[i]), QString::fromLatin1(QUrl::toPercentEncoding(parts.at(2 + i))));
    return QLatin1Char('&') + query.toString(QUrl::FullyEncoded);
}

}   // namespace

// The geometry set here holds until the parent sizes the tip and calls Resize(). In Records mode,
// the link's address, with its HTML escaping undone by the label, is passed unchanged as
// appealRequested's argument.
CTipWindow::CTipWindow(QWidget* parent, Messages messages) : QWidget(parent), m_messages(messages) {
    setObjectName(QStringLiteral("CTipWindow"));
    resize(406, 52);
    setWindowTitle(QStringLiteral("Form"));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setGeometry(50, 10, 291, 31);
    m_label->setStyleSheet(QStringLiteral("color:#ffffff;\nbackground-color:#2777fb;\nborder-radius:5px;"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setText(QStringLiteral("该任务已加入到下载列表！"));
    m_label->setOpenExternalLinks(false);
    m_animation = new QPropertyAnimation(this, "pos", this);
    hide();
    if (messages == Messages::Records)
        connect(m_label, &QLabel::linkActivated, this, &CTipWindow::appealRequested);
}

// kSuccess and every unknown type get the green default.
QString CTipWindow::StyleForType(int type) {
    const char* colour = "#009670";
    switch (type) {
    case kInfo:
        colour = "#2777fb";
        break;
    case kWarning:
        colour = "#ff9200";
        break;
    case kError:
        colour = "#b91810";
        break;
    default:
        break;
    }
    return QStringLiteral("color:#ffffff; background-color:%1; border-radius:5px;").arg(QLatin1String(colour));
}

void CTipWindow::SetTip(const QString& text, int type) {
    m_code = 0;
    m_label->setStyleSheet(StyleForType(type));
    if (m_messages == Messages::PlainText) {
        m_label->setTextFormat(Qt::PlainText);
        m_label->setText(text);
        return;
    }
    // For example, "Blocked@@@2003@@@f@@@s@@@u@@@l" splits into six parts with code 2003. A text
    // with fewer than six parts keeps code 0 and shows only its first part, which split always
    // yields.
    const QStringList parts = text.split(QStringLiteral("@@@"), Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (parts.size() > 5)
        m_code = parts.at(1).toInt();
    if (m_code != kAppealCode) {
        m_label->setTextFormat(Qt::PlainText);
        m_label->setText(parts.at(0));
        return;
    }
    m_label->setTextFormat(Qt::RichText);
    // The message part is escaped, so the link added here is the only markup.
    m_label->setText(parts.at(0).toHtmlEscaped() +
                     QStringLiteral("<a href=\"%1\" style=\"color:rgb(153,217,234);text-decoration:none;\">申诉</a>")
                         .arg(AppealFields(parts).toHtmlEscaped()));
}

int CTipWindow::DisplayTime() const {
    return m_messages == Messages::Records && m_code == kLongDisplayCode ? kLongDisplay : kShortDisplay;
}

QPoint CTipWindow::ShownPos() const {
    const QWidget* parent = parentWidget();
    // Positions are in the parent's coordinates. A 406×52 tip in an 800×600 parent shows at (394,
    // 548) and waits below at (394, 600). Without a parent, the current position is used, so the
    // slide does not move the tip.
    return parent ? QPoint(parent->width() - width(), parent->height() - height()) : pos();
}

QPoint CTipWindow::BelowPos() const {
    const QWidget* parent = parentWidget();
    return parent ? QPoint(parent->width() - width(), parent->height()) : pos();
}

void CTipWindow::Slide(int duration, const QPoint& from, const QPoint& to) {
    m_animation->stop();
    m_animation->setDuration(duration);
    m_animation->setStartValue(from);
    m_animation->setEndValue(to);
    m_animation->start();
}

void CTipWindow::ShowTip() {
    raise();
    // A new message never inherits the timers of the one before.
    m_hideTimer.stop();
    m_closeTimer.stop();
    show();
    Slide(kSlideIn, BelowPos(), ShownPos());
    m_hideTimer.start(DisplayTime(), Qt::CoarseTimer, this);
}

void CTipWindow::HideTip() {
    m_code = 0;
    m_hideTimer.stop();
    m_closeTimer.stop();
    m_animation->stop();
    hide();
}

void CTipWindow::Resize() {
    m_label->setGeometry(0, 0, width(), height());
}

void CTipWindow::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_hideTimer.timerId()) {
        // A QBasicTimer repeats, so each timer is stopped as it fires to make it act once.
        m_hideTimer.stop();
        Slide(kSlideOut, ShownPos(), BelowPos());
        m_closeTimer.start(kCloseDelay, Qt::CoarseTimer, this);
    } else if (event->timerId() == m_closeTimer.timerId()) {
        m_closeTimer.stop();
        m_animation->stop();
        close();
    }
    QWidget::timerEvent(event);
}
