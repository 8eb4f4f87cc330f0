// Files stored whole or not at all: the data goes to a temporary file beside
// the target, every byte of it is checked on its way to the disk, and only
// then does the temporary file replace the target. A failed store leaves
// the previous file (or none) and no temporary file behind.
#pragma once

#include <QByteArray>
#include <QString>

// Stores `data` as the file `path`, replacing it whole. False when any part
// of it could not be written; `error` then says why.
bool WriteWholeFile(const QString& path, const QByteArray& data, QString& error);
