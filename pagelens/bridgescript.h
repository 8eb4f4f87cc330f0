// The page objects the service's pages call (uploadInterface,
// downloadInterface, browserInterface) and Qt's web-channel client, as one
// script of the web profile: installed once per profile, run at document
// creation in the main world of main frames only, and only on pages of a
// service web host. The objects reach the program through the page's web
// channel (JsInterface), one channel per document; without a channel
// (no `qt`), CreateDownloadTask leaves its task list in the "download"
// cookie.
#pragma once

#include <QString>
#include <QStringList>

class QWebEngineProfile;
class QWebEngineView;

// Puts the script into the profile of `view`'s page unless it is there.
void InstallScript(QWebEngineView* view);
void InstallScript(QWebEngineProfile* profile);
// The script's source for pages of `hosts`, with the web-channel client
// `channelClient`.
QString BridgeScriptSource(const QStringList& hosts, const QString& channelClient);
// The script's name in the profile's collection.
QString BridgeScriptName();
