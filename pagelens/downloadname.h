// Where a download the web engine saves itself goes: the user's download
// folder, under a name that a page cannot turn into a path and that no
// other file, nor another download still running, has.
#pragma once

#include <QSet>
#include <QString>

namespace DownloadName {

// The last part of `suggested` with control characters, slashes and
// backslashes removed, blanks and dots trimmed from the ends and at most 200
// UTF-8 bytes kept (the extension stays), and a leading ':' made '_' (the
// engine's own join would take such a name for a resource path and fail);
// "download" when nothing is left. Linear in the length of `suggested`.
QString Sanitise(const QString& suggested);
// `name` in `folder`, joined as plain text: a name such as ":x" is a file
// of the folder, never one of Qt's resource paths.
QString Path(const QString& folder, const QString& name);
// `name`, or "stem (n).ext" for the first n from 1, that names in
// `folder` neither a file on disk nor one of `taken` (the paths of
// downloads still running).
QString Unique(const QString& folder, const QString& name, const QSet<QString>& taken = {});
// The user's download folder (created when missing); empty when there is
// none.
QString Folder();

}   // namespace DownloadName
