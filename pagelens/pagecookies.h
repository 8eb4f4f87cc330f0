// The cookies the web profile holds, as the cookie store reports them
// (added, removed), so that a download handed to the host can carry the
// cookies of its own address, and only those of a service host.
#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QString>
#include <QUrl>

struct ServiceConfig;

class PageCookies {
public:
    void Add(const QNetworkCookie& cookie);
    void Remove(const QNetworkCookie& cookie);
    void Clear() { m_cookies.clear(); }

    // "name=value;" for each cookie a request to `url` carries (domain,
    // path and secure flag), in ascending order of the name (a later cookie
    // of a name replaces an earlier one); empty unless `url` is on a
    // service web origin or a service host. The "download" cookie is never
    // among them.
    QString For(const QUrl& url, const ServiceConfig& config) const;

    // Name and value as UTF-8 up to their first NUL.
    static QString Text(const QByteArray& bytes);
    // Whether a cookie of `domain` comes from a service web origin, as far
    // as a cookie tells (it has no scheme nor port): its domain is a
    // service web host, and it is secure, or plain http is a service origin
    // on that host (a cookie that is not secure can come from any http page
    // of its host).
    static bool IsServiceDomain(const QString& domain, bool secure, const ServiceConfig& config);

private:
    static bool Matches(const QNetworkCookie& cookie, const QUrl& url);

    QList<QNetworkCookie> m_cookies;   // in the order they were set
};
