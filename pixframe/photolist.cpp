// MainWindow: the picture list, its fetch threads and the disk cache they
// fill. The display of the pictures (photodisplay.cpp) builds on these
// steps.
#include "photowindow.h"

#include "filethumbthread.h"
#include "log.h"
#include "sync.h"
#include "thumbcache.h"
#include "toolbarstate.h"

// Hands the active thread to m_oldThreads and tells every retired thread to quit, without waiting
// for any of them; CleanThumbThread deletes them once they have finished.
void MainWindow::RetireFetching() {
    if (m_thumbThread) {
        m_thumbThread->Quit();
        m_oldThreads.append(m_thumbThread);
        m_thumbThread = nullptr;
    }
    for (CFileThumbThread* thread : qAsConst(m_oldThreads))
        thread->Quit();
}

// Unlike RetireFetching, this waits on each retired thread through Stop, bounded by
// CFileThumbThread::kStopWaitMs; a thread still running after that is only logged and stays in
// m_oldThreads.
void MainWindow::StopFetching() {
    RetireFetching();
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
    // Each new thread takes the next list id; reports carrying an older id are turned away by
    // IsCurrentList, so a retired thread's late reports cannot change this list.
    m_thumbThread = new CFileThumbThread(this, ++m_listId);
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
    // Set again so that the toolbar's listed state follows the longer list: an index past the old
    // end may now lie inside it.
    SetCurrentIndex(m_currentIndex);
}

void MainWindow::SetCurrentIndex(int i) {
    m_currentIndex = i;
    m_toolbarState->SetListed(i >= 0 && i < m_picList.size());
}

QString MainWindow::CurrentId() const {
    return m_currentIndex >= 0 && m_currentIndex < m_picList.size() ? m_picList.at(m_currentIndex).id : QString();
}

int MainWindow::IndexOf(const QString& id) const {
    for (int i = 0; i < m_picList.size(); ++i) {
        if (m_picList.at(i).id == id)
            return i;
    }
    return -1;
}

// Returns the place to show anew, or -1 when nothing has to be redrawn; for example, with the
// shown id gone, oldIndex 5 and a list now 3 long, the current place becomes 2 and 2 is returned,
// but with the id still found at 4 the place becomes 4 and -1 is returned.
int MainWindow::Follow(const QString& shownId, int oldIndex) {
    if (shownId.isEmpty())
        return -1;   // nothing shown: the fetch thread tells where its picture is
    const int at = IndexOf(shownId);
    // An empty list also lands here with at at -1, so the window is left with no place.
    if (at >= 0 || m_picList.isEmpty()) {
        SetCurrentIndex(at);
        return -1;
    }
    SetCurrentIndex(qMin(oldIndex, m_picList.size() - 1));
    return m_currentIndex;
}

void MainWindow::AfterListChange(int show) {
    // The thread's folder copy first: it then reports the place of its
    // picture in the new folder, which is the window's already.
    if (m_thumbThread)
        m_thumbThread->UpdateNode();
    // ShowImage(int) runs under the list mutex, as it does from OnTurnPage.
    if (show >= 0) {
        Sync lock(&m_listMutex);
        ShowImage(show);
    }
}

void MainWindow::ReplaceList(const PicList& list) {
    int show = -1;
    {
        Sync lock(&m_listMutex);
        // The shown id and its place are read before the list is replaced, because Follow needs
        // both to find that picture again.
        const QString shown = CurrentId();
        const int old = m_currentIndex;
        m_picList = list;
        show = Follow(shown, old);
    }
    AfterListChange(show);
}

void MainWindow::Clean() {
    // A retired thread stores nothing once told to quit.
    RetireFetching();
    CThumbCache::ForCurrentUser().Clean();
    // The cache the window filled last may be another login's: it goes too.
    if (!m_cacheRoot.isEmpty())
        CThumbCache(m_cacheRoot).Clean();
}

void MainWindow::InitPath() {
    const CThumbCache cache = CThumbCache::ForCurrentUser();
    m_cacheRoot = cache.Root();
    m_thumbDir = cache.Folder(CThumbCache::kPreview);
    m_originDir = cache.Folder(CThumbCache::kOriginal);
    cache.MakeFolders();
}

void MainWindow::CleanThumbThread() {
    // i moves on only past threads that are still running; removeAt shifts the next thread into i,
    // so i stays put after a removal. Null entries are dropped as well.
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
    SetCurrentIndex(i);
    // The thread is told the same place, so that its position and the window's agree.
    if (m_thumbThread)
        m_thumbThread->SetViewPoisition(i);
}

void MainWindow::SetShowMode(int mode) {
    m_showMode = mode;
    if (m_thumbThread)
        m_thumbThread->SetShowMode(mode);
}

void MainWindow::SetPlace(int i, int mode) {
    m_showMode = mode;
    SetCurrentIndex(i);
    if (m_thumbThread)
        m_thumbThread->SetPlace(i, mode);
}

// The value is taken while the lock is held, so a caller on another thread gets a list that no
// writer changed halfway.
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
