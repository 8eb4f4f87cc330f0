// The service's play pages, told apart by parsed address (host, path and
// query items), never by substrings of the address text: a page on the
// second web domain, the web host's "/?ct=play" page or a page of the video
// host, each with a "pickcode" query item.
#pragma once

#include <QString>
#include <QUrl>

struct ServiceConfig;

namespace PlayPage {

bool Is(const QUrl& url, const ServiceConfig& config);
// The web host's own play page ("/?ct=play"), with or without a pick code.
bool IsWebHostPlayPage(const QUrl& url, const ServiceConfig& config);
// The first "pickcode" item of the address when it is a plain pick code;
// empty otherwise.
QString PickCode(const QUrl& url);

}   // namespace PlayPage
