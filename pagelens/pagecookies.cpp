/*
 * Keeps a list of cookie-store entries in which Add replaces any entry of the same name, domain
 * and path, and Remove drops all of them. For matches the list against an address the way a
 * browser would and joins the matches into one text. Text cuts the bytes at the first NUL before
 * decoding.
 */
#include "pagecookies.h"

#include "serviceconfig.h"

#include <QMap>

namespace {

const QString kDownload = QStringLiteral("download");

// A cookie's identity as the store keys it: name and path exactly, domain without regard to case.
bool SameCookie(const QNetworkCookie& a, const QNetworkCookie& b) {
    return a.name() == b.name() && a.domain().compare(b.domain(), Qt::CaseInsensitive) == 0 && a.path() == b.path();
}

}   // namespace

QString PageCookies::Text(const QByteArray& bytes) {
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
}

void PageCookies::Add(const QNetworkCookie& cookie) {
    const QString name = Text(cookie.name());
    // Nameless cookies and the one named "download" are never kept, so For can never return them.
    if (name.isEmpty() || name == kDownload)
        return;
    Remove(cookie);
    m_cookies.append(cookie);
}

void PageCookies::Remove(const QNetworkCookie& cookie) {
    // Walks backwards so that removeAt does not shift entries still to be checked.
    for (int i = m_cookies.size() - 1; i >= 0; --i) {
        if (SameCookie(m_cookies.at(i), cookie))
            m_cookies.removeAt(i);
    }
}

bool PageCookies::Matches(const QNetworkCookie& cookie, const QUrl& url) {
    const QString host = url.host().toLower();
    QString domain = cookie.domain().toLower();
    // A leading dot makes a domain cookie: ".example.com" matches example.com and a.example.com,
    // but not badexample.com, since the suffix must follow a dot.
    if (domain.startsWith(QLatin1Char('.'))) {
        domain.remove(0, 1);
        if (host != domain && !host.endsWith(QLatin1Char('.') + domain))
            return false;
    } else if (host != domain) {
        return false;
    }
    if (cookie.isSecure() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return false;
    QString path = cookie.path();
    // Path rules: "/docs" or "/docs/" matches /docs and /docs/a but not /docsx; an empty address
    // path counts as "/".
    if (path.isEmpty() || path == QLatin1String("/"))
        return true;
    const QString target = url.path().isEmpty() ? QStringLiteral("/") : url.path();
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return target == path || target.startsWith(path + QLatin1Char('/'));
}

bool PageCookies::IsServiceDomain(const QString& domain, bool secure, const ServiceConfig& config) {
    QString host = domain.trimmed().toLower();
    const bool domainCookie = host.startsWith(QLatin1Char('.'));
    if (domainCookie)
        host.remove(0, 1);
    if (host.isEmpty())
        return false;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    // In StrictMode a host that is not well formed leaves the URL invalid, and the check below
    // then refuses it.
    url.setHost(host, QUrl::StrictMode);
    if (!url.isValid() || !config.IsServiceWebHost(url))
        return false;
    if (secure)
        return true;
    // A cookie without the secure flag counts only when some http service origin has this host,
    // or, for a domain cookie, a host below it.
    for (const QString& origin : config.ServiceWebOrigins()) {
        const QUrl o(origin);
        if (o.scheme() == QLatin1String("http") &&
            (o.host() == host || (domainCookie && o.host().endsWith(QLatin1Char('.') + host))))
            return true;
    }
    return false;
}

QString PageCookies::For(const QUrl& url, const ServiceConfig& config) const {
    if (!config.IsServiceWebOrigin(url) && !config.IsServiceUrl(url))
        return QString();
    // The map sorts by name and keeps the last matching cookie of a name, since later entries of
    // m_cookies overwrite earlier ones.
    QMap<QString, QString> pairs;
    for (const QNetworkCookie& cookie : m_cookies) {
        if (Matches(cookie, url))
            pairs.insert(Text(cookie.name()), Text(cookie.value()));
    }
    QString out;
    for (auto it = pairs.constBegin(); it != pairs.constEnd(); ++it)
        out += it.key() + QLatin1Char('=') + it.value() + QLatin1Char(';');
    return out;
}
