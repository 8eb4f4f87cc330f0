#include "subtitlesetwnd.h"

#include "datacenter.h"
#include "lyrics.h"
#include "mainwindow.h"
#include "player.h"
#include "requester.h"
#include "subtitlesetform.h"
#include "subtitlestyle.h"
#include "viewerend.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QLabel>
#include <QSlider>

namespace {
const QString kTitle = QStringLiteral("字幕设置");
}

SubtitleSetWnd::SubtitleSetWnd(QWidget* parent) : CBaseDialog(parent), ui(new Ui_SubtitleSetWnd) {
    ui->setupUi(this);
    QMetaObject::connectSlotsByName(this);
    ui->fontSizeSlider->setRange(16, 56);
    ui->synSlider->setRange(-100, 100);
    m_init = true;

    m_clr = SubtitleStyle::ReadColor();
    m_fontSize = SubtitleStyle::ReadSize();
    // A stored size outside the slider's range is cut to it by the slider
    // (its slot stores that); the label shows what the slider holds.
    ui->fontSizeSlider->setValue(m_fontSize);
    ShowColor();
    ShowSize(ui->fontSizeSlider->value());

    // Tenths of a second; the slot cuts the store's offset to them.
    ui->synSlider->setValue(Lyrics::getInstance()->GetTimeOffset() / -100);
    m_sync = ui->synSlider->value();

    SetWndButtonsHidden(true, true, false);
    SetPopup(true, false);
    SetTitle(kTitle);
    setWindowTitle(kTitle);
    Resize();

    if (QObject* window = dynamic_cast<QObject*>(getMainWindow())) {
        connect(this, SIGNAL(changeSubtitleColor(QColor)), window, SLOT(onChangeSubtitleColor(QColor)));
        connect(this, SIGNAL(changeSubtitleSize(int)), window, SLOT(OnChangeSubtitleSize(int)));
    }
}

SubtitleSetWnd::~SubtitleSetWnd() {
    delete ui;
}

void SubtitleSetWnd::ShowColor() {
    ui->labelClr->setStyleSheet(
        QStringLiteral("#labelClr{background-color:#%1;border:1px solid #cccccc;}").arg(SubtitleStyle::Hex(m_clr)));
}

void SubtitleSetWnd::ShowSize(int size) {
    ui->labelSize->setText(QStringLiteral("字幕大小") + QString::asprintf("(%dpx)", size));
}

void SubtitleSetWnd::on_fontSizeSlider_valueChanged(int value) {
    if (!m_init)
        return;
    m_fontSize = value;
    ShowSize(value);
    SubtitleStyle::WriteSize(value);
    emit changeSubtitleSize(value);
}

void SubtitleSetWnd::on_synSlider_valueChanged(int value) {
    if (!m_init)
        return;
    ui->labelSync->setText(QStringLiteral("字幕同步") + QString::asprintf("(%.1f)", static_cast<double>(value) / 10.0));
    // A positive value shows the lines earlier.
    Lyrics::getInstance()->SetTimeOffset(value * -100);
}

void SubtitleSetWnd::on_btnselFont_clicked() {
    QColorDialog dialog(m_clr, nullptr);
    if (dialog.exec() == QDialog::Accepted)
        ApplyChosenColor(dialog.selectedColor());
}

void SubtitleSetWnd::ApplyChosenColor(const QColor& clr) {
    m_clr = clr;
    ShowColor();
    SubtitleStyle::WriteColor(m_clr);
    emit changeSubtitleColor(m_clr);
}

void SubtitleSetWnd::on_btnDefault_clicked() {
    m_clr = SubtitleStyle::DefaultColor();
    m_fontSize = SubtitleStyle::kDefaultSize;
    ui->fontSizeSlider->setValue(m_fontSize);
    ui->synSlider->setValue(0);
    ShowColor();
    SubtitleStyle::WriteColor(m_clr);
    SubtitleStyle::WriteSize(m_fontSize);
    Lyrics::getInstance()->SetTimeOffset(0);
    emit changeSubtitleColor(m_clr);
    emit changeSubtitleSize(m_fontSize);
}

void SubtitleSetWnd::SaveSync() {
    const int v = ui->synSlider->value();
    if (v == m_sync)
        return;
    const QString subtitleId = Lyrics::getInstance()->GetSubtitleFileId();
    if (subtitleId.isEmpty())
        return;
    QString id, pickCode;
    if (!DataCenter::getInstance()->GetCurrentPickCode(id, pickCode))
        return;
    // Sent once: a second way out of the same closing finds nothing new,
    // also one that comes while the save waits (a signal during the end).
    m_sync = v;
    // Closed by the viewer's end, it is one of the player's last saves: it
    // waits no longer than the place's, so that the end goes on, and the
    // dialog goes with the player's window before it waits.
    const bool ending = ViewerEnd::Ending();
    if (ending)
        hide();
    const int deadline = ending ? Player::kCloseSaveDeadlineMs : 0;
    Requester::getInstance()->SetSubtitle(pickCode, subtitleId, v * 100, QString(), deadline);
}

void SubtitleSetWnd::closeEvent(QCloseEvent* event) {
    SaveSync();
    CBaseDialog::closeEvent(event);
}

void SubtitleSetWnd::done(int result) {
    SaveSync();
    CBaseDialog::done(result);
}
