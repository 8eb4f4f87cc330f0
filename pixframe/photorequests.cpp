// MainWindow: the download and remove requests for the picture shown. The
// viewer neither downloads nor deletes itself: it hands the picture's id to
// the host. Both name the picture on the view when the user asks (its id
// and list, never a place read later). The host link says what became of
// each request record; a removal changes the list only once its record
// reached the host, and then removes that id wherever it stands.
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
#include <QWindow>

namespace {

// The request record never reached the host.
const char* const kDownloadFailed = "未能连接kestu，下载任务未添加";
const char* const kRemoveFailed = "未能连接kestu，文件未删除";
// The picture confirmed is no longer in the list shown.
const char* const kRemoveGone = "该图片已不在当前列表中，未删除";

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
    // The picture on the view when the user asks is the one removed: its id
    // and list are taken now, whatever comes while the box is open.
    QString id;
    {
        Sync lock(&m_listMutex);
        id = CurrentId();
    }
    const QString folderKey = m_folderKey;
    CLoginInfor login;
    DataCenter::getInstance()->GetLoginInfor(login);
    MyMessageBox box(this, QStringLiteral("信息提示"), QStringLiteral("确认要删除选中的文件到回收站？"),
                     FrameLook::Photo);
    box.setTip(QStringLiteral("删除的文件可在%1天内从回收站还原，回收站不占云空间哦。")
                   .arg(login.m_extendedRecycle ? QStringLiteral("30") : QStringLiteral("15")));
    // Modal to this window, and kept above it by the window manager.
    box.setWindowModality(Qt::WindowModal);
    box.winId();
    if (QWindow* handle = box.windowHandle())
        handle->setTransientParent(windowHandle());
    if (box.exec() != 1 || id.isEmpty())
        return;

    bool listed = false;
    {
        Sync lock(&m_listMutex);
        listed = folderKey == m_folderKey && IndexOf(id) >= 0;
    }
    if (!listed) {
        // Another list came while the box was open: nothing of it is removed.
        LogManager::GetInstance()->Msg(3, "remove request dropped: the picture left the list while it was confirmed");
        NotifyMessage(QString::fromUtf8(kRemoveGone), CTipWindow::kWarning);
        return;
    }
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
        const int removed = IndexOf(id);
        if (removed < 0)
            return;
        // The picture shown keeps its place by id (pictures turned to while
        // the record was held included); when it is the one removed, the
        // one after it shows, else the new last one.
        const QString shown = CurrentId();
        const int old = m_currentIndex;
        m_picList.removeAt(removed);
        empty = m_picList.isEmpty();
        show = Follow(shown, old);
    }
    // Removed by id from the folder too: the list and the folder stay one
    // list, and the fetch thread's copy follows before any new position.
    DataCenter::getInstance()->RemoveDirChildById(id);
    AfterListChange(show);
    NotifyMessage(QStringLiteral("删除成功"), 3);
    if (empty)
        QTimer::singleShot(kExitDelayMs, this, &MainWindow::OnExit);
}
