// Player: local files through the file dialog, and the subtitle list of the
// file being played.
#include "player.h"

#include "bottombar.h"
#include "datacenter.h"
#include "engineglobals.h"
#include "log.h"
#include "lyrics.h"
#include "media.h"
#include "requester.h"
#include "topbar.h"
#include "xvideowidget.h"

#include <QFileDialog>
#include <QFileInfo>

// A modal dialog picks one existing file, starting in the working directory; a cancel or an empty
// selection opens nothing.
void Player::OpenFile() {
    QFileDialog dialog(this);
    dialog.setStyleSheet(QStringLiteral("background-color:#ffffff;"));
    dialog.setDirectory(QStringLiteral("."));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setViewMode(QFileDialog::Detail);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    OpenLocalFile(dialog.selectedFiles().first());
}

// The extension match is case-sensitive, so "film.mp4" passes and "film.MP4" is rejected.
bool Player::IsSupportedLocalFile(const QString& path) {
    static const char* const kExtensions[] = {".mkv", ".mp4", ".wmv", ".avi",  ".divx", ".xvid", ".rmvb",
                                              ".rm",  ".flv", ".mov", ".3gp",  ".m4v",  ".ts",   ".m2ts",
                                              ".swf", ".asf", ".vob", ".webm", ".mpg"};
    for (const char* ext : kExtensions)
        if (path.endsWith(QLatin1String(ext), Qt::CaseSensitive))
            return true;
    return false;
}

void Player::OpenLocalFile(const QString& path) {
    // The cloud video left keeps its place.
    SaveLeftVideo();
    // All cloud state is cleared before the format check, so an unsupported file still leaves no
    // cloud file current.
    m_mapVideoType.clear();
    m_mapVideoUrl.clear();
    DataCenter::getInstance()->SetCurrentId(QString());
    // A cloud file that is still being opened must not replace this one.
    StopCloudOpen();
    m_playingID.clear();
    m_openedId.clear();
    if (!IsSupportedLocalFile(path)) {
        ShowPlayTip(QStringLiteral("不支持该文件格式"), false);
        return;
    }
    Media* media = Media::GetInstance();
    media->Close();   // also aborts an open that the open thread still runs
    media->Open(path);
    Lyrics::getInstance()->Reset();

    m_fileName = QFileInfo(path).fileName();
    DataCenter::getInstance()->SetCurrentName(m_fileName);
    m_topBar->SetTitle(m_fileName);
    setWindowTitle(m_fileName);

    // The picture size is read from g_W and g_H as they stand once Open has returned, then used
    // for layout, the video widget and the quality label.
    m_W = g_W;
    m_H = g_H;
    ArrangeControls();
    m_videoWnd->Init(g_W, g_H);
    m_bottomBar->SetDisplayType(GetVideoType(m_W, m_H), QMap<int, QString>());
    m_bottomBar->ArrangeControls();
    m_bottomBar->RefreshStatus(false);
}

// With no cloud file playing (OpenLocalFile clears m_playingID), this returns true and does
// nothing else. A given sid is attached first, then the list is fetched. Only a negative fetch
// result returns false.
bool Player::LoadSubtitle(QString sid) {
    if (m_playingID.isEmpty())
        return true;
    // The id is copied so that the check after the requests can tell whether m_playingID changed
    // meanwhile.
    const QString id = m_playingID;
    DataCenter* dc = DataCenter::getInstance();
    dc->ResetSubtitle();
    QString pick;
    dc->GetPickCode(id, pick);
    bool result = true;
    if (!pick.isEmpty()) {
        Requester* req = Requester::getInstance();
        if (!sid.isEmpty()) {
            QString message;
            req->AttachSubtitle(pick, sid, message);
        }
        QList<Subtitle> list;
        if (req->GetSubtitle(pick, list) < 0) {
            result = false;
        } else if (id == m_playingID && dc->SetSubtitle(id, list)) {
            dc->LoadDefaultSubtitle();
        } else {
            // Another file started while the list was on its way.
            LogManager::GetInstance()->Msg(1, "subtitle list of a file no longer playing dropped");
        }
    }
    // The bottom bar is rearranged on every path that gets past the first check, including a
    // failed fetch.
    m_bottomBar->ArrangeControls();
    return result;
}
