// The .srt and .ass parsers of the subtitle store.
#include "lyrics.h"

#include <QRegularExpression>
#include <climits>

namespace {

// The length of "00:00:00,020 --> 00:00:00,000".
const int kSrtTimingLength = 29;
const QString kSrtArrow = QStringLiteral(" --> ");

// Override tags in braces, markup in angle brackets.
const QRegularExpression& BraceTags() {
    static const QRegularExpression re(QStringLiteral("\\{[^\\{\\}]*\\}"));
    return re;
}
const QRegularExpression& AngleTags() {
    static const QRegularExpression re(QStringLiteral("\\<[^\\<\\>]*\\>"));
    return re;
}

// "h:m:s<sep>fraction" in milliseconds, the fraction counting `unitMs` each:
// (h * 3600 + m * 60 + s) * 1000 + fraction * unitMs. -1 when the text does
// not split that way, a field is not a decimal number, or the time does not
// fit an int.
int TimeOf(const QString& text, QChar separator, int unitMs) {
    const QStringList parts = text.split(separator, Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return -1;
    const QStringList hms = parts.first().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (hms.size() != 3)
        return -1;
    qint64 value[4];
    const QString fields[4] = {hms.at(0), hms.at(1), hms.at(2), parts.at(1)};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        value[i] = fields[i].toInt(&ok);
        if (!ok)
            return -1;
    }
    const qint64 ms = (value[0] * 3600 + value[1] * 60 + value[2]) * 1000 + value[3] * unitMs;
    return (ms < INT_MIN || ms > INT_MAX) ? -1 : static_cast<int>(ms);
}

// A cue may start at the very start of the video (0 ms).
bool IsComplete(const LyricsItem& item) {
    return !item.content.isEmpty() && item.no >= 1 && item.begin >= 0 && item.end >= item.begin;
}

}   // namespace

bool Lyrics::ParseSrt(const QStringList& lines) {
    LyricsItem pending;
    bool expectNumber = true;
    for (const QString& line : lines) {
        if (line.isEmpty()) {
            if (IsComplete(pending))
                m_listLyrics.append(pending);
            pending = LyricsItem();
            expectNumber = true;
            continue;
        }
        if (expectNumber) {
            bool ok = false;
            const int no = line.toInt(&ok, 10);
            if (ok && no >= 1) {
                pending.no = no;
                expectNumber = false;
                continue;
            }
        }
        if (line.size() == kSrtTimingLength && line.contains(kSrtArrow)) {
            // A number before it, and no times yet (-1 until read).
            if (pending.no < 1 || pending.begin >= 0 || pending.end >= 0)
                return false;
            const QStringList parts = line.split(kSrtArrow, Qt::SkipEmptyParts);
            if (parts.size() != 2)
                return false;
            pending.begin = TimeOf(parts.at(0), QLatin1Char(','), 1);
            pending.end = TimeOf(parts.at(1), QLatin1Char(','), 1);
            if (pending.begin < 0 || pending.end < pending.begin)
                return false;
            continue;
        }
        if (pending.no < 0 || pending.begin < 0 || pending.end < 0)
            return false;
        QString text = line;
        text.remove(BraceTags());
        text.remove(AngleTags());
        if (!pending.content.isEmpty())
            pending.content += QLatin1Char('\n');
        pending.content += text;
    }
    if (IsComplete(pending))
        m_listLyrics.append(pending);
    return true;
}

void Lyrics::ParseAss(const QStringList& lines) {
    bool inEvents = false;
    int count = 0;
    for (const QString& line : lines) {
        if (!inEvents) {
            inEvents = line == QLatin1String("[Events]");
            continue;
        }
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (parts.size() < 2 || parts.first() == QLatin1String("Format"))
            continue;
        // The key is the first non-empty part, so only colons stand before it.
        int keyAt = 0;
        while (line.at(keyAt) == QLatin1Char(':'))
            ++keyAt;
        const QStringList fields = line.mid(keyAt + parts.first().size() + 1).split(QLatin1Char(','));
        if (fields.size() < 10)
            continue;
        LyricsItem item;
        item.no = ++count;
        item.begin = GetTime(fields.at(1));
        item.end = GetTime(fields.at(2));
        item.content = fields.mid(9).join(QLatin1Char(','));
        if (!item.content.isEmpty())
            item.content.remove(BraceTags());
        item.content.replace(QLatin1String("\\N"), QLatin1String("\n"));
        m_listLyrics.append(item);
    }
}

int Lyrics::GetTime(const QString& str) {
    return TimeOf(str, QLatin1Char('.'), 10);
}
