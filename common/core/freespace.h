// The room left on a file system, for writers that cannot see a full one in
// time themselves (they would lose data or fault on it).
#pragma once

#include <QString>

// Bytes that an ordinary user can still store on the file system holding
// `path`, or on the one that would hold it once made (that of its nearest
// existing parent folder); -1 when that cannot be told.
qint64 FreeBytes(const QString& path);
