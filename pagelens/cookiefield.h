// The cookie field of the host's record: the login cookie text, optionally
// followed by the separator "%$#@!%$#@!" and the list data that the report
// page asks for.
#pragma once

#include <QString>

struct CookieField {
    QString cookie;
    QString listData;   // empty when the field has no separator

    // Text before the first separator, and between it and the next one
    // (anything after a second separator is dropped).
    static CookieField Split(const QString& field);
};
