/*
 * Builds the transcoding-queue dialog and keeps it current. The constructor lays out the labels
 * and buttons, takes the button's look from a first read of the data center's record, then starts
 * a one-second timer whose ticks call UpdateProgress. UpdateProgress ignores records of other ids
 * and either closes the dialog once the video is done or sets the message, tip and button for the
 * status. It also sets m_mode, which onUpgrate reads to choose between a download and a push up
 * the queue.
 */
#include "upgratevipdlg.h"

#include "datacenter.h"
#include "labelbutton.h"
#include "log.h"
#include "mainwindow.h"
#include "requester.h"
#include "textmetrics.h"

#include <QApplication>
#include <QLabel>
#include <QTimerEvent>

namespace {
constexpr int kWidth = 500;
constexpr int kHeight = 390;
constexpr int kButtonWidth = 220;
constexpr int kButtonHeight = 30;
constexpr int kMessageTop = 190;

// The service's transcoding states.
constexpr int kUnknown = -1;   // nothing known yet
constexpr int kQueued = 1;
constexpr int kDone = 2;
constexpr int kAccelerating = 3;
constexpr int kDoneToo = 4;
constexpr int kTooLarge = 125;
constexpr int kTooLong = 126;
constexpr int kFailed = 127;

// One transcoding record as the data center stores it; UpdateProgress and onUpgrate compare id
// with m_id before trusting the rest.
struct TranscodeRecord {
    QString id;
    int count = 0, time = 0, priority = 0, status = 0, result = 0;
};

TranscodeRecord ReadRecord() {
    TranscodeRecord r;
    DataCenter::getInstance()->GetTranscodeInfor(r.id, r.count, r.time, r.priority, r.status, r.result);
    return r;
}
}   // namespace

CUpgrateVipDlg::CUpgrateVipDlg(QString id) : CBaseDialog(nullptr), ui(new Form), m_id(std::move(id)) {
    setObjectName(QStringLiteral("CUpgrateVipDlg"));
    ui->labelBatch = new QLabel(this);
    ui->labelBatch->setObjectName(QStringLiteral("labelBatch"));
    ui->labelBatch->setGeometry(117, 284, 341, 16);
    ui->labelCheck = new CLabelButton(this);
    ui->labelCheck->setObjectName(QStringLiteral("labelCheck"));
    ui->labelCheck->setGeometry(96, 284, 15, 15);
    ui->labelCheck->setMouseTracking(true);
    setFixedSize(kWidth, kHeight);
    SetTitle(QStringLiteral("视频转码"));
    SetBackgroundPixname(QStringLiteral(":/img/upgrade_bg.png"));
    SetPopup(true, true);

    m_btnVip = new CLabelButton(this);
    m_btnVip->setObjectName(QStringLiteral("btnVip"));
    // Only the button's look comes from this read; UpdateProgress at the end of construction sets
    // the rest.
    const TranscodeRecord record = ReadRecord();
    SetAccelerating(record.priority > 0 && record.status == kAccelerating);

    m_labelMessage = new QLabel(this);
    m_labelMessage->setObjectName(QStringLiteral("labelMessage"));
    m_labelMessage->setAlignment(Qt::AlignCenter);
    QFont font = QApplication::font();
    font.setWeight(75);
    font.setPointSizeF(font.pointSizeF() + 2);
    m_labelMessage->setFont(font);
    m_labelTip = new QLabel(QStringLiteral("加速转码后能提升你的转码优先级，可更快完成转码"), this);
    m_labelTip->setObjectName(QStringLiteral("labelTip"));
    m_labelTip->setWordWrap(true);
    m_labelTip->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Tip and button start hidden; UpdateProgress shows them according to the status.
    m_labelTip->hide();
    m_btnVip->hide();
    connect(m_labelTip, &QLabel::linkActivated, this, &CUpgrateVipDlg::OpenUrl);

    ui->labelCheck->SetCheck(0);
    const int untranscoded = DataCenter::getInstance()->GetNoTransNum();
    // With no untranscoded video in the folder there is nothing to push, so the batch label and
    // its check box stay hidden.
    if (untranscoded < 1) {
        ui->labelBatch->hide();
        ui->labelCheck->hide();
    } else {
        ui->labelBatch->setText(QStringLiteral("将目录下") + QString::number(untranscoded) +
                                QStringLiteral("个未转码视频推送转码(一次最多50个)"));
    }
    connect(ui->labelCheck, &CLabelButton::clicked, this, &CUpgrateVipDlg::onCheck);
    // Started before the first UpdateProgress, so StopTimer can kill it if that refresh already
    // finds the video done; m_transcoded then makes exec() return at once.
    m_timer = startTimer(1000);
    UpdateProgress();
    // After UpdateProgress, because Arrange lays out by the tip text that UpdateProgress sets.
    Arrange();
    connect(m_btnVip, &CLabelButton::clicked, this, &CUpgrateVipDlg::onUpgrate);
}

