// The page objects the service's pages call (uploadInterface,
// downloadInterface, browserInterface) and Qt's web-channel client, as one
// script of the web profile: installed once per profile, run at document
// creation in the main world of every frame, and active only in documents
// of a service web origin whose every ancestor frame is of one too. The
// objects reach the program through the page's web channel (JsInterface),
// one channel per document, in the main frame; without a channel (no `qt`,
// as in a sub-frame), CreateDownloadTask leaves its task list in the
// "download" cookie (marked secure on https).
#pragma once

#include <QString>
#include <QStringList>

class QWebEngineProfile;
class QWebEngineView;

// Puts the script into the profile of `view`'s page unless it is there.
void InstallScript(QWebEngineView* view);
void InstallScript(QWebEngineProfile* profile);
// The script's source for documents of `origins` (as `location.origin`
// writes them), with the web-channel client `channelClient`.
QString BridgeScriptSource(const QStringList& origins, const QString& channelClient);
// The script's name in the profile's collection.
QString BridgeScriptName();
