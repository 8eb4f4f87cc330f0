#include "randomtag.h"

#include <QRandomGenerator>

QString RandomTag() {
    // Formats 64 random bits as 16 zero-padded lower-case hexadecimal digits.
    return QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}
