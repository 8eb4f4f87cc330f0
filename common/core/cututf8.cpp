#include "cututf8.h"

int Utf8CutLength(const QByteArray& utf8, int bytes) {
    if (utf8.size() <= bytes)
        return utf8.size();
    int end = qMax(bytes, 0);
    // Back over continuation bytes to the start of the cut character.
    while (end > 0 && (static_cast<uchar>(utf8.at(end)) & 0xC0) == 0x80)
        --end;
    return end;
}

QString CutUtf8(const QString& text, int bytes) {
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= bytes)
        return text;
    return QString::fromUtf8(utf8.constData(), Utf8CutLength(utf8, bytes));
}
