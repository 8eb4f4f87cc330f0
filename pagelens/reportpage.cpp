#include "reportpage.h"

#include "serviceconfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

namespace ReportPage {

bool Is(const QUrl& url, const ServiceConfig& config) {
    if (!config.IsServiceWebHost(url))
        return false;
    const QUrlQuery query(url);
    const auto item = [&query](const char* key) {
        return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    };
    return item("ct") == QLatin1String("public_report") && item("ac") == QLatin1String("report_H5") &&
           item("channel") == QLatin1String("shareFile");
}

QString ListDataCall(const QString& data) {
    // ["..."] without its brackets is the string literal.
    const QByteArray array = QJsonDocument(QJsonArray{data}).toJson(QJsonDocument::Compact);
    QString literal = QString::fromUtf8(array.mid(1, array.size() - 2));
    // Line and paragraph separators end a line in older script engines.
    literal.replace(QChar(0x2028), QLatin1String("\\u2028")).replace(QChar(0x2029), QLatin1String("\\u2029"));
    return QStringLiteral("getListData(") + literal + QStringLiteral("); ");
}

}   // namespace ReportPage
