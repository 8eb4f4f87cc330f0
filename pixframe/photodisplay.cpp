// MainWindow: the display of the current picture. A picture whose cache
// file is there is shown at once; otherwise the loading animation shows and
// the window looks into the cache every 100 ms until the file is there or
// the fetch thread reports it. Page turning, the switch to the original,
// the rejected pictures' messages, and zoom, fit and rotation forwarded to
// the image view.
#include "photowindow.h"

#include "imageview.h"
#include "log.h"
#include "picturereader.h"
#include "sync.h"
#include "thumbcache.h"
#include "toolbarstate.h"

#include <QFileInfo>
#include <QPixmap>

const char* const MainWindow::kLoadingImage = ":img/loading.gif";
const char* const MainWindow::kRejectedImage = ":img/weigui@3x.png";

QString MainWindow::CacheFile(const QString& id, int mode) const {
    return CThumbCache(m_cacheRoot).FilePath(id, mode);
}

void MainWindow::ShowLoading() {
    m_imageView->SetMovie(QLatin1String(kLoadingImage), true);
    m_toolbarState->SetLoading();
    emit playMovie();
}

bool MainWindow::ShowCurrent() {
    if (m_currentIndex < 0 || m_currentIndex >= m_picList.size())
        return false;
    const PIC_ITEM item = m_picList.at(m_currentIndex);
    const QString path = CacheFile(item.id, m_showMode);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    ShowImage(path, item.name);
    if (item.msg.isEmpty())
        HideMessage();
    else
        NotifyMessage(item.msg, 2, item.id, item.msgCode);
    return true;
}

void MainWindow::ShowImage(const QString& path, const QString& name) {
    const QFileInfo file(path);
    bool larger = false;
    if (file.exists() && file.size() == 0) {
        // The mark of a rejected picture, also for an animation's name.
        larger = m_imageView->SetImage(QPixmap(QLatin1String(kRejectedImage)));
    } else if (name.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive)) {
        larger = m_imageView->SetMovie(path, false);
        emit playMovie();
    } else if (file.exists()) {
        larger = m_imageView->SetImage(QPixmap::fromImage(CPictureReader::Read(path)));
    } else {
        larger = m_imageView->SetImage(QPixmap());
    }
    SetTitle(name);
    m_imageView->AdjustWnd(larger);
    m_toolbarState->SetAdjustWnd(!larger);
}

void MainWindow::ShowImage() {
    StopTime();
    if (ShowCurrent()) {
        m_toolbarState->SetLoadSuccess(m_showMode);
        return;
    }
    if (m_currentIndex >= 0 && m_currentIndex < m_picList.size())
        SetTitle(m_picList.at(m_currentIndex).name);
    ShowLoading();
    StartTime();
}

void MainWindow::ShowImage(int i) {
    m_currentIndex = i;
    if (i < 0 || i >= m_picList.size())
        return;
    SetShowMode(m_picList.at(i).origin ? 1 : 0);
    SetViewPosition(i);
    ShowImage();
}

void MainWindow::RetryTick() {
    Sync lock(&m_listMutex);
    if (ShowCurrent()) {
        StopTime();
        m_toolbarState->SetLoadSuccess(m_showMode);
    }
}

bool MainWindow::IsCurrentList(int listId, const char* report) const {
    if (listId == m_listId)
        return true;
    LogManager::GetInstance()->Msg(1, "%s of a retired list (%d, now %d) ignored", report, listId, m_listId);
    return false;
}

void MainWindow::OnSetImage(QString imgPath, QString name, int mode, int listId) {
    if (!IsCurrentList(listId, "picture report"))
        return;
    Sync lock(&m_listMutex);
    m_showMode = mode;
    if (!imgPath.isEmpty())
        ShowImage(CacheFile(imgPath, mode), name);
    for (int i = 0; i < m_picList.size(); ++i) {
        const PIC_ITEM& item = m_picList.at(i);
        if (item.id != imgPath)
            continue;
        SetViewPosition(i);
        if (item.msg.isEmpty())
            HideMessage();
        else
            NotifyMessage(item.msg, 2, item.id, item.msgCode);
        break;
    }
    m_toolbarState->SetLoadSuccess(mode);
    m_toolbarState->SetListLoaded(m_currentIndex >= 0);
}

void MainWindow::OnSetIndex(int index, int listId) {
    if (!IsCurrentList(listId, "index report"))
        return;
    Sync lock(&m_listMutex);
    LogManager::GetInstance()->Msg(1, "MainWindow::OnSetIndex index is %d", index);
    if (index == m_currentIndex)
        return;
    if (index >= 0 && index < m_picList.size()) {
        m_toolbarState->SetListLoaded(true);
        SetViewPosition(index);
    } else {
        m_toolbarState->SetListLoaded(false);
    }
}

void MainWindow::OnForbiddenImage(QString id, int msgCode, QString msg, int listId) {
    if (!IsCurrentList(listId, "rejection report"))
        return;
    Sync lock(&m_listMutex);
    for (PIC_ITEM& item : m_picList) {
        if (item.id == id) {
            item.msg = msg;
            item.msgCode = msgCode;
            break;
        }
    }
}

void MainWindow::OnTurnPage(bool next) {
    Sync lock(&m_listMutex);
    if (m_picList.isEmpty())
        return;
    if (next) {
        if (m_currentIndex < m_picList.size() - 1)
            ShowImage(m_currentIndex + 1);
        else
            NotifyMessage(QStringLiteral("已是最后一张"), 1);
    } else {
        if (m_currentIndex > 0)
            ShowImage(m_currentIndex - 1);
        else
            NotifyMessage(QStringLiteral("已是第一张"), 1);
    }
}

void MainWindow::OnViewOrigin() {
    Sync lock(&m_listMutex);
    SetShowMode(1);
    ShowImage();
}

void MainWindow::OnScale(bool larger) {
    m_imageView->Scale(larger);
}

void MainWindow::OnAdjustWnd(bool adjust) {
    m_imageView->AdjustWnd(adjust);
}

void MainWindow::OnRotate(bool right) {
    m_imageView->Rotate(right);
}
