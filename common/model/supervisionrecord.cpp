#include "supervisionrecord.h"

#include <QStringList>

namespace {
const QString kSeparator = QStringLiteral("@@@");
constexpr int kFields = 6;
}   // namespace

QString SupervisionRecord::Build() const {
    return QStringList{message, QString::number(code), fileId, sha1, appealIds, label}.join(kSeparator);
}

SupervisionRecord SupervisionRecord::Parse(const QString& text) {
    const QStringList fields = text.split(kSeparator, Qt::KeepEmptyParts);
    SupervisionRecord r;
    r.message = fields.at(0);
    if (fields.size() < kFields)
        return r;
    r.code = fields.at(1).toInt();
    r.fileId = fields.at(2);
    r.sha1 = fields.at(3);
    r.appealIds = fields.at(4);
    r.label = fields.at(5);
    r.complete = true;
    return r;
}
