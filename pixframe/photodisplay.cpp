// MainWindow: the display of the current picture. A picture whose cache
// file is there is decoded at once, off the GUI thread (CPictureLoader);
// otherwise the loading animation shows and the window looks into the
// cache every 100 ms until the file is there or the fetch thread reports
// it. Page turning, the switch to the original, the rejected pictures'
// messages, and zoom, fit and rotation forwarded to the image view.
#include "photowindow.h"

#include "imageview.h"
#include "log.h"
#include "pictureloader.h"
#include "screenimage.h"
#include "sync.h"
#include "thumbcache.h"
#include "toolbarstate.h"

#include <QFileInfo>
#include <QPixmap>
#include <QtMath>

const char* const MainWindow::kLoadingImage = ":img/loading.gif";
const char* const MainWindow::kRejectedImage = ":img/weigui@3x.png";

QString MainWindow::CacheFile(const QString& id, int mode) const {
    return CThumbCache(m_cacheRoot).FilePath(id, mode);
}

MainWindow::FileStamp MainWindow::FileStamp::Of(const QString& path) {
    FileStamp stamp;
    stamp.path = path;
    const QFileInfo file(path);
    if (!path.isEmpty() && file.exists()) {
        stamp.size = file.size();
        stamp.modified = file.lastModified();
    }
    return stamp;
}

QSize MainWindow::ViewPixels() const {
    const qreal ratio = m_imageView->devicePixelRatioF();
    return QSize(qCeil(m_imageView->width() * ratio), qCeil(m_imageView->height() * ratio));
}

void MainWindow::DropPicture() {
    // Whatever was on its way is no longer wanted.
    m_loader->Cancel();
    m_shown = m_decoding = FileStamp();
}

void MainWindow::ShowLoading() {
    DropPicture();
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
    SetTitle(name);
    const FileStamp file = FileStamp::Of(path);
    if (file == m_shown || file == m_decoding)
        return;   // on the view, or on its way
    if (file.exists() && file.size == 0) {
        // The mark of a rejected picture, also for an animation's name.
        DropPicture();
        Present(file, m_imageView->SetImage(QPixmap(QLatin1String(kRejectedImage))));
        return;
    }
    if (!file.exists()) {
        DropPicture();
        Present(file, m_imageView->SetImage(QPixmap()));
        return;
    }
    ShowLoading();
    m_decoding = file;
    m_loader->Load(path, name.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive), ViewPixels());
}

void MainWindow::OnPictureLoaded(int ticket, std::shared_ptr<LoadedPicture> picture) {
    // The pictures are taken over, not copied.
    if (ticket != m_loader->Ticket())
        return;
    if (picture->extra) {
        if (picture->path == m_shown.path)
            m_imageView->AddCopy(ScreenImage::Take(std::move(picture->image)));
        return;
    }
    if (picture->path != m_decoding.path)
        return;
    bool larger = false;
    if (picture->animation) {
        larger = m_imageView->SetAnimation(std::move(picture->frames), false);
        emit playMovie();
    } else {
        // A picture refused or not decoded shows as an empty one.
        const QPixmap pixmap = ScreenImage::Take(std::move(picture->image));
        larger = m_imageView->SetImage(pixmap, picture->size);
        // A whole picture larger than the view gets a copy of the view's
        // size (its pixels shared with the worker that scales it).
        const QSize view = ViewPixels();
        if (!view.isEmpty() && (pixmap.width() > view.width() || pixmap.height() > view.height()))
            m_loader->Fit(picture->path, pixmap.toImage(), view);
    }
    Present(m_decoding, larger);
}

void MainWindow::Present(const FileStamp& file, bool larger) {
    m_shown = file;
    m_decoding = FileStamp();
    m_imageView->AdjustWnd(larger);
    m_toolbarState->SetAdjustWnd(!larger);
    m_toolbarState->SetLoadSuccess(m_showMode);
}

void MainWindow::ShowImage() {
    StopTime();
    if (ShowCurrent())
        return;
    if (m_currentIndex >= 0 && m_currentIndex < m_picList.size())
        SetTitle(m_picList.at(m_currentIndex).name);
    ShowLoading();
    StartTime();
}

void MainWindow::ShowImage(int i) {
    SetCurrentIndex(i);
    if (i < 0 || i >= m_picList.size())
        return;
    SetPlace(i, m_picList.at(i).origin ? 1 : 0);
    ShowImage();
}

void MainWindow::RetryTick() {
    Sync lock(&m_listMutex);
    if (ShowCurrent())
        StopTime();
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
    // The report of the picture the list was opened with, queued before a
    // place was chosen (a turn): the place holds, and with it what the
    // buttons act on.
    const QString current = CurrentId();
    if (!current.isEmpty() && !imgPath.isEmpty() && imgPath != current) {
        LogManager::GetInstance()->Msg(1, "picture report of %s while place %d is shown: too late, ignored",
                                       imgPath.toUtf8().constData(), m_currentIndex);
        return;
    }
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
    // A picture on its way puts the toolbar right once it is there.
    if (!Decoding())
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
    if (m_currentIndex >= 0 && m_currentIndex < m_picList.size()) {
        // The picture on the view stays the one every action names: the
        // thread is told it again.
        LogManager::GetInstance()->Msg(3, "the fetch thread reported place %d while %d is shown; kept", index,
                                       m_currentIndex);
        SetViewPosition(m_currentIndex);
        return;
    }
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
    // Only a picture of the list is waited for in another rendition: one
    // shown outside it (the host's current picture that the list does not
    // hold) would keep the loading animation for ever.
    if (m_currentIndex < 0 || m_currentIndex >= m_picList.size())
        return;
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
