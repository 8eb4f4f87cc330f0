// What the tests of the video player's sessions share, with the window in
// the test's process, the stand-in host as its peer and the stand-in
// service behind the client: the host's list record, the watch saves the
// service received, the session's position and the wait for the window to
// play a file.
#pragma once

#include "common/clientfixture.h"
#include "lineprocess.h"
#include "media.h"
#include "mediastate.h"
#include "player.h"
#include "standinservice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QtTest>

namespace PlayerSessionKit {

// A watch save the service received: the place, whether watched to the
// end, the number of its request in the service's log.
struct Save {
    int time = -1;
    bool end = false;
    int seq = 0;
};

inline int Seq(const QJsonValue& request) {
    return request.toObject().value(QLatin1String("seq")).toInt();
}

// The watch saves of pick code `pick`, oldest first.
inline QList<Save> Saves(StandinService& service, const QString& pick) {
    QList<Save> saves;
    for (const QJsonValue& r : service.Requests(QStringLiteral("/pc/history"))) {
        const QJsonObject logged = r.toObject();
        if (ClientFixture::Arg(logged, "action") != QLatin1String("update") ||
            ClientFixture::Arg(logged, "pick_code") != pick)
            continue;
        saves.append(Save{ClientFixture::Arg(logged, "time").toInt(),
                          ClientFixture::Arg(logged, "watch_end") == QLatin1String("true"), Seq(r)});
    }
    return saves;
}

// The host's list record of folder `folder` with `entries` (each
// "name|id|pick|sha1|parent"), file `id` to play, as the stand-in's inline
// record.
inline QString ListRecord(const QString& folder, const QStringList& entries, const QString& id) {
    const QJsonObject record{{"user", ClientFixture::kUser}, {"cookie", ClientFixture::kCookie},
                             {"parent", folder},           {"id", id},
                             {"isNew", 1},                 {"version", "30.2.0"},
                             {"files", QJsonArray::fromStringList(entries)}};
    return QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
}

// The stand-in `host` sends `record`; true once the window acknowledged it.
inline bool SendList(LineProcess& host, const QString& record, int ms) {
    const int acks = host.LinesOf(QStringLiteral("MAININFOR")).size();
    host.Write(QStringLiteral("send ") + record);
    return !host.WaitLine(QStringLiteral("MAININFOR"), ms, acks + 1).isEmpty();
}

// The second the media session plays.
inline int Position() {
    int current = 0, total = 0;
    Media::GetInstance()->GetProgress(current, total);
    return current;
}

// Waits until `window` plays file `id` past second `after`.
inline bool WaitPlaying(const Player& window, const QString& id, int after, int ms) {
    Media* media = Media::GetInstance();
    return QTest::qWaitFor(
        [&] {
            return window.OpenedFileId() == id && media->GetItem() == id &&
                   media->GetState() == MEDIA_STATE_PLAYING && Position() > after;
        },
        ms);
}

}   // namespace PlayerSessionKit
