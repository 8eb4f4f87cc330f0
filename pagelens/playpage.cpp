/*
 * Recognises play pages by the parsed address: a pickcode query item plus one of three host rules.
 * The pick code is read only when it is plain.
 */
#include "playpage.h"

#include "pickcode.h"
#include "serviceconfig.h"

#include <QUrlQuery>

namespace {

const QString kPickKey = QStringLiteral("pickcode");

bool HasPickItem(const QUrl& url) {
    return QUrlQuery(url).hasQueryItem(kPickKey);
}

}   // namespace

namespace PlayPage {

bool IsWebHostPlayPage(const QUrl& url, const ServiceConfig& config) {
    const QString path = url.path();
    // Only the root path counts: "/?ct=play" and "?ct=play" match, "/x?ct=play" does not.
    return config.IsServiceWebHost(url) && (path.isEmpty() || path == QLatin1String("/")) &&
           QUrlQuery(url).queryItemValue(QStringLiteral("ct"), QUrl::FullyDecoded) == QLatin1String("play");
}

bool Is(const QUrl& url, const ServiceConfig& config) {
    if (!HasPickItem(url))
        return false;
    return config.IsSecondWebDomain(url) || config.IsVideoHost(url) || IsWebHostPlayPage(url, config);
}

QString PickCode(const QUrl& url) {
    const QStringList picks = QUrlQuery(url).allQueryItemValues(kPickKey, QUrl::FullyDecoded);
    // With several pickcode items only the first counts; a first item that is not plain gives an
    // empty code even when a later one is plain.
    if (picks.isEmpty() || !IsPlainPickCode(picks.first()))
        return QString();
    return picks.first();
}

}   // namespace PlayPage
