#include "playerrecordreader.h"

#include "common.h"
#include "datacenter.h"
#include "dirnode.h"
#include "filenode.h"
#include "hostlink.h"
#include "log.h"
#include "playerrecord.h"

CPlayerRecordReader::Options CPlayerRecordReader::Options::Video() {
    Options options;
    options.uploadCommand = true;
    return options;
}

CPlayerRecordReader::Options CPlayerRecordReader::Options::Music() {
    Options options;
    options.readParentIds = true;
    return options;
}

CPlayerRecordReader::CPlayerRecordReader(CHostLink* link, const Options& options, QObject* parent)
    : QObject(parent), m_link(link), m_options(options) {
    connect(link, &CHostLink::recordReceived, this, &CPlayerRecordReader::onRecord);
}

void CPlayerRecordReader::onRecord(const QByteArray& bytes) {
    PlayerRecord rec;
    if (PlayerRecord::Decode(bytes, rec))
        Handle(rec);
}

void CPlayerRecordReader::Handle(const PlayerRecord& rec) {
    DataCenter* dc = DataCenter::getInstance();
    CLoginInfor login;
    login.m_cookie.insert(QStringLiteral("cookie"), rec.cookie);
    login.m_userId = rec.user;
    dc->SetLoginInfor(login);
    dc->SetSetting(rec.setting);
    dc->SetMainAppVersion(rec.version);
    LogManager::GetInstance()->Msg(1, "------> coming a new connection : %s", rec.id.toUtf8().constData());

    if (rec.id.contains(QLatin1String("EXIT"))) {
        emit exitRequested();
        return;
    }
    if (m_options.uploadCommand && rec.id.contains(QLatin1String("UPLOADSUCCESS"))) {
        emit uploadSucceeded(rec.id);
        return;
    }
    if (ApplyFolder(rec, m_options)) {
        if (rec.isNew == 1)
            emit listStarted(rec.id, rec.parent);
        emit folderChanged();
    }
    MainRecord ack;
    ack.operate = OPERATE_PLAY_ACK;
    ack.parent = rec.parent;
    m_link->Send(ack);
}

bool CPlayerRecordReader::ApplyFolder(const PlayerRecord& rec, const Options& options) {
    DataCenter* dc = DataCenter::getInstance();
    CDirNode dir;
    if (rec.isNew != 0) {
        dir.SetId(rec.parent);
    } else {
        dc->GetDir(dir);
        if (dir.GetId() != rec.parent)
            return false;   // the next page of a folder no longer shown
    }
    for (const PlayerFileEntry& entry : rec.files) {
        CFileNode file;
        file.SetId(entry.id);
        file.SetName(entry.name);
        file.SetPickCode(entry.pick);
        file.SetHash(entry.sha1);
        file.SetType(1);
        if (options.readParentIds)
            file.SetParent(entry.pid);
        dir.AppendChild(&file);
    }
    dir.SetTotal(dir.GetTotal() + rec.files.size());
    dc->SetDir(dir);
    return true;
}
