#include "cututf8.h"

#include <QByteArray>

QString CutUtf8(const QString& text, int bytes) {
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= bytes)
        return text;
    int end = qMax(bytes, 0);
    // Back over continuation bytes to the start of the cut character.
    while (end > 0 && (static_cast<uchar>(utf8.at(end)) & 0xC0) == 0x80)
        --end;
    utf8.truncate(end);
    return QString::fromUtf8(utf8);
}
