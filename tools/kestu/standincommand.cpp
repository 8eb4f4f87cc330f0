/*
 * Turns one script line into a StandinCommand and reads the JSON object that a send names.
 * ParseStandinCommand trims the line and cuts it into words with SplitWords, which keeps an inline
 * JSON object as one word. It picks the verb from the first word, checks the argument count with
 * ArgCount and any number with ParseNumber, and copies the result to out only on success.
 * ReadStandinSource later takes each entry of sources, inline or a path, and yields its object or
 * an error text.
 */
#include "standincommand.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

// Splits on spaces; a word starting with '{' runs to its matching '}', so an
// inline JSON object may hold spaces.
bool SplitWords(const QString& line, QStringList& words, QString& error) {
    // Scans by index rather than by token, so a brace word can stop at its closing '}' even when
    // more text follows without a space: "{}x" gives "{}" and "x".
    int i = 0;
    const int n = line.size();
    while (i < n) {
        if (line[i].isSpace()) {
            ++i;
            continue;
        }
        const int start = i;
        if (line[i] == QLatin1Char('{')) {
            int depth = 0;
            bool inString = false;
            for (; i < n; ++i) {
                const QChar c = line[i];
                if (inString) {
                    // A backslash inside a string skips the next character, so an escaped quote
                    // neither ends the string nor counts, and braces inside strings never change
                    // the depth.
                    if (c == QLatin1Char('\\'))
                        ++i;
                    else if (c == QLatin1Char('"'))
                        inString = false;
                } else if (c == QLatin1Char('"')) {
                    inString = true;
                } else if (c == QLatin1Char('{')) {
                    ++depth;
                } else if (c == QLatin1Char('}') && --depth == 0) {
                    ++i;
                    break;
                }
            }
            // The line ended with a brace still open or a string unclosed; for example {"a":1
            // leaves depth 1.
            if (depth != 0 || inString) {
                error = QStringLiteral("unterminated inline record");
                return false;
            }
        } else {
            while (i < n && !line[i].isSpace())
                ++i;
        }
        words << line.mid(start, i - start);
    }
    return true;
}

bool ParseNumber(const QString& word, int min, int max, const char* what, int& out, QString& error) {
    bool ok = false;
    const int v = word.toInt(&ok);
    // toInt fails on empty or non-digit text, so "wait 5s" reports: wait: expected a number from 0
    // to 600000, got "5s".
    if (!ok || v < min || v > max) {
        error = QStringLiteral("%1: expected a number from %2 to %3, got \"%4\"")
                    .arg(QLatin1String(what)).arg(min).arg(max).arg(word);
        return false;
    }
    out = v;
    return true;
}

bool ArgCount(const QStringList& words, int min, int max, QString& error) {
    // Counts the words after the verb; words is never empty here because the caller passes
    // trimmed, non-empty text.
    const int args = words.size() - 1;
    if (args >= min && args <= max)
        return true;
    error = QStringLiteral("%1: wrong number of arguments").arg(words.first());
    return false;
}

}   // namespace

bool ParseStandinCommand(const QString& line, StandinCommand& out, QString& error) {
    error.clear();
    const QString text = line.trimmed();
    // Blank and comment lines return false with error left empty, which callers use to skip them
    // rather than fail.
    if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
        return false;
    QStringList words;
    if (!SplitWords(text, words, error))
        return false;
    const QString verb = words.first();
    // Built in a local and copied to out only at the end, so out is left as it was whenever false
    // is returned.
    StandinCommand cmd;
    if (verb == QLatin1String("connect")) {
        if (!ArgCount(words, 1, 2, error))
            return false;
        cmd.verb = StandinCommand::Connect;
        cmd.target = words[1];
        cmd.ms = StandinCommand::kDefaultConnectMs;
        if (words.size() == 3 && !ParseNumber(words[2], 0, 600000, "connect timeout", cmd.ms, error))
            return false;
    } else if (verb == QLatin1String("send")) {
        if (!ArgCount(words, 1, 1, error))
            return false;
        cmd.verb = StandinCommand::Send;
        cmd.sources = words.mid(1);
    } else if (verb == QLatin1String("send-split")) {
        // The chunk count is the first argument and the source the second; the parsed count lands
        // in cmd.chunks before the verb is set.
        if (!ArgCount(words, 2, 2, error) ||
            !ParseNumber(words[1], 1, StandinCommand::kMaxChunks, "chunks", cmd.chunks, error))
            return false;
        cmd.verb = StandinCommand::Send;
        cmd.sources = words.mid(2);
    } else if (verb == QLatin1String("send-twice")) {
        if (!ArgCount(words, 1, 2, error))
            return false;
        cmd.verb = StandinCommand::Send;
        cmd.sources = words.mid(1);
        // Both the one-source and the two-source forms set oneWrite; sources keeps one or two
        // entries.
        cmd.oneWrite = true;
    } else if (verb == QLatin1String("wait")) {
        if (!ArgCount(words, 1, 1, error) || !ParseNumber(words[1], 0, 600000, "wait", cmd.ms, error))
            return false;
        cmd.verb = StandinCommand::Wait;
    } else if (verb == QLatin1String("disconnect") || verb == QLatin1String("release") ||
               verb == QLatin1String("lock") || verb == QLatin1String("quit")) {
        if (!ArgCount(words, 0, 0, error))
            return false;
        cmd.verb = verb == QLatin1String("disconnect") ? StandinCommand::Disconnect
                   : verb == QLatin1String("release")  ? StandinCommand::Release
                   : verb == QLatin1String("lock")     ? StandinCommand::Lock
                                                       : StandinCommand::Quit;
    } else {
        error = QStringLiteral("unknown command \"%1\"").arg(verb);
        return false;
    }
    out = cmd;
    return true;
}

bool ReadStandinSource(const QString& source, QJsonObject& out, QString& error) {
    QByteArray bytes;
    if (source.startsWith(QLatin1Char('{'))) {
        bytes = source.toUtf8();
    } else {
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("%1: %2").arg(source, file.errorString());
            return false;
        }
        bytes = file.readAll();
    }
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    // A file holding valid JSON that is not an object, such as [1], fails with "wrong type"
    // instead of a parser message.
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
        // An inline source is named "inline record" in the message rather than echoing the whole
        // object.
        error = QStringLiteral("%1: not a JSON object (%2)")
                    .arg(source.startsWith(QLatin1Char('{')) ? QStringLiteral("inline record") : source,
                         parse.error != QJsonParseError::NoError ? parse.errorString()
                                                                 : QStringLiteral("wrong type"));
        return false;
    }
    out = doc.object();
    return true;
}
