// The text of a subtitle file as lines. UTF-8, with or without a byte-order
// mark; a file that is not valid UTF-8 is read as GB18030, the usual
// encoding of Chinese subtitles. Lines end at LF or CR LF, which are removed;
// a last line without a line end is kept.
#pragma once

#include <QByteArray>
#include <QStringList>

class LyricsText {
public:
    static QStringList Lines(const QByteArray& bytes);
    // The text decoded as above, before it is cut into lines.
    static QString Decode(const QByteArray& bytes);
};
