/*
 * Builds signed picture addresses on the thumbnail host. HashPath checks the hash and lays out its
 * folders, Rendition may turn a preview request for a small file into the original, and Signature
 * hashes the salt, the hash and the expiry. Sign chains the three and appends the query, so the
 * host and salt set at construction are the only state.
 */
#include "thumbsigner.h"

#include "log.h"
#include "serviceconfig.h"

#include <QCryptographicHash>
#include <QDateTime>

namespace {
constexpr int kHashChars = 40;
}   // namespace

CThumbSigner::CThumbSigner() {
    const ServiceConfig cfg = ServiceConfig::Current();
    m_host = cfg.thumbBase;
    m_salt = cfg.thumbSalt;
}

CThumbSigner::CThumbSigner(const QString& host, const QString& salt) : m_host(host), m_salt(salt) {}

bool CThumbSigner::IsHash(const QString& hash) {
    if (hash.size() != kHashChars)
        return false;
    for (const QChar c : hash) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

int CThumbSigner::Rendition(const QString& hash, qint64 size, int mode) {
    // Example: mode 0 with a 900000-byte file and a valid hash gives 1, while the same request for
    // 2000000 bytes stays 0.
    return mode == kPreview && size <= kOriginalMax && IsHash(hash) ? kOriginal : mode;
}

QString CThumbSigner::HashPath(const QString& host, const QString& hash) {
    if (!IsHash(hash))
        return QString();
    // A hash starting "3fa9c" yields "<host>/thumb/3/fa/9c/<hash>_".
    return QStringLiteral("%1/%2/%3/%4/%5_")
        .arg(host + QLatin1String("/thumb"), hash.left(1), hash.mid(1, 2), hash.mid(3, 2), hash);
}

QString CThumbSigner::Signature(const QString& salt, const QString& hash, quint32 expiry) {
    const QByteArray text = QStringLiteral("%1%2%3").arg(salt, hash).arg(expiry).toLatin1();
    // The 16-byte MD5 digest becomes 22 characters in unpadded Base64.
    const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Md5);
    return QString::fromLatin1(
        digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString CThumbSigner::Sign(const QString& hash, qint64 size, int& mode, qint64 nowSecs) const {
    const QString path = HashPath(m_host, hash);
    if (path.isEmpty()) {
        // An empty hash fails without a log line; only a non-empty malformed one is logged.
        if (!hash.isEmpty())
            LogManager::GetInstance()->Msg(3, "picture address refused: the hash is not a SHA-1 text");
        return QString();
    }
    mode = Rendition(hash, size, mode);
    // Example: nowSecs 1000 gives t=4600.
    const quint32 expiry = static_cast<quint32>(nowSecs) + static_cast<quint32>(kLifeSecs);
    // Any mode other than kPreview is written with the original's suffix "0".
    return path + (mode == kPreview ? QLatin1String("800") : QLatin1String("0")) +
           QStringLiteral("?s=%1&t=%2").arg(Signature(m_salt, hash, expiry)).arg(expiry);
}

QString CThumbSigner::Sign(const QString& hash, qint64 size, int& mode) const {
    return Sign(hash, size, mode, QDateTime::currentSecsSinceEpoch());
}
