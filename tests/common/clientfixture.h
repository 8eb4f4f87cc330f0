// Shared helpers of the service-client tests: the login the stand-in service
// accepts and readers of its request log.
#pragma once

#include "datacenter.h"
#include "standinservice.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QUrl>

namespace ClientFixture {

inline const QString kCookie = QStringLiteral("UID=1001_A1; CID=abc");
inline const QString kUser = QStringLiteral("1001");

// The users entry of the service's data that accepts kCookie.
inline QJsonArray Users() {
    return QJsonArray{QJsonObject{{"user_id", kUser}, {"cookie", kCookie}}};
}

inline void Login() {
    CLoginInfor login;
    login.m_cookie.insert(QStringLiteral("cookie"), kCookie);
    login.m_userId = kUser;
    DataCenter::getInstance()->SetLoginInfor(login);
    DataCenter::getInstance()->SetMainAppVersion(QStringLiteral("30.2.0"));
    DataCenter::getInstance()->SetSetting(0);
}

inline void Logout() {
    DataCenter::getInstance()->SetLoginInfor(CLoginInfor());
}

// A query argument of a logged request (percent-decoded by the service).
inline QString Arg(const QJsonObject& logged, const char* key) {
    return logged.value(QLatin1String("args")).toObject().value(QLatin1String(key)).toString();
}
// A field of a logged url-encoded form body, percent-decoded.
inline QString Form(const QJsonObject& logged, const char* key) {
    const QString raw = logged.value(QLatin1String("form")).toObject().value(QLatin1String(key)).toString();
    return QUrl::fromPercentEncoding(raw.toUtf8());
}
inline QString Header(const QJsonObject& logged, const char* key) {
    return logged.value(QLatin1String("headers")).toObject().value(QLatin1String(key)).toString();
}
inline bool HasHeader(const QJsonObject& logged, const char* key) {
    return logged.value(QLatin1String("headers")).toObject().contains(QLatin1String(key));
}

inline QJsonObject Last(StandinService& service, const QString& path) {
    const QJsonArray all = service.Requests(path);
    return all.isEmpty() ? QJsonObject() : all.last().toObject();
}

inline int Count(StandinService& service, const QString& path) {
    return service.Requests(path).size();
}

// The paths of every logged request, oldest first.
inline QStringList Paths(StandinService& service) {
    QStringList paths;
    for (const QJsonValue& entry : service.Requests())
        paths << entry.toObject().value(QLatin1String("path")).toString();
    return paths;
}

}   // namespace ClientFixture
