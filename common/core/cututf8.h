// Cutting a text to a number of UTF-8 bytes: one conversion and one cut on a
// character boundary, so the cost is linear in the text whatever its length.
// The host-link records' text fields and the document viewer's download
// names are cut so.
#pragma once

#include <QByteArray>
#include <QString>

// The length of the longest start of `utf8` that is at most `bytes` bytes
// and ends on a character boundary.
int Utf8CutLength(const QByteArray& utf8, int bytes);

// The longest start of `text` whose UTF-8 form fits `bytes` bytes.
QString CutUtf8(const QString& text, int bytes);