CUpgrateVipDlg::~CUpgrateVipDlg() = default;

int CUpgrateVipDlg::exec() {
    // A close during construction happened before any event loop could
    // honour it; entering exec() now would wait for the user for nothing.
    if (m_transcoded)
        return QDialog::Rejected;
    return CBaseDialog::exec();
}

// Minutes are rounded down: 150 seconds shows 2, and anything under 60 shows 0.
QString CUpgrateVipDlg::QueueText(int count, int seconds) {
    const QString anchor = QStringLiteral("<a href='' style='color:rgb(255,0,0);text-decoration:none;'>");
    return QStringLiteral("<p style='line-height:26px'>前方排队") + anchor + QString::number(count) +
           QStringLiteral("</a>人，预计") + anchor + QString::number(seconds / 60) +
           QStringLiteral("</a>分钟后开始转码</p>");
}

// Only the look and the text change; onUpgrate itself ignores clicks while the video is
// accelerating.
void CUpgrateVipDlg::SetAccelerating(bool accelerating) {
    if (accelerating) {
        m_btnVip->SetColor(QColor(0xcc, 0xcc, 0xcc), QColor(0xcc, 0xcc, 0xcc), QColor(0xcc, 0xcc, 0xcc), Qt::white,
                           Qt::white);
        m_btnVip->SetText(QStringLiteral("正在加速"));
    } else {
        m_btnVip->SetColor(QColor(0xff, 0x62, 0x1c), QColor(0xf5, 0x50, 0x14), QColor(0xf5, 0x50, 0x14), Qt::white,
                           Qt::white);
        m_btnVip->SetText(QStringLiteral("VIP加速转码"));
    }
}

