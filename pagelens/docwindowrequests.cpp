// MainWindow: the requests the viewer hands to the host as records. The
// host is started detached when its lock is free, never waited for; a
// record sent while it is not connected is held by the link, and one that
// is dropped in the end shows a failure tip.
#include "docwindow.h"

#include "common.h"
#include "hostlink.h"
#include "hostsupervisor.h"
#include "log.h"
#include "mainrecord.h"

#include <QPointer>

namespace {

const QString kTooMany = QStringLiteral("一次添加任务不能超过115个");
const QString kAdded = QStringLiteral("已经添加到下载列表");

// The record never reached the host: the tip says what was not done (the
// photo viewer's words for a download).
QString NotDelivered(int operate) {
    switch (operate) {
    case OPERATE_DOWNLOAD:
    case OPERATE_DOWNLOAD_URL:
        return QStringLiteral("未能连接kestu，下载任务未添加");
    case OPERATE_UPLOAD:
        return QStringLiteral("未能连接kestu，上传任务未添加");
    default:
        return QStringLiteral("未能连接kestu，请稍后重试");
    }
}

}   // namespace

void MainWindow::SendToHost(MainRecord record) {
    m_hostSupervisor->EnsureHost();
    const int operate = record.operate;
    QPointer<MainWindow> self(this);
    m_communication->Send(std::move(record), [self, operate](SendOutcome outcome) {
        if (outcome != SendOutcome::Dropped)
            return;
        LogManager::GetInstance()->Msg(3, "request %d not delivered to the host", operate);
        if (self)
            self->NotifyMessage(NotDelivered(operate), 2);
    });
}

void MainWindow::NotifyDownloadList(const MainRecord& record) {
    if (record.count < 1)
        return;
    if (record.count > kMaxDownloadEntries) {
        NotifyMessage(kTooMany, 1);
        return;
    }
    // The tip at once; a failure tip follows if the record never arrives.
    NotifyMessage(kAdded, 0);
    LogManager::GetInstance()->Msg(1, "NotifyDownload...");
    SendToHost(record);
}

void MainWindow::NotifyUpload(const MainRecord& record) {
    SendToHost(record);
}

void MainWindow::NotifyPlay(const QString& pick) {
    MainRecord record;
    record.operate = OPERATE_PLAY;
    record.ids = pick;
    SendToHost(record);
}

void MainWindow::ActivateMainApp() {
    MainRecord record;
    record.operate = OPERATE_ACTIVATE;
    record.parent = QStringLiteral("0");
    SendToHost(record);
}
