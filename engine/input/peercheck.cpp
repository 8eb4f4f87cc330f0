/*
 * Writes the session's trusted authorities (PEM) to a private temporary file at construction and
 * removes it at destruction, keeping its name in m_file, which stays empty when writing failed.
 * AddTo points FFmpeg's TLS options at that file, and LeftHttps reads an opened transfer's
 * "location" to tell whether its redirects left https.
 */
#include "peercheck.h"

#include "log.h"
#include "logaddress.h"
#include "tempfolder.h"

#include <QFile>
#include <QTemporaryFile>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/avstring.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

namespace {
bool IsHttps(const char* address) {
    return address && av_strncasecmp(address, "https:", 6) == 0;
}
}   // namespace

PeerCheck::PeerCheck(const QByteArray& authorities) {
    QTemporaryFile file(TempFolder::Path() + QLatin1String("/kestu-authorities-XXXXXX.pem"));
    // The file must outlive this QTemporaryFile; the destructor removes it.
    file.setAutoRemove(false);
    // A short write or a failed flush counts as failure, leaving m_file empty.
    if (file.open() && file.write(authorities) == authorities.size() && file.flush()) {
        m_file = QFile::encodeName(file.fileName());
        return;
    }
    LogManager::GetInstance()->Msg(4, "[input]the trusted authorities cannot be written for the session (%s): "
                                      "https hosts are checked against the system's authorities only",
                                   file.errorString().toUtf8().constData());
    // The name is empty when open failed, so only a file actually created is removed.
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

bool PeerCheck::LeftHttps(const char* asked, AVIOContext* pb) {
    if (!IsHttps(asked) || !pb)
        return false;
    // Where the transfer came from, after its redirects.
    uint8_t* location = nullptr;
    if (av_opt_get(pb, "location", AV_OPT_SEARCH_CHILDREN, &location) < 0 || !location)
        return false;
    const char* from = reinterpret_cast<const char*>(location);
    const bool left = !IsHttps(from);
    if (left)
        LogManager::GetInstance()->Msg(3, "[input]%s led to %s, which is not https: refused",
                                       AddressForLog(QString::fromUtf8(asked)).toUtf8().constData(),
                                       AddressForLog(QString::fromUtf8(from)).toUtf8().constData());
    av_free(location);
    return left;
}
