// The service's report page, which takes the list data of the host's record
// through its function getListData once it has loaded.
#pragma once

#include <QString>
#include <QUrl>

struct ServiceConfig;

namespace ReportPage {

// A page of a service web host whose query holds ct=public_report,
// ac=report_H5 and channel=shareFile.
bool Is(const QUrl& url, const ServiceConfig& config);
// The statement that hands `data` to the page: getListData with the data
// as one JSON-encoded string literal, so that no text in it (quotes,
// backslashes, line breaks, "</script>") can end the literal or add code.
QString ListDataCall(const QString& data);

}   // namespace ReportPage
