// The appeal against a content check's verdict: the rich-text link "申诉"
// a tip shows for it, and the web page that link opens. Every field travels
// as a percent-encoded query item, so nothing in a field can change the
// page's host, path or the link's markup.
#pragma once

#include <QString>

struct SupervisionRecord;

namespace Appeal {
// Link styles of the programs' tips.
extern const char* const kLinkStyleLight;   // on dark tips (video, photo)
extern const char* const kLinkStyleDark;    // on light tips (music)

// The link's target: "&file_id=F&sha1=S&appeal_unique_ids=A&label=L".
QString Param(const SupervisionRecord& record);
// `<a href="PARAM" style="STYLE">申诉</a>` for an appealable record, else "".
QString LinkHtml(const SupervisionRecord& record, const QString& style);
// The appeal page: `webBase` + "/?ct=public_share&ac=appeal&showType=preview"
// followed by the query items of `param` (a link's target; a leading "&" is
// optional), taken over one by one.
QString Url(const QString& webBase, const QString& param);
}   // namespace Appeal
