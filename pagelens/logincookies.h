// The host's login cookie text ("UID=1; CID=a=b") as the web pages' cookies.
// Pairs are split at ";" and trimmed; each pair at its first "=" only, so a
// value may hold "=" itself; names and values are UTF-8. The cookies belong
// to the service's web domain alone: no other site ever sees them.
#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QString>

class QWebEngineCookieStore;

// The cookies of `text` for `domain`. A pair without "=", with an empty
// name, or with a control character or blank in its name, or a control
// character in its value, gives no cookie. An empty domain gives none.
QList<QNetworkCookie> ParseLoginCookies(const QString& text, const QString& domain);

// Puts the cookies of `text` into `store` for the service's configured web
// domain. Returns how many were set.
int SetLoginCookies(QWebEngineCookieStore* store, const QString& text);
