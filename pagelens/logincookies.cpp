/*
 * Turns the host's login cookie text into cookies of the configured web domain and puts them into
 * the web engine's cookie store. SetLoginCookies reads the domain from the service configuration,
 * and ParseLoginCookies does the splitting and checking.
 */
#include "logincookies.h"

#include "log.h"
#include "serviceconfig.h"

#include <QWebEngineCookieStore>

namespace {

// True when `text` holds a C0 control character or DEL, or, with `blankToo`, any character QChar
// counts as space. Names are checked with blanks and values without, so "a=b c" keeps the value "b
// c".
bool HasControl(const QString& text, bool blankToo) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || (blankToo && c.isSpace()))
            return true;
    }
    return false;
}

}   // namespace

QList<QNetworkCookie> ParseLoginCookies(const QString& text, const QString& domain) {
    QList<QNetworkCookie> out;
    if (domain.trimmed().isEmpty())
        return out;
    const QStringList parts = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QString pair = part.trimmed();
        const int eq = pair.indexOf(QLatin1Char('='));
        // eq <= 0 skips a pair with no "=" and also one that starts with it, such as "=x", whose
        // name would be empty.
        if (eq <= 0)
            continue;
        const QString name = pair.left(eq).trimmed();
        const QString value = pair.mid(eq + 1).trimmed();
        if (name.isEmpty() || HasControl(name, true) || HasControl(value, false))
            continue;
        QNetworkCookie cookie(name.toUtf8(), value.toUtf8());
        cookie.setDomain(domain.trimmed());
        cookie.setPath(QStringLiteral("/"));
        out << cookie;
    }
    return out;
}

int SetLoginCookies(QWebEngineCookieStore* store, const QString& text) {
    if (!store)
        return 0;
    const QString domain = ServiceConfig::Current().webDomain;
    if (domain.trimmed().isEmpty()) {
        LogManager::GetInstance()->Msg(3, "no web domain configured: the login cookies are not set");
        return 0;
    }
    const QList<QNetworkCookie> cookies = ParseLoginCookies(text, domain);
    for (const QNetworkCookie& cookie : cookies)
        store->setCookie(cookie);
    return cookies.size();
}
