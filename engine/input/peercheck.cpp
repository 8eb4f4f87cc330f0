#include "peercheck.h"

#include "log.h"
#include "tempfolder.h"

#include <QFile>
#include <QTemporaryFile>

extern "C" {
#include <libavutil/dict.h>
}

PeerCheck::PeerCheck(const QByteArray& authorities) {
    QTemporaryFile file(TempFolder::Path() + QLatin1String("/kestu-authorities-XXXXXX.pem"));
    file.setAutoRemove(false);
    if (file.open() && file.write(authorities) == authorities.size() && file.flush()) {
        m_file = QFile::encodeName(file.fileName());
        return;
    }
    LogManager::GetInstance()->Msg(4, "[input]the trusted authorities cannot be written for the session (%s): "
                                      "https hosts are checked against the system's authorities only",
                                   file.errorString().toUtf8().constData());
    if (!file.fileName().isEmpty())
        file.remove();
}

PeerCheck::~PeerCheck() {
    if (!m_file.isEmpty())
        QFile::remove(QFile::decodeName(m_file));
}

void PeerCheck::AddTo(AVDictionary** options) const {
    av_dict_set(options, "tls_verify", "1", 0);
    // Without a file of ours, the system's authorities (FFmpeg's own).
    av_dict_set(options, "ca_file", m_file.isEmpty() ? nullptr : m_file.constData(), 0);
}
