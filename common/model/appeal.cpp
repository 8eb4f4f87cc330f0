/*
 * Builds the appeal link and the appeal page address from a content check record. Each field is
 * percent-encoded before it enters a query, and the whole target is HTML-escaped before it enters
 * the markup.
 */
#include "appeal.h"

#include "supervisionrecord.h"

#include <QUrl>
#include <QUrlQuery>

namespace Appeal {
const char* const kLinkStyleLight = "color:rgb(153,217,234);text-decoration:none;";
const char* const kLinkStyleDark = "color:rgb(0,0,128);text-decoration:none;";

QString Param(const SupervisionRecord& record) {
    QUrlQuery link;
    auto add = [&link](const char* key, const QString& value) {
        // Encoding the value first keeps characters such as & or = inside a field as part of that
        // value, so they never start a new item.
        link.addQueryItem(QLatin1String(key), QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    add("file_id", record.fileId);
    add("sha1", record.sha1);
    add("appeal_unique_ids", record.appealIds);
    add("label", record.label);
    // The leading & lets the text be appended to another query; Url strips it again.
    return QLatin1Char('&') + link.toString(QUrl::FullyEncoded);
}

QString LinkHtml(const SupervisionRecord& record, const QString& style) {
    if (!record.Appealable())
        return QString();
    return QStringLiteral("<a href=\"%1\" style=\"%2\">申诉</a>")
        .arg(Param(record).toHtmlEscaped(), style.toHtmlEscaped());
}

QString Url(const QString& webBase, const QString& param) {
    QUrlQuery query(QStringLiteral("ct=public_share&ac=appeal&showType=preview"));
    const QUrlQuery fields(param.startsWith(QLatin1Char('&')) ? param.mid(1) : param);
    // The items are read back in fully encoded form, so Param's encoding passes through unchanged.
    for (const auto& item : fields.queryItems(QUrl::FullyEncoded))
        query.addQueryItem(item.first, item.second);
    // The trailing slash puts the query directly after the root path of webBase.
    QUrl url(webBase + QLatin1Char('/'));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}
}   // namespace Appeal