// Zero means no running timer, so a second call does nothing.
void CUpgrateVipDlg::StopTimer() {
    if (m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
}

void CUpgrateVipDlg::UpdateProgress() {
    const TranscodeRecord r = ReadRecord();
    if (r.id != m_id) {
        LogManager::GetInstance()->Msg(3, "transcoding record of another file, dialog left as it is");
        return;
    }
    // Reset on each refresh of this video and set to 1 only for a failed transcoding, where the
    // button downloads instead of pushing.
    m_mode = 0;
    if (r.status == kDone || r.status == kDoneToo) {
        StopTimer();
        m_transcoded = true;
        reject();
        return;
    }
    if (m_labelTip->isHidden())
        m_labelTip->show();
    switch (r.status) {
    case kFailed:
        m_mode = 1;
        m_labelMessage->setText(QStringLiteral("转码失败"));
        m_btnVip->SetText(QStringLiteral("下载文件"));
        m_btnVip->show();
        m_labelTip->setText(QStringLiteral("若棠贝加速失败，所有棠贝将于次日原路退回。"));
        break;
    // Too large or too long: the tip says why and the button goes, while the message keeps its
    // earlier text.
    case kTooLarge:
        m_labelTip->setText(QStringLiteral("文件大小超过限制，取消转码"));
        m_btnVip->hide();
        break;
    case kTooLong:
        m_labelTip->setText(QStringLiteral("文件播放时长超过限制，取消转码"));
        m_btnVip->hide();
        break;
    // Queued, accelerating and any other status show the queue place and wait; with a priority,
    // queued only resets the button text, while accelerating also greys the button.
    default:
        m_btnVip->show();
        if (r.priority > 0 && r.status == kQueued)
            m_btnVip->SetText(QStringLiteral("VIP加速转码"));
        else if (r.priority > 0 && r.status == kAccelerating)
            SetAccelerating(true);
        m_labelMessage->setText(QueueText(r.count, r.time));
        break;
    }
}

void CUpgrateVipDlg::Arrange() {
    Resize();
    // Worked numbers: button top 390 - 30 - 30 = 330, left (500 - 220) / 2 = 140. Without tip text
    // the message fills from 190 down to the button; otherwise the tip starts 15 below the
    // message, 80 in from each side, and ends 60 above the button.
    const int buttonTop = kHeight - kButtonHeight - 30;
    m_btnVip->setFixedSize(kButtonWidth, kButtonHeight);
    m_btnVip->move((kWidth - kButtonWidth) / 2, buttonTop);
    if (m_labelTip->text().isEmpty()) {
        m_labelMessage->setGeometry(1, kMessageTop, kWidth - 2, buttonTop - kMessageTop);
        return;
    }
    const int h = getStringHeight();
    m_labelMessage->setGeometry(1, kMessageTop, kWidth - 2, h + 15);
    const int tipTop = m_labelMessage->geometry().bottom() + 15;
    m_labelTip->move(80, tipTop);
    m_labelTip->setFixedSize(kWidth - 160, buttonTop - tipTop - 60);
}

void CUpgrateVipDlg::Download() {
    if (IMainWindow* wnd = getMainWindow())
        wnd->NotifyDownload(m_id);
}

void CUpgrateVipDlg::OpenUrl(QString url) {
    if (IMainWindow* wnd = getMainWindow())
        wnd->OpenUrl(url);
}

// Mode 1 downloads and closes with accept. Otherwise the video is pushed by its pick code and
// queried by its SHA-1; the answer is stored only when the query returns 0 or more with a known
// status, then the dialog is refreshed from the store.
void CUpgrateVipDlg::onUpgrate() {
    if (m_mode == 1) {
        Download();
        accept();
        return;
    }
    TranscodeRecord r = ReadRecord();
    if (r.priority >= 1 && r.status == kAccelerating)
        return;
    DataCenter* dc = DataCenter::getInstance();
    QString pick, sha1;
    dc->GetPickCode(m_id, pick);
    Requester::getInstance()->PushTranscode(pick);
    dc->GetSha1(m_id, sha1);
    // A failed query leaves the outputs as they were: never store another
    // file's state under this id.
    if (r.id != m_id)
        r.status = kUnknown;
    if (Requester::getInstance()->GetVideoTransCode(sha1, r.count, r.time, r.priority, r.status, r.result) >= 0 &&
        r.status != kUnknown)
        dc->SetTranscodeInfor(m_id, r.count, r.time, r.priority, r.status, r.result);
    UpdateProgress();
}

// Flips the box: a checked box becomes unchecked with SetPushAll(false), and the other way round.
void CUpgrateVipDlg::onCheck() {
    const bool checked = ui->labelCheck->GetCheck() == 1;
    ui->labelCheck->SetCheck(checked ? 0 : 1);
    DataCenter::getInstance()->SetPushAll(!checked);
}

void CUpgrateVipDlg::paintEvent(QPaintEvent* event) {
    CBaseDialog::paintEvent(event);
}

// Only this dialog's own timer refreshes; other timer ids go to the base class.
void CUpgrateVipDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer)
        UpdateProgress();
    else
        CBaseDialog::timerEvent(event);
}
