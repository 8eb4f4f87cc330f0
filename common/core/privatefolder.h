// Folders that belong to the user alone (mode 0700), made and removed
// without ever following a symbolic link out of them.
#pragma once

#include <QString>

// Makes `path` a private folder of this user: created with mode 0700 when
// missing (its parent must exist), else accepted only when it is a real
// folder (not a symbolic link) owned by this user, and made 0700 when it is
// not. The path, or "" when it cannot be made safe.
QString EnsurePrivateFolder(const QString& path);

// Removes `path` and everything below it. Symbolic links met anywhere,
// also `path` itself, are removed as links: what they point at is never
// touched, and the walk never leaves the file system `path` lies on. True
// when nothing is left (also when `path` did not exist).
bool RemoveFolderTree(const QString& path);
