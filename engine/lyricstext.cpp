#include "lyricstext.h"

#include "log.h"

#include <QTextCodec>

QString LyricsText::Decode(const QByteArray& bytes) {
    // The UTF-8 decoder skips a leading byte-order mark. An incomplete
    // sequence at the very end (a cut-off file) is dropped, not counted as
    // invalid, so a truncated UTF-8 file stays UTF-8.
    QTextCodec::ConverterState state;
    const QString utf8 = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0)
        return utf8;
    QTextCodec* gb = QTextCodec::codecForName("GB18030");
    if (!gb) {
        LogManager::GetInstance()->Msg(3, "subtitle is not UTF-8 and GB18030 is unavailable");
        return utf8;
    }
    LogManager::GetInstance()->Msg(1, "subtitle is not UTF-8, read as GB18030");
    QString text = gb->toUnicode(bytes);
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    return text;
}

QStringList LyricsText::Lines(const QByteArray& bytes) {
    QStringList lines = Decode(bytes).split(QLatin1Char('\n'));
    // "a\n" is one line, not two.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    else if (lines.size() == 1 && lines.first().isEmpty())
        lines.clear();
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}
