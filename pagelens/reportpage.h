// The service's report page, which takes the list data of the host's record
// through its function getListData once it has loaded.
#pragma once

#include <QString>
#include <QUrl>

struct ServiceConfig;

namespace ReportPage {

// A page of a service web origin whose query holds ct=public_report,
// ac=report_H5 and channel=shareFile.
bool Is(const QUrl& url, const ServiceConfig& config);
// Whether `data`, read as the content of a double-quoted script string
// literal, keeps within it: no double quote that is not escaped, no
// backslash that escapes nothing (the last character, or a line end), no
// line terminator (line feed, carriage return, U+2028, U+2029) and no NUL.
bool CanPass(const QString& data);
// The statement that hands `data` to the page: getListData("<data>"); with
// the data unchanged, escapes included, so that the page receives the text
// the escapes stand for. Empty when `data` cannot pass.
QString ListDataCall(const QString& data);

}   // namespace ReportPage
