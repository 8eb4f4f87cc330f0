/*
 * Recognises the report page by its origin and three query items. It builds the getListData
 * statement only for data that stays inside its string literal.
 */
#include "reportpage.h"

#include "serviceconfig.h"

#include <QUrlQuery>

namespace {

bool EndsLineOrText(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029) ||
           c == QChar(0);
}

}   // namespace

namespace ReportPage {

bool Is(const QUrl& url, const ServiceConfig& config) {
    if (!config.IsServiceWebOrigin(url))
        return false;
    const QUrlQuery query(url);
    const auto item = [&query](const char* key) {
        return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    };
    // Values are compared fully decoded, so percent-escaped forms of the same text match too.
    return item("ct") == QLatin1String("public_report") && item("ac") == QLatin1String("report_H5") &&
           item("channel") == QLatin1String("shareFile");
}

bool CanPass(const QString& data) {
    for (int i = 0; i < data.size(); ++i) {
        const QChar c = data.at(i);
        if (EndsLineOrText(c) || c == QLatin1Char('"'))
            return false;
        if (c == QLatin1Char('\\')) {
            // The escaped character is part of the escape, whatever it is.
            if (i + 1 == data.size() || EndsLineOrText(data.at(i + 1)))
                return false;
            ++i;
        }
    }
    return true;
}

QString ListDataCall(const QString& data) {
    if (!CanPass(data))
        return QString();
    return QStringLiteral("getListData(\"") + data + QStringLiteral("\"); ");
}

}   // namespace ReportPage
