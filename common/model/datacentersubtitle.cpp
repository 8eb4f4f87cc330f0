// The data center's subtitle list, the user's choice among it and the
// hand-over of the chosen subtitle file to the subtitle store. GUI thread
// only. The service calls block in a nested event loop, during which the
// current file can change and other loads can start; every result is
// checked against the state after the call before it is used.
#include "datacenter.h"

#include "log.h"
#include "subtitleservice.h"
#include "subtitlestore.h"

#include <climits>

bool DataCenter::SetSubtitle(const QString& id, const QList<Subtitle>& subtitles) {
    Q_ASSERT(OnGuiThread());
    if (id != GetCurrentId()) {
        LogManager::GetInstance()->Msg(2, "subtitles of %s dropped: no longer current", qPrintable(id));
        return false;
    }
    m_listSubtitles = subtitles;
    return true;
}

void DataCenter::GetSubtitle(QList<Subtitle>& subtitles) const {
    Q_ASSERT(OnGuiThread());
    subtitles = m_listSubtitles;
}

void DataCenter::ResetSubtitle() {
    Q_ASSERT(OnGuiThread());
    m_listSubtitles.clear();
    ++m_subtitleLoads;   // a download still under way belongs to the old list
}

void DataCenter::SetSubtitleStore(ISubtitleStore* store) {
    Q_ASSERT(OnGuiThread());
    m_subtitleStore = store;
}

void DataCenter::SetSubtitleService(ISubtitleService* service) {
    Q_ASSERT(OnGuiThread());
    m_subtitleService = service;
}

void DataCenter::SelectSubtitle(int serial) {
    Q_ASSERT(OnGuiThread());
    if (serial < 0 || serial >= m_listSubtitles.size())
        return;
    for (int i = 0; i < m_listSubtitles.size(); ++i)
        m_listSubtitles[i].autoLoad = i == serial ? !m_listSubtitles[i].autoLoad : false;
    const Subtitle& chosen = m_listSubtitles.at(serial);
    const QString sid = chosen.autoLoad ? chosen.id : QString();

    const QString id = GetCurrentId();
    if (!id.isEmpty()) {
        QString pickCode, message;
        GetPickCode(id, pickCode);
        if (m_subtitleService)
            m_subtitleService->AttachSubtitle(pickCode, sid, message);
        else
            LogManager::GetInstance()->Msg(3, "no subtitle service registered: choice not sent");
        if (GetCurrentId() != id) {
            // The new file's own subtitle loading takes over.
            LogManager::GetInstance()->Msg(2, "subtitle choice for %s not loaded: no longer current", qPrintable(id));
            return;
        }
    }
    LoadDefaultSubtitle();
}

void DataCenter::LoadDefaultSubtitle() {
    Q_ASSERT(OnGuiThread());
    const quint64 load = ++m_subtitleLoads;
    const QString id = GetCurrentId();
    QString url, fileId;
    int sync = 0;
    for (const Subtitle& subtitle : qAsConst(m_listSubtitles)) {
        if (subtitle.autoLoad) {
            url = subtitle.url;
            fileId = subtitle.fileid;
            sync = subtitle.sync;
            break;
        }
    }
    if (!m_subtitleStore) {
        LogManager::GetInstance()->Msg(3, "no subtitle store registered");
        return;
    }
    if (url.isEmpty()) {
        m_subtitleStore->Reset();
        return;
    }
    if (!m_subtitleService) {
        LogManager::GetInstance()->Msg(3, "no subtitle service registered");
        m_subtitleStore->Reset();
        return;
    }

    const QString path = m_subtitleService->SaveSubtitle(url);
    if (load != m_subtitleLoads || GetCurrentId() != id) {
        LogManager::GetInstance()->Msg(2, "subtitle download for %s dropped: superseded", qPrintable(id));
        return;
    }
    if (path.isEmpty()) {
        m_subtitleStore->Reset();
        return;
    }
    m_subtitleStore->Load(path);
    // The service keeps the offset the other way round.
    m_subtitleStore->SetTimeOffset(sync == INT_MIN ? INT_MAX : -sync);
    m_subtitleStore->SetSubtitleFileId(fileId);
}
