/*
 * A volume popup: a vertical slider and a number label. Refresh loads the volume from DataCenter,
 * and each slider change goes back through onVolumeChanged to DataCenter, the label and
 * updateAudio. Popup places it above a button as a frameless tooltip and starts a 500 ms check.
 * The check hides the popup, emits closed and deletes it once the cursor has left both the button
 * and the popup with the gap below it.
 */
#include "audiocontrol.h"

#include "datacenter.h"
#include "styledbackground.h"

#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QTimerEvent>

namespace {
constexpr int kWidth = 75;
constexpr int kHeight = 215;
constexpr int kCloseCheckMs = 500;
// The popup's bottom row lies this far above the button's top row.
constexpr int kGap = 32;

const char* const kSliderStyle =
    "QSlider{background:transparent;}"
    "QSlider::groove:vertical{background:#C0C0C0;width:5px;border:1px solid #4A708B;border-radius:3px;}"
    "QSlider::add-page:vertical{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #5DCCFF,stop:1 #1874CD);"
    "width:5px;border-radius:3px;}"
    "QSlider::sub-page:vertical{background:#575757;width:5px;border-radius:3px;}"
    "QSlider::handle:vertical{width:11px;height:11px;margin:0 -3px;border-radius:5px;"
    "background:qradialgradient(spread:pad,cx:0.5,cy:0.5,radius:0.5,fx:0.5,fy:0.5,stop:0.6 #ffffff,stop:1 #45ADED);}"
    "QSlider::handle:vertical:hover{"
    "background:qradialgradient(spread:pad,cx:0.5,cy:0.5,radius:0.5,fx:0.5,fy:0.5,stop:0.6 #ffffff,stop:1 #2A8BDA);}";
}   // namespace

CAudioControl::CAudioControl(QWidget* parent) : QWidget(parent), ui(new Form) {
    resize(kWidth, kHeight);
    ui->verticalSlider = new QSlider(Qt::Vertical, this);
    ui->verticalSlider->setGeometry(30, 40, 16, 160);
    ui->verticalSlider->setStyleSheet(QLatin1String(kSliderStyle));
    ui->labelProgress = new QLabel(this);
    ui->labelProgress->setGeometry(11, 10, 54, 16);
    ui->labelProgress->setStyleSheet(QStringLiteral("color:#ffffff;\nbackground-color: transparent;"));
    ui->labelProgress->setAlignment(Qt::AlignCenter);
    Refresh();
    ui->verticalSlider->installEventFilter(this);
    connect(ui->verticalSlider, &QSlider::valueChanged, this, &CAudioControl::onVolumeChanged);
}

CAudioControl::~CAudioControl() = default;

QSlider* CAudioControl::Slider() const {
    return ui->verticalSlider;
}

QLabel* CAudioControl::Label() const {
    return ui->labelProgress;
}

void CAudioControl::Refresh() {
    const int volume = DataCenter::getInstance()->GetVolume();
    // Blocks valueChanged so that loading the stored volume does not write it back or emit
    // updateAudio.
    const QSignalBlocker block(ui->verticalSlider);
    // The range comes before the value because setValue clamps to it; a stored 120 shows the
    // slider at 100 and the label at 120.
    ui->verticalSlider->setRange(0, 100);
    ui->verticalSlider->setValue(volume);
    ui->labelProgress->setText(QString::number(volume));
}

void CAudioControl::onVolumeChanged(int value) {
    DataCenter::getInstance()->SetVolume(value);
    ui->labelProgress->setText(QString::number(value));
    emit updateAudio();
}

void CAudioControl::Popup(QWidget* button) {
    m_button = button;
    // setWindowFlags hides a visible widget, so show() must follow it.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    const QPoint at = button->mapToGlobal(QPoint(0, 0));
    // The top lies 247 px above the button's top and the popup is 215 px tall, so its bottom row
    // is 32 px (kGap) above the button.
    setGeometry(at.x() - 30, at.y() - 247, kWidth, kHeight);
    setStyleSheet(QStringLiteral("background-color:rgba(0, 0, 0, 175); margin:0px; padding:0px; border-radius:5px"));
    show();
    // Drops a running check first, so a repeated Popup leaves a single timer.
    StopCloseCheck();
    m_closeTimer = startTimer(kCloseCheckMs);
}

bool CAudioControl::KeepsOpen(const QPoint& cursor, const QRect& button, const QRect& popup) {
    // The popup's area is stretched down by kGap so that a cursor crossing the gap to the button
    // keeps it open; an empty button area contains no point.
    return button.contains(cursor) || popup.adjusted(0, 0, 0, kGap).contains(cursor);
}

int CAudioControl::ValueAt(int minimum, int maximum, int y, int height) {
    // A vertical slider has its maximum at the top, so the position is measured up from the
    // bottom: height 160 and y 40 give 120 of 160, which is 75 on 0 to 100.
    return QStyle::sliderValueFromPosition(minimum, maximum, height - y, height, false);
}

bool CAudioControl::CheckClose(const QPoint& cursor) {
    QRect buttonArea;
    if (m_button)
        buttonArea = QRect(m_button->mapToGlobal(QPoint(0, 0)), m_button->size());
    const QRect popupArea(mapToGlobal(QPoint(0, 0)), size());
    if (KeepsOpen(cursor, buttonArea, popupArea))
        return false;
    StopCloseCheck();
    hide();
    emit closed();
    // The popup deletes itself, so anyone holding it must drop the pointer on closed.
    deleteLater();
    return true;
}

void CAudioControl::StopCloseCheck() {
    if (m_closeTimer) {
        killTimer(m_closeTimer);
        m_closeTimer = 0;
    }
}

bool CAudioControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->verticalSlider && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            QSlider* slider = ui->verticalSlider;
            slider->setValue(ValueAt(slider->minimum(), slider->maximum(), qRound(press->localPos().y()),
                                     slider->height()));
        }
    }
    // The press is not consumed; the slider still gets it after jumping to the clicked value.
    return QWidget::eventFilter(watched, event);
}

void CAudioControl::paintEvent(QPaintEvent*) {
    PaintStyledBackground(this);
}

void CAudioControl::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_closeTimer)
        CheckClose(QCursor::pos());
    else
        QWidget::timerEvent(event);
}
