// MainWindow: the download and remove requests for the picture shown. The
// viewer neither downloads nor deletes itself: it hands the picture's id to
// the host. The host link says what became of each request record; a
// removal changes the list only once its record reached the host.
#include "photowindow.h"

#include "common.h"
#include "datacenter.h"
#include "filethumbthread.h"
#include "hostlink.h"
#include "log.h"
#include "mymessagebox.h"
#include "sync.h"
#include "tipwindow.h"

#include <QPointer>
#include <QTimer>

namespace {

// The request record never reached the host.
const char* const kDownloadFailed = "未能连接kestu，下载任务未添加";
const char* const kRemoveFailed = "未能连接kestu，文件未删除";

MainRecord Request(int operate, const QString& folderKey, const QString& id) {
    MainRecord record;
    record.operate = operate;
    record.parent = folderKey;
    record.ids = id;
    record.count = 1;
    return record;
}

}   // namespace

void MainWindow::OnDownLoad() {
    QString id;
    {
        Sync lock(&m_listMutex);
        if (m_currentIndex < 0 || m_currentIndex >= m_picList.size())
            return;
        id = m_picList.at(m_currentIndex).id;
    }
    QPointer<MainWindow> self(this);
    m_link->Send(Request(OPERATE_DOWNLOAD, m_folderKey, id), [self](SendOutcome outcome) {
        if (outcome == SendOutcome::Dropped && self)
            self->NotifyMessage(QString::fromUtf8(kDownloadFailed), CTipWindow::kError);
    });
    LogManager::GetInstance()->Msg(1, "send download data to kestu");
    // A record held for a host that is not connected yet counts as handed
    // over; should it be dropped, the failure tip follows.
    NotifyMessage(QStringLiteral("已添加到下载列表"), 0);
}

void MainWindow::OnRemove() {
    CLoginInfor login;
    DataCenter::getInstance()->GetLoginInfor(login);
    MyMessageBox box(nullptr, QStringLiteral("信息提示"), QStringLiteral("确认要删除选中的文件到回收站？"),
                     FrameLook::Photo);
    box.setTip(QStringLiteral("删除的文件可在%1天内从回收站还原，回收站不占云空间哦。")
                   .arg(login.m_extendedRecycle ? QStringLiteral("30") : QStringLiteral("15")));
    if (box.exec() != 1)
        return;

    QString id;
    {
        Sync lock(&m_listMutex);
        if (m_currentIndex < 0 || m_currentIndex >= m_picList.size())
            return;
        id = m_picList.at(m_currentIndex).id;
    }
    const QString folderKey = m_folderKey;
    QPointer<MainWindow> self(this);
    m_link->Send(Request(OPERATE_REMOVE, folderKey, id), [self, folderKey, id](SendOutcome outcome) {
        if (!self)
            return;
        if (outcome == SendOutcome::Dropped) {
            LogManager::GetInstance()->Msg(3, "the remove request did not reach kestu; the picture stays");
            self->NotifyMessage(QString::fromUtf8(kRemoveFailed), CTipWindow::kError);
            return;
        }
        self->ApplyRemoval(folderKey, id);
    });
    LogManager::GetInstance()->Msg(1, "send remove data to kestu");
}

void MainWindow::ApplyRemoval(const QString& folderKey, const QString& id) {
    // A new list came while the record was held: the picture is gone with
    // the old list.
    if (folderKey != m_folderKey)
        return;
    int show = -1;
    bool empty = false;
    {
        Sync lock(&m_listMutex);
        int removed = -1;
        for (int i = 0; i < m_picList.size() && removed < 0; ++i) {
            if (m_picList.at(i).id == id)
                removed = i;
        }
        if (removed < 0)
            return;
        m_picList.removeAt(removed);
        empty = m_picList.isEmpty();
        if (removed == m_currentIndex) {
            // The picture after the removed one, else the new last one.
            show = m_currentIndex < m_picList.size() ? m_currentIndex : m_picList.size() - 1;
        } else if (removed < m_currentIndex) {
            // The picture shown stays; its place moved up.
            SetViewPosition(m_currentIndex - 1);
        }
    }
    // The list first: the thread reports the current picture's place in
    // the new folder at once, and that place must name the same picture in
    // the list.
    DataCenter::getInstance()->RemoveDirChildById(id);
    if (m_thumbThread)
        m_thumbThread->UpdateNode();
    if (show >= 0 || empty)
        ShowImage(show);
    NotifyMessage(QStringLiteral("删除成功"), 3);
    if (empty)
        QTimer::singleShot(kExitDelayMs, this, &MainWindow::OnExit);
}
