// Cookie jar that makes its whole cookie list public.
#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QNetworkCookieJar>

class NetworkCookie : public QNetworkCookieJar {
    Q_OBJECT

public:
    explicit NetworkCookie(QObject* parent = nullptr);
    ~NetworkCookie() override;

    QList<QNetworkCookie> getCookies() const;
    void setCookies(const QList<QNetworkCookie>& cookies);
};
