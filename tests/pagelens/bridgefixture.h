// What the tests of pages asking things of the document viewer share: the
// stand-in service with the test pages and Qt's channel client (on
// 127.0.0.1 and its port, the service's web origin; on 127.0.0.2, another
// site; on 127.0.0.1 and another port, the service's host name but another
// origin; "localhost" stands for the second web domain), an attachment and
// a page setting another site's cookie, the stand-in host printing each
// record, and the page objects driven from a test: task lists, a control
// request, the download folder.
#pragma once

#include "docfixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>

namespace BridgeKit {

// A task list as the page hands it over: JSON, percent-encoded (UTF-8).
inline QString Encoded(const QString& json) {
    return QString::fromLatin1(QUrl::toPercentEncoding(json));
}

inline QString Tasks(const QStringList& picks, const QString& prefix = QStringLiteral("文件 ")) {
    QJsonArray list;
    for (const QString& pick : picks)
        list.append(QJsonObject{{"n", prefix + pick}, {"pc", pick}, {"is_dir", false}});
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"list", list}}).toJson(QJsonDocument::Compact));
}

// A JavaScript string literal of `text`.
inline QString Js(const QString& text) {
    const QByteArray a = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

}   // namespace BridgeKit

class BridgeFixture : public DocFixture {
public:
    // The services and the first window; false with a message.
    bool StartBridge(QString& error) {
        QFile client(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        if (!client.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("qwebchannel.js not found");
            return false;
        }
        if (!Start({}, {QStringLiteral("web_domain=127.0.0.1"), QStringLiteral("web_domain2=localhost")}, error,
                   {{QStringLiteral("qwebchannel.js"), client.readAll()}}) ||
            !StartOtherPort(error))
            return false;
        if (Base2().isEmpty()) {
            error = QStringLiteral("no second loopback address");
            return false;
        }
        const bool scripted =
            Service().Script(QJsonObject{
                {"path", "/files/report.bin"},
                {"body", "0123456789"},
                {"content_type", "application/octet-stream"},
                {"headers", QJsonObject{{"Content-Disposition", "attachment; filename=\"report.bin\""}}}}) &&
            Service().Script(QJsonObject{{"path", "/set-other"},
                                         {"body", "<html><head><title>other</title></head></html>"},
                                         {"content_type", "text/html"},
                                         {"headers", QJsonObject{{"Set-Cookie", "OTHER=o; Path=/"}}}});
        if (!scripted)
            error = QStringLiteral("the service's scripts were not taken");
        return scripted;
    }

    QString Service(const QString& path) const { return Page(path); }
    QString Other(const QString& path) const { return Base2() + path; }
    StandinService& Service() { return DocFixture::Service(); }
    QString Run(const QString& js) { return WebTestKit::RunJs(View(), js); }
    // A service page to call the page objects from.
    bool OnServicePage(const QString& cookie = QStringLiteral("UID=1001_A1")) {
        return ShowPage(Service(QStringLiteral("/web/blank.html")), cookie);
    }
    // Hands a known list over and expects it to be the next record: so
    // nothing was sent in between.
    void Control(const QString& pick) {
        QVERIFY(OnServicePage());
        Run(QStringLiteral("browserInterface.CreateDownloadTask(%1)")
                .arg(BridgeKit::Js(BridgeKit::Encoded(BridgeKit::Tasks({pick})))));
        const auto sent = NextSent();
        QCOMPARE(sent.value(QStringLiteral("operate")), QStringLiteral("1"));
        QCOMPARE(LastEntries().value(0).value(1), pick);
    }
    // Requests the service logged for `path`, all or those that came to
    // the address `host`.
    int Logged(const QString& path) { return Service().Requests(path).size(); }
    int LoggedOn(const QString& path, const QString& host) {
        int n = 0;
        for (const QJsonValue& v : Service().Requests(path))
            n += v.toObject().value(QStringLiteral("local")).toString().startsWith(host + QLatin1Char(':'));
        return n;
    }
    // Files of the download folder, name to content.
    static QMap<QString, QByteArray> Downloads() {
        QMap<QString, QByteArray> out;
        const QDir folder(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
            QFile f(folder.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                out.insert(name, f.readAll());
        }
        return out;
    }
    static void ClearDownloads() {
        QDir folder(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
            folder.remove(name);
    }
};
