/*
 * Decodes each record the host link delivers, as a player or a photo record by the options, and
 * runs it through the same steps: store the login, stop on an exit command, take the entries into
 * the data center's folder, tell the window, and acknowledge. The folder work is static so it can
 * run without a link; entries are built into a separate page and handed to
 * DataCenter::TakeHostPage, whose count says how many were taken or -1 for another folder.
 */
#include "playerrecordreader.h"

#include "common.h"
#include "datacenter.h"
#include "dirnode.h"
#include "filenode.h"
#include "hostlink.h"
#include "log.h"
#include "photorecord.h"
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

CPlayerRecordReader::Options CPlayerRecordReader::Options::Photo() {
    Options options;
    options.photoRecords = true;
    return options;
}

CPlayerRecordReader::CPlayerRecordReader(CHostLink* link, const Options& options, QObject* parent)
    : QObject(parent), m_link(link), m_options(options) {
    connect(link, &CHostLink::recordReceived, this, &CPlayerRecordReader::onRecord);
}

void CPlayerRecordReader::onRecord(const QByteArray& bytes) {
    // A record that fails to decode is dropped without an acknowledgement.
    if (m_options.photoRecords) {
        PhotoRecord rec;
        if (PhotoRecord::Decode(bytes, rec))
            Handle(rec);
        return;
    }
    PlayerRecord rec;
    if (PlayerRecord::Decode(bytes, rec))
        Handle(rec);
}

void CPlayerRecordReader::Handle(const PlayerRecord& rec) {
    // The login is stored before the exit test, so even an exit record updates it.
    StoreLogin(rec.user, rec.cookie, rec.setting, rec.version, false, rec.id);
    if (Exits(rec.id))
        return;
    // Checked after the exit test: an id holding both words counts as an exit.
    if (m_options.uploadCommand && rec.id.contains(QLatin1String("UPLOADSUCCESS"))) {
        emit uploadSucceeded(rec.id);
        return;
    }
    if (ApplyFolder(rec, m_options)) {
        // Other non-zero isNew values still replace the folder but do not announce a list start.
        if (rec.isNew == 1)
            emit listStarted(rec.id, rec.parent);
        emit folderChanged();
    }
    // Sent also when the page belonged to another folder and nothing was applied.
    Acknowledge(rec.parent);
}

void CPlayerRecordReader::Handle(const PhotoRecord& rec) {
    // Set only in photo mode, so this never stops a player reader.
    if (m_exited)
        return;
    StoreLogin(rec.user, rec.cookie, rec.setting, rec.version, rec.extendedRecycle != 0, rec.parent);
    if (Exits(rec.parent))
        return;
    int taken = 0;
    if (ApplyFolder(rec, &taken)) {
        // A count below the record's size means the folder limit cut the page; only then is the
        // record copied and trimmed.
        if (taken < rec.files.size()) {
            // The picture list holds what the folder took, no more.
            PhotoRecord kept = rec;
            kept.files.resize(taken);
            emit photosRead(kept);
        } else {
            emit photosRead(rec);
        }
    }
    Acknowledge(rec.parent);
}

void CPlayerRecordReader::StoreLogin(const QString& user, const QString& cookie, int setting,
                                     const QString& version, bool extendedRecycle, const QString& command) {
    DataCenter::getInstance()->SetHostLogin(user, cookie, setting, version, extendedRecycle);
    LogManager::GetInstance()->Msg(1, "------> coming a new connection : %s", command.toUtf8().constData());
}

bool CPlayerRecordReader::Exits(const QString& command) {
    if (!command.contains(QLatin1String("EXIT")))
        return false;
    // The photo viewer handles nothing after it, even records already read.
    m_exited = m_options.photoRecords;
    emit exitRequested();
    return true;
}

void CPlayerRecordReader::Acknowledge(const QString& parent) {
    MainRecord ack;
    ack.operate = OPERATE_PLAY_ACK;
    ack.parent = parent;
    m_link->Send(ack);
}

int CPlayerRecordReader::TakeFolder(const QString& parent, int isNew,
                                    const std::function<void(CDirNode&)>& fill) {
    // The entries are made once, into a page of their own, and moved into
    // the data center's play list: nothing of the folder is copied.
    CDirNode page;
    // The page is filled in full before the data center sees it; fill runs synchronously, so the
    // lambdas below may capture by reference.
    fill(page);
    return DataCenter::getInstance()->TakeHostPage(parent, isNew != 0, page);
}

bool CPlayerRecordReader::ApplyFolder(const PlayerRecord& rec, const Options& options, int* taken) {
    const int n = TakeFolder(rec.parent, rec.isNew, [&rec, &options](CDirNode& page) {
        for (const PlayerFileEntry& entry : rec.files) {
            CFileNode file;
            file.SetId(entry.id);
            file.SetName(entry.name);
            file.SetPickCode(entry.pick);
            file.SetHash(entry.sha1);
            // Without the option each entry keeps the parent id a new node starts with.
            if (options.readParentIds)
                file.SetParent(entry.pid);
            page.AppendChild(&file);
        }
    });
    // The raw count is written even when it is -1 for another folder.
    if (taken)
        *taken = n;
    // Zero taken still counts as applied, as for a new list with no entries.
    return n >= 0;
}

bool CPlayerRecordReader::ApplyFolder(const PhotoRecord& rec, int* taken) {
    const int n = TakeFolder(rec.parent, rec.isNew, [&rec](CDirNode& page) {
        for (const PhotoFileEntry& entry : rec.files) {
            CFileNode file;
            file.SetId(entry.id);
            file.SetName(entry.DecodedName());
            file.SetPickCode(entry.pick);
            file.SetHash(entry.sha1);
            file.SetSize(entry.size);
            page.AppendChild(&file);
        }
    });
    if (taken)
        *taken = n;
    return n >= 0;
}
