/*
 * Converts the fixed-size character fields of host records to and from QString, and the
 * Base64-encoded names to and from plain text.
 */
#include "hostfield.h"

#include "cututf8.h"

#include <climits>
#include <cstring>

QString ReadHostText(const char* field, size_t size) {
    // Without a NUL the whole field is the text.
    const void* nul = std::memchr(field, 0, size);
    const size_t len = nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : size;
    return QString::fromUtf8(field, static_cast<int>(len));
}

void WriteHostText(char* field, size_t size, const QString& text) {
    if (size == 0)
        return;
    const QByteArray utf8 = text.toUtf8();
    // Never split a sequence: cut before the character that does not fit.
    const int room = static_cast<int>(qMin(size - 1, static_cast<size_t>(INT_MAX)));
    const size_t len = static_cast<size_t>(Utf8CutLength(utf8, room));
    std::memcpy(field, utf8.constData(), len);
    // The zero fill also clears whatever the field held before.
    std::memset(field + len, 0, size - len);
}

void WriteHostTextFull(char* field, size_t size, const QByteArray& text) {
    // Text that fills the field leaves no NUL.
    const size_t len = qMin(size, static_cast<size_t>(text.size()));
    std::memcpy(field, text.constData(), len);
    std::memset(field + len, 0, size - len);
}

// For example, -3 becomes 0 and 1500 with max 1000 becomes 1000.
int ClampHostCount(int count, int max) {
    return count < 0 ? 0 : (count > max ? max : count);
}

QString DecodeBase64Name(const QString& base64) {
    const QByteArray bytes = QByteArray::fromBase64(base64.toLatin1());
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(bytes.constData(), nul < 0 ? bytes.size() : nul);
}

QString EncodeBase64Name(const QString& plain) {
    return QString::fromLatin1(plain.toUtf8().toBase64());
}
