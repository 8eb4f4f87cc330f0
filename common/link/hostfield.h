// Text fields of the host-link records: UTF-8 up to the first NUL, never read
// past the field; writes are cut on a UTF-8 boundary to the field size less
// one and end with a NUL.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>

QString ReadHostText(const char* field, size_t size);
void WriteHostText(char* field, size_t size, const QString& text);
// Fills the whole field with `text` (cut to the field, no NUL). Only the
// download identifier of OPERATE_DOWNLOAD_URL is written so.
void WriteHostTextFull(char* field, size_t size, const QByteArray& text);
// A file count as the records carry it, limited to 0..max.
int ClampHostCount(int count, int max);

// Names the photo and document records carry as Base64 of their UTF-8 text.
// Decoding takes the text's Latin-1 bytes, skips characters outside the
// standard Base64 alphabet and reads the result as UTF-8 up to its first
// NUL; an empty text gives an empty name.
QString DecodeBase64Name(const QString& base64);
QString EncodeBase64Name(const QString& plain);

template <size_t N>
QString ReadHostText(const char (&field)[N]) {
    return ReadHostText(field, N);
}
template <size_t N>
void WriteHostText(char (&field)[N], const QString& text) {
    WriteHostText(field, N, text);
}
