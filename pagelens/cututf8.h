// Cutting a text to a number of UTF-8 bytes: one conversion and one cut on a
// character boundary, so the cost is linear in the text whatever its length.
#pragma once

#include <QString>

// The longest start of `text` whose UTF-8 form fits `bytes` bytes.
QString CutUtf8(const QString& text, int bytes);
