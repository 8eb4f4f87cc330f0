// Pick codes that come from pages (play addresses, download lists) before
// they go into a record for the host.
#pragma once

#include <QString>

// A plain pick code: 1 to 31 ASCII letters and digits (it fits the
// records' 32-byte pick field with its NUL).
bool IsPlainPickCode(const QString& pick);
