/*
 * Writes and reads the verdict record: Build escapes each text field and joins all six with the
 * separator, Parse splits the text and unescapes each field, and PlainMessage escapes a lone
 * message so that Parse yields it as the message of an incomplete record.
 */
#include "supervisionrecord.h"

#include <QStringList>

namespace {
const QString kSeparator = QStringLiteral("@@@");
constexpr int kFields = 6;

// A field as the record holds it: no "@" left, "%" kept readable.
QString Escape(QString field) {
    // '%' goes first: replacing '@' first would turn the '%' of each '%40' it wrote into '%25',
    // giving '%2540'.
    field.replace(QLatin1Char('%'), QLatin1String("%25"));
    field.replace(QLatin1Char('@'), QLatin1String("%40"));
    return field;
}

// The field as it was before Escape; any other "%" stays as it is.
QString Unescape(const QString& field) {
    QString out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        // Near the end midRef gives fewer than three characters, which match neither code, so a
        // trailing "%4", for example, is copied as it is.
        const QStringRef next = field.midRef(i, 3);
        if (next == QLatin1String("%40")) {
            out += QLatin1Char('@');
            i += 2;
        } else if (next == QLatin1String("%25")) {
            out += QLatin1Char('%');
            i += 2;
        } else {
            out += field.at(i);
        }
    }
    return out;
}
}   // namespace

QString SupervisionRecord::Build() const {
    return QStringList{Escape(message), QString::number(code), Escape(fileId), Escape(sha1), Escape(appealIds),
                       Escape(label)}
        .join(kSeparator);
}

QString SupervisionRecord::PlainMessage(const QString& message) {
    return Escape(message);
}

SupervisionRecord SupervisionRecord::Parse(const QString& text) {
    // split always gives at least one part, so fields.at(0) exists even for an empty text.
    const QStringList fields = text.split(kSeparator, Qt::KeepEmptyParts);
    SupervisionRecord r;
    r.message = Unescape(fields.at(0));
    if (fields.size() < kFields)
        return r;
    r.code = fields.at(1).toInt();
    r.fileId = Unescape(fields.at(2));
    r.sha1 = Unescape(fields.at(3));
    r.appealIds = Unescape(fields.at(4));
    r.label = Unescape(fields.at(5));
    r.complete = true;
    return r;
}
