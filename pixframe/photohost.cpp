// MainWindow: the host link. The host's photo records (login, setting bits,
// user agent, the EXIT command, the folder and the picture list), their
// acknowledgements, the open-URL request and the host-alive check.
#include "photowindow.h"

#include "appid.h"
#include "common.h"
#include "datacenter.h"
#include "hostlink.h"
#include "log.h"
#include "photofolder.h"
#include "photorecord.h"
#include "singleinstance.h"
#include "sync.h"
#include "toolbarstate.h"

void MainWindow::InitCommunicate() {
    m_link = new CHostLink(this, QLatin1String(AppId::kPixframe), PhotoRecord::Size());
    connect(m_link, SIGNAL(recordReceived(QByteArray)), this, SLOT(onRecord(QByteArray)));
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

void MainWindow::onRecord(const QByteArray& bytes) {
    PhotoRecord rec;
    if (!m_closing && PhotoRecord::Decode(bytes, rec))
        HandleRecord(rec);
}

void MainWindow::HandleRecord(const PhotoRecord& rec) {
    DataCenter::getInstance()->SetHostLogin(rec.user, rec.cookie, rec.setting, rec.version,
                                            rec.extendedRecycle != 0);
    LogManager::GetInstance()->Msg(1, "------> coming a new connection : %s", rec.parent.toUtf8().constData());

    if (rec.parent.contains(QLatin1String("EXIT"))) {
        // Records already received after this one are not handled.
        m_closing = true;
        close();
        return;
    }
    PicList list;
    if (PhotoFolder::Apply(rec, list)) {
        if (rec.isNew == 1)
            NewList(rec);
        // Any other non-zero value replaced the folder without a new list:
        // the picture list follows, so that both stay one list.
        if (rec.isNew > 1)
            ReplaceList(list);
        else
            UpdateData(list);
    }
    SendRecord(OPERATE_PLAY_ACK, rec.parent, QString());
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
        m_currentIndex = -1;
    }
    StartThread(rec.current.id, name, rec.current.sha1, rec.current.pick, rec.current.size, rec.parent);
    if (windowState() != Qt::WindowMaximized && windowState() != Qt::WindowFullScreen)
        showNormal();
    else
        show();
    raise();
    activateWindow();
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
