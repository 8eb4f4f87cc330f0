// MainWindow: the host link. The host's photo records (read by the shared
// record reader: login, setting bits, user agent, the EXIT command, the
// folder, acknowledgements) into the picture list, the open-URL request and
// the host-alive check.
#include "photowindow.h"

#include "appid.h"
#include "common.h"
#include "hostlink.h"
#include "log.h"
#include "photofolder.h"
#include "photorecord.h"
#include "playerrecordreader.h"
#include "singleinstance.h"
#include "sync.h"
#include "toolbarstate.h"

#include <QApplication>
#include <QSet>

void MainWindow::InitCommunicate() {
    m_link = new CHostLink(this, QLatin1String(AppId::kPixframe), PhotoRecord::Size());
    auto* reader = new CPlayerRecordReader(m_link, CPlayerRecordReader::Options::Photo(), this);
    connect(reader, &CPlayerRecordReader::exitRequested, this, &MainWindow::close);
    connect(reader, &CPlayerRecordReader::photosRead, this, &MainWindow::HandleRecord);
    m_link->Start();
}

bool MainWindow::IsMainAppExist() const {
    return IsHostRunning();
}

bool MainWindow::HostConnected() const {
    return m_link->IsConnected();
}

void MainWindow::onHostGone() {
    close();
}

void MainWindow::HandleRecord(const PhotoRecord& rec) {
    // One place per picture in the folder and in the list alike.
    PhotoFolder::DropRepeatedIds();
    QSet<QString> known;
    if (rec.isNew == 0) {
        Sync lock(&m_listMutex);
        for (const PIC_ITEM& item : qAsConst(m_picList))
            known.insert(item.id);
    }
    const PicList list = PhotoFolder::Entries(rec, known);
    if (rec.isNew == 1)
        NewList(rec);
    // Any other non-zero value replaced the folder without a new list: the
    // picture list follows, so that both stay one list.
    if (rec.isNew > 1)
        ReplaceList(list);
    else
        UpdateData(list);
}

void MainWindow::NewList(const PhotoRecord& rec) {
    Clean();
    InitPath();
    ShowLoading();
    m_toolbarState->SetListLoaded(false);
    const QString name = rec.current.DecodedName();
    SetTitle(name);
    {
        Sync lock(&m_listMutex);
        m_picList.clear();
        SetCurrentIndex(-1);
    }
    StartThread(rec.current.id, name, rec.current.sha1, rec.current.pick, rec.current.size, rec.parent);
    if (windowState() != Qt::WindowMaximized && windowState() != Qt::WindowFullScreen)
        showNormal();
    else
        show();
    raise();
    // A box open over the window (the removal's confirmation) stays above
    // it and keeps the input.
    if (QWidget* box = QApplication::activeModalWidget()) {
        box->raise();
        box->activateWindow();
    } else {
        activateWindow();
    }
}

void MainWindow::SendRecord(int operate, const QString& parent, const QString& ids) {
    MainRecord record;
    record.operate = operate;
    record.parent = parent;
    record.ids = ids;
    m_link->Send(record);
}

void MainWindow::OpenUrl(const QString& url) {
    if (url.toUtf8().size() > kMaxUrlBytes) {
        LogManager::GetInstance()->Msg(3, "open-URL request refused: the address is longer than %d bytes",
                                       kMaxUrlBytes);
        return;
    }
    SendRecord(OPERATE_OPEN_URL, QStringLiteral("pixframe"), url);
}
