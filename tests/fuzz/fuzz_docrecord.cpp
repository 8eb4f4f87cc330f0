// Fuzz target for the document viewer's host record: its decoder, the
// cookie field (login cookie and report list data), the login cookies made
// of it, the page address the host names, the report page's statement for
// the list data, the document name and the pick code. The input holds the
// record's text fields in order (user, cookie, parent, id, pick, name, url,
// version), each ended by a NUL and copied into the record as it is, cut
// to the field without a NUL when longer.
#include "common.h"
#include "cookiefield.h"
#include "docrecord.h"
#include "fuzzcheck.h"
#include "hosturl.h"
#include "logincookies.h"
#include "pickcode.h"
#include "reportpage.h"
#include "serviceconfig.h"

#include <QFileInfo>
#include <cstring>

namespace {

const QString kListSeparator = QStringLiteral("%$#@!%$#@!");

QByteArray Record(const uint8_t* data, size_t size) {
    QByteArray bytes(DocRecord::Size(), '\0');
    auto* rec = reinterpret_cast<St_DocComInfor*>(bytes.data());
    struct Field {
        char* at;
        size_t size;
    };
    const Field fields[] = {{rec->user, sizeof rec->user}, {rec->cookie, sizeof rec->cookie},
                            {rec->parent, sizeof rec->parent}, {rec->id, sizeof rec->id},
                            {rec->pick, sizeof rec->pick}, {rec->name, sizeof rec->name},
                            {rec->url, sizeof rec->url}, {rec->version, sizeof rec->version}};
    size_t pos = 0;
    for (const Field& field : fields) {
        if (pos >= size)
            break;
        const void* nul = std::memchr(data + pos, 0, size - pos);
        const size_t length = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - (data + pos)) : size - pos;
        std::memcpy(field.at, data + pos, qMin(length, field.size));
        pos += length + 1;
    }
    return bytes;
}

bool HasLineEnd(const QString& text) {
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.unicode() == 0x2028 || c.unicode() == 0x2029)
            return true;
    }
    return false;
}

void Cookies(const QString& text) {
    const QString domain = ServiceConfig::Current().webDomain;
    for (const QNetworkCookie& cookie : ParseLoginCookies(text, domain)) {
        FUZZ_CHECK(!cookie.name().isEmpty() && cookie.domain() == domain.trimmed());
        for (const char c : cookie.name())
            FUZZ_CHECK(static_cast<uchar>(c) > 0x20 && c != 0x7f && c != ';' && c != '=');
        for (const char c : cookie.value())
            FUZZ_CHECK((static_cast<uchar>(c) >= 0x20 && c != 0x7f) && c != ';');
    }
}

void Address(const QString& text) {
    const HostUrl target = HostUrl::Check(text);
    switch (target.kind) {
    case HostUrl::Refused: FUZZ_CHECK(target.url.isEmpty() && !target.reason.isEmpty()); break;
    case HostUrl::WebPage: {
        const QString scheme = target.url.scheme().toLower();
        FUZZ_CHECK(scheme == QLatin1String("http") || scheme == QLatin1String("https"));
        FUZZ_CHECK(!target.url.host().isEmpty());
        break;
    }
    case HostUrl::LocalPdf:
        FUZZ_CHECK(target.url.isLocalFile() && QFileInfo(target.url.toLocalFile()).isFile());
        FUZZ_CHECK(HostUrl::NamesLocalPdf(text));
        break;
    }
    FUZZ_CHECK(!target.pdfMissing || target.kind == HostUrl::Refused);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DocRecord rec;
    FUZZ_CHECK(DocRecord::Decode(Record(data, size), rec));

    const CookieField field = CookieField::Split(rec.cookie);
    FUZZ_CHECK(rec.cookie.startsWith(field.cookie) && !field.cookie.contains(kListSeparator));
    FUZZ_CHECK(field.listData.isEmpty() || rec.cookie.contains(kListSeparator + field.listData));
    FUZZ_CHECK(!field.listData.contains(kListSeparator));
    Cookies(field.cookie);

    // The list data goes into one statement, which no line end may break.
    FUZZ_CHECK(!HasLineEnd(ReportPage::ListDataCall(field.listData)));

    Address(rec.url);
    rec.DecodedName();
    if (IsPlainPickCode(rec.pick))
        FUZZ_CHECK(rec.pick.size() <= 31 && rec.pick.toUtf8().size() == rec.pick.size());
    return 0;
}
