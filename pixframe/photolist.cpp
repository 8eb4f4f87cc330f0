// MainWindow: the picture list, its fetch threads and the disk cache they
// fill. The display of the pictures builds on these steps.
#include "photowindow.h"

#include "filethumbthread.h"
#include "log.h"
#include "sync.h"
#include "thumbcache.h"

void MainWindow::StopFetching() {
    if (m_thumbThread) {
        m_oldThreads.append(m_thumbThread);
        m_thumbThread = nullptr;
    }
    for (CFileThumbThread* thread : qAsConst(m_oldThreads)) {
        if (!thread->Stop())
            LogManager::GetInstance()->Msg(3, "a picture fetch thread did not end within %d ms",
                                           CFileThumbThread::kStopWaitMs);
    }
}

void MainWindow::StartThread(QString id, QString name, QString sha1, QString pick, qint64 size, QString parent) {
    if (m_thumbThread) {
        m_thumbThread->Quit();
        m_oldThreads.append(m_thumbThread);
    }
    m_thumbThread = new CFileThumbThread(this);
    m_folderKey = parent;
    m_thumbThread->SetCurrent(id, name, sha1, pick, size, true);
    m_thumbThread->SetNode(parent);
}

void MainWindow::UpdateData(const PicList& list) {
    AppendImageList(list);
    if (m_thumbThread)
        m_thumbThread->UpdateNode();
}

void MainWindow::AppendImageList(const PicList& list) {
    Sync lock(&m_listMutex);
    if (!list.isEmpty())
        m_picList.append(list);
}

void MainWindow::ReplaceList(const PicList& list) {
    {
        Sync lock(&m_listMutex);
        m_picList = list;
        m_currentIndex = -1;   // the fetch thread tells where its picture is now
    }
    if (m_thumbThread)
        m_thumbThread->UpdateNode();
}

void MainWindow::Clean() {
    StopFetching();
    CThumbCache::ForCurrentUser().Clean();
}

void MainWindow::InitPath() {
    const CThumbCache cache = CThumbCache::ForCurrentUser();
    m_thumbDir = cache.Folder(CThumbCache::kPreview);
    m_originDir = cache.Folder(CThumbCache::kOriginal);
    cache.MakeFolders();
}

void MainWindow::CleanThumbThread() {
    for (int i = 0; i < m_oldThreads.size();) {
        CFileThumbThread* thread = m_oldThreads.at(i);
        if (thread && !thread->isFinished()) {
            ++i;
            continue;
        }
        if (thread) {
            LogManager::GetInstance()->Msg(1, "[Thread]destroy id:%lld",
                                           static_cast<long long>(thread->GetThreadId()));
        }
        m_oldThreads.removeAt(i);
        delete thread;
    }
}

void MainWindow::SetViewPosition(int i) {
    m_currentIndex = i;
    if (m_thumbThread)
        m_thumbThread->SetViewPoisition(i);
}

void MainWindow::SetShowMode(int mode) {
    m_showMode = mode;
    if (m_thumbThread)
        m_thumbThread->SetShowMode(mode);
}

PicList MainWindow::Pictures() {
    Sync lock(&m_listMutex);
    return m_picList;
}

int MainWindow::CurrentIndex() {
    Sync lock(&m_listMutex);
    return m_currentIndex;
}

int MainWindow::ShowMode() {
    Sync lock(&m_listMutex);
    return m_showMode;
}

void MainWindow::OnSetImage(QString imgPath, QString name, int mode) {
    Sync lock(&m_listMutex);
    m_showMode = mode;
    if (!imgPath.isEmpty())
        SetTitle(name);
    for (int i = 0; i < m_picList.size(); ++i) {
        if (m_picList.at(i).id == imgPath) {
            SetViewPosition(i);
            break;
        }
    }
}

void MainWindow::OnSetIndex(int index) {
    Sync lock(&m_listMutex);
    LogManager::GetInstance()->Msg(1, "MainWindow::OnSetIndex index is %d", index);
    if (index == m_currentIndex)
        return;
    if (index >= 0 && index < m_picList.size())
        SetViewPosition(index);
}

void MainWindow::OnForbiddenImage(QString id, int msgCode, QString msg) {
    Sync lock(&m_listMutex);
    for (PIC_ITEM& item : m_picList) {
        if (item.id == id) {
            item.msg = msg;
            item.msgCode = msgCode;
            break;
        }
    }
}
