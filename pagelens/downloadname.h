// Where a download the web engine saves itself goes: the user's download
// folder, under a name that a page cannot turn into a path.
#pragma once

#include <QString>

namespace DownloadName {

// The last part of `suggested` with control characters, slashes and
// backslashes removed, blanks and dots trimmed from the ends and at most 200
// UTF-8 bytes kept (the extension stays); "download" when nothing is left.
QString Sanitise(const QString& suggested);
// `name`, or "stem (n).ext" for the first n from 1 that names nothing in
// `folder` yet.
QString Unique(const QString& folder, const QString& name);
// The user's download folder (created when missing); empty when there is
// none.
QString Folder();

}   // namespace DownloadName
