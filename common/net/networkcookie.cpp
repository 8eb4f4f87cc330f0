/*
 * Gives public access to the jar's protected cookie list by forwarding to the base class.
 */
#include "networkcookie.h"

NetworkCookie::NetworkCookie(QObject* parent) : QNetworkCookieJar(parent) {}

NetworkCookie::~NetworkCookie() = default;

QList<QNetworkCookie> NetworkCookie::getCookies() const {
    return allCookies();
}

void NetworkCookie::setCookies(const QList<QNetworkCookie>& cookies) {
    setAllCookies(cookies);
}
