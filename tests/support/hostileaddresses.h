// Play addresses a hostile service (or anyone on the path of its plain-HTTP
// hosts) could hand a player, each of which must be refused as a failed
// load with nothing opened: other inputs of FFmpeg's that reach this
// machine's files, sockets or pipes, a plain path, and an http address that
// redirects to a local file.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVector>

namespace HostileAddresses {
struct Row {
    QString name;
    QString address;
    // Refused before FFmpeg sees it (the log says "address refused"); the
    // redirect is refused by FFmpeg's protocol list instead.
    bool refusedUpFront = true;
};

// The addresses, around `localFile` (a playable file of this machine) and
// the service at `base` (http://host:port; its port also serves the raw
// socket).
QVector<Row> Rows(const QString& localFile, const QString& base);
// The script that makes the service's kRedirectPath redirect to `localFile`.
QJsonObject RedirectScript(const QString& localFile);
const char* const kRedirectPath = "/media/redirected.mp3";
// A WAV file of a fifth of a second of silence, playable by FFmpeg.
QByteArray TinyWav();
}   // namespace HostileAddresses
