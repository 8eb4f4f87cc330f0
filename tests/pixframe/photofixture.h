// What the photo viewer's tests share: pictures generated at test time and
// served by the stand-in service's thumbnail host (on its second address,
// so that requests to it are told from those to the API host), the login
// the service accepts, readers of the request log and a receiver of the
// fetch thread's signals.
#pragma once

#include "datacenter.h"
#include "standinservice.h"
#include "thumbsigner.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

namespace PhotoFixture {

inline const QString kCookie = QStringLiteral("UID=1001_photo; CID=p");
inline const QString kUser = QStringLiteral("1001");

// One picture of the service: its hash, the bytes of both renditions.
struct Picture {
    QString id;
    QString hash;
    QString pick;
    QByteArray preview;
    QByteArray original;
};

inline QByteArray Png(int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline QString HashOf(const QString& id) {
    return QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha1).toHex());
}

inline void LogIn(const QString& user = kUser, const QString& cookie = kCookie) {
    DataCenter::getInstance()->SetHostLogin(user, cookie, 0, QStringLiteral("30.2.0"));
}

// A service with `count` pictures ("p0", "p1", ...), the thumbnail host on
// the second address; the client configuration made current with `extra`.
class Service {
public:
    bool Start(int count, const QStringList& extra = {}) {
        if (!m_media.isValid())
            return false;
        QJsonObject pictures;
        for (int i = 0; i < count; ++i) {
            Picture p;
            p.id = QStringLiteral("p%1").arg(i);
            p.hash = HashOf(p.id);
            p.pick = QStringLiteral("pk%1").arg(i);
            p.preview = Png(8, 6, QColor::fromHsv(i * 40 % 360, 255, 200));
            p.original = Png(32, 24, QColor::fromHsv(i * 40 % 360, 255, 200));
            for (const auto& [suffix, bytes] : {std::make_pair("_800.png", &p.preview),
                                                std::make_pair("_0.png", &p.original)}) {
                QFile f(m_media.filePath(p.id + QLatin1String(suffix)));
                if (!f.open(QIODevice::WriteOnly) || f.write(*bytes) != bytes->size())
                    return false;
            }
            pictures.insert(p.hash, QJsonObject{{"preview", p.id + "_800.png"}, {"original", p.id + "_0.png"}});
            m_pictures << p;
        }
        const QJsonObject state{{"users", QJsonArray{QJsonObject{{"user_id", kUser}, {"cookie", kCookie}}}},
                                {"pictures", pictures}};
        if (!m_service.Start(state, m_media.path()) || m_service.Base2().isEmpty())
            return false;
        return Configure(extra);
    }
    // The client configuration with the thumbnail host on the second
    // address and `extra` lines, made current.
    bool Configure(const QStringList& extra = {}) {
        return m_service.UseForClient(QStringList{QStringLiteral("thumb_base=") + m_service.Base2()} + extra);
    }

    StandinService& operator*() { return m_service; }
    StandinService* operator->() { return &m_service; }
    const Picture& At(int i) const { return m_pictures.at(i); }
    QString MediaDir() const { return m_media.path(); }

    // The path of a picture's rendition on the thumbnail host.
    QString ThumbPath(int i, int mode) const {
        const QString hash = m_pictures.at(i).hash;
        return QStringLiteral("/thumb/%1/%2/%3/%4_%5")
            .arg(hash.left(1), hash.mid(1, 2), hash.mid(3, 2), hash, mode == 0 ? "800" : "0");
    }
    // The content check's verdict on a pick code.
    bool Verdict(const QString& pick, int code, const QString& msg, const QString& appeal = {},
                 const QString& label = {}) {
        const QJsonObject verdict{{"code", code}, {"msg", msg}, {"appeal_unique_ids", appeal}, {"label", label}};
        return m_service.Admin(QStringLiteral("state"), "POST",
                               QJsonObject{{"supervision", QJsonObject{{pick, verdict}}}})
            .value(QLatin1String("ok"))
            .toBool();
    }
    // The thumbnail requests, oldest first, as "<path> <status>".
    QStringList ThumbRequests() {
        QStringList out;
        for (const QJsonValue& v : m_service.Requests()) {
            const QJsonObject r = v.toObject();
            const QString path = r.value(QLatin1String("path")).toString();
            if (path.startsWith(QLatin1String("/thumb/")))
                out << path + QLatin1Char(' ') + QString::number(r.value(QLatin1String("reply_status")).toInt());
        }
        return out;
    }

private:
    QTemporaryDir m_media;
    StandinService m_service;
    QList<Picture> m_pictures;
};

// The window's side of the fetch thread's signals, in arrival order.
class Receiver : public QObject {
    Q_OBJECT

public:
    QStringList events;

public slots:
    void OnSetImage(QString imgPath, QString name, int mode) {
        events << QStringLiteral("image %1 %2 %3").arg(imgPath, name).arg(mode);
    }
    void OnSetIndex(int index) { events << QStringLiteral("index %1").arg(index); }
    void OnForbiddenImage(QString imgPath, int msgCode, QString msg) {
        events << QStringLiteral("forbidden %1 %2 %3").arg(imgPath).arg(msgCode).arg(msg);
    }
};

}   // namespace PhotoFixture
