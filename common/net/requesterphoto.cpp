// The photo viewer's client: the download address of a file and a batch of
// 100-pixel thumbnails into the thumbnail folder.
#include "requester.h"

#include "datacenter.h"
#include "jsonnumber.h"
#include "log.h"
#include "serviceconfig.h"
#include "thumbcache.h"
#include "thumbsigner.h"

#include <QJsonObject>

// Thumbnails go under this object's execute path when it is set, and under DataCenter's path
// otherwise.
QString Requester::ThumbRoot() const {
    return m_excutePath.isEmpty() ? DataCenter::getInstance()->GetExecutePath() : m_excutePath;
}

bool Requester::IsExsit(QString hash) {
    qint64 size = 0;
    const CThumbCache cache(ThumbRoot());
    return cache.IsValid() && cache.IsExsit(hash, CThumbCache::kPreview, size);
}

// params is sent unchanged as the form body. On success the address and this request's cookies are
// returned with 1; any failure returns -1 and leaves url and cookies untouched.
int Requester::GetDownloadAddr(int, QString params, QString& url, QList<QNetworkCookie>& cookies) {
    QMap<QString, QString> header = RequestHeaders(false);
    header.insert(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
    CRequestHttps request(SendOptions());
    QByteArray body;
    if (request.SendRequest(ServiceConfig::Current().apiBase + QLatin1String("/pc/ufile/downurl"),
                            CRequestHttps::METHOD_POST, header, params.toUtf8(), body, false) != 0)
        return -1;
    QString address;
    if (ParseURL(body, address) <= 0)
        return -1;
    url = address;
    cookies = request.getCookies();
    return 1;
}

int Requester::ParseURL(QByteArray body, QString& url) {
    QJsonObject obj;
    // A reply whose errno does not read as 0 is refused before "data" is looked at.
    if (!ParseObject(body, obj) || JsonNumber::Int(obj.value(QLatin1String("errno"))) != 0)
        return -1;
    // An address that is not a text is no address.
    const QJsonValue data = obj.value(QLatin1String("data"));
    if (!data.isString()) {
        LogManager::GetInstance()->Msg(3, "download address: the reply carries no address");
        return -1;
    }
    url = data.toString();
    return 1;
}

void Requester::GetThumb(QList<QString> hashes, QList<QString> tails) {
    // Each hash needs a tail at the same index; extra tails are ignored, and too few refuse the
    // whole batch.
    if (tails.size() < hashes.size()) {
        LogManager::GetInstance()->Msg(3, "thumbnails refused: %d tails for %d files", tails.size(), hashes.size());
        return;
    }
    const QString host = ServiceConfig::Current().thumbBase;
    for (int i = 0; i < hashes.size(); ++i) {
        const QString& hash = hashes.at(i);
        const QString path = CThumbSigner::HashPath(host, hash);
        // Hashes without a signed path or with a cached preview are skipped, so repeated calls
        // fetch only the missing ones.
        if (path.isEmpty() || IsExsit(hash))
            continue;
        QByteArray body;
        // The address is the signed path, then the size 100, then the tail; a failed fetch is
        // skipped without a log.
        if (Follow(CRequestHttps::METHOD_GET, path + QLatin1String("100") + tails.at(i), QByteArray(), body, false,
                   false, SendOptions().ForPicture()) == 0)
            SaveThumb(body, hash);
    }
}

int Requester::SaveThumb(QByteArray data, QString name) {
    const CThumbCache cache(ThumbRoot());
    if (!cache.IsValid() || !cache.SaveThumb(data, name, CThumbCache::kPreview))
        LogManager::GetInstance()->Msg(3, "thumbnail %s not stored", name.toUtf8().constData());
    // Always returns 0; a failed store is only logged.
    return 0;
}
