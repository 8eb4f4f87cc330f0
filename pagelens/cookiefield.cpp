/*
 * Splits the host record's cookie field at its separator into the login cookie text and the list
 * data.
 */
#include "cookiefield.h"

#include <QStringList>

CookieField CookieField::Split(const QString& field) {
    const QStringList parts = field.split(QStringLiteral("%$#@!%$#@!"), Qt::KeepEmptyParts, Qt::CaseSensitive);
    CookieField out;
    out.cookie = parts.value(0);
    if (parts.size() > 1)
        out.listData = parts.at(1);
    return out;
}
