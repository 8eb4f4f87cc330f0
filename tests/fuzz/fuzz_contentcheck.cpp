// Fuzz target for the content check's reply and what becomes of it: the
// reply parser, the verdict record the players keep as their last error
// (built from the reply, read back by the error displays and the photo
// viewer's tip), the text shown for it and the appeal page it links to.
#include "appeal.h"
#include "fuzzcheck.h"
#include "playerror.h"
#include "playerrortext.h"
#include "requester.h"
#include "serviceconfig.h"
#include "supervisionrecord.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

// The shown text: the escaped message, and at most the appeal link as markup.
void Shown(const QString& record, const SupervisionRecord& verdict) {
    for (const PlayErrorTexts& texts : {PlayErrorTexts::Video(), PlayErrorTexts::Music()}) {
        QString html = PlayErrorText(PLAY_ERROR_FORBIDDEN, record, texts);
        const QString link = Appeal::LinkHtml(verdict, texts.linkStyle);
        FUZZ_CHECK(link.isEmpty() == !verdict.Appealable());
        if (!link.isEmpty()) {
            FUZZ_CHECK(html.endsWith(link));
            html.chop(link.size());
        }
        FUZZ_CHECK(!html.contains(QLatin1Char('<')) && !html.contains(QLatin1Char('>')));
    }
}

// Text as it reads back from UTF-8 (a lone surrogate becomes U+FFFD).
QString Utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return QString::fromUtf8(bytes.constData(), bytes.size());
}

// The appeal page stays on the web host, with the verdict's fields as they
// were.
void AppealPage(const SupervisionRecord& verdict) {
    const QString base = ServiceConfig::Current().webBase;
    const QUrl page(Appeal::Url(base, Appeal::Param(verdict)), QUrl::StrictMode);
    FUZZ_CHECK(page.isValid() && page.host() == QUrl(base).host() && page.scheme() == QUrl(base).scheme());
    const QUrlQuery query(page);
    FUZZ_CHECK(query.queryItemValue(QStringLiteral("ct")) == QLatin1String("public_share"));
    FUZZ_CHECK(query.queryItemValue(QStringLiteral("file_id"), QUrl::FullyDecoded) == Utf8(verdict.fileId));
    FUZZ_CHECK(query.queryItemValue(QStringLiteral("appeal_unique_ids"), QUrl::FullyDecoded) == Utf8(verdict.appealIds));
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int code = -7;
    QString message = QStringLiteral("unchanged"), appealIds, label;
    if (Requester::getInstance()->ParseForbidden(FuzzBytes(data, size), code, message, appealIds, label) < 0) {
        FUZZ_CHECK(code == -7 && message == QLatin1String("unchanged"));
        return 0;
    }
    // Every text field holds text of the reply (in use the file's id and
    // hash come from the host, outside input too), so each meets "@", "%"
    // and escapes of the service's own; every verdict reads back whole.
    const SupervisionRecord built{message, code, label, message, appealIds, label};
    const QString record = built.Build();
    FUZZ_CHECK(!record.split(QStringLiteral("@@@")).join(QString()).contains(QLatin1Char('@')));
    const SupervisionRecord verdict = SupervisionRecord::Parse(record);
    FUZZ_CHECK(verdict.complete && verdict.code == code && verdict.message == message);
    FUZZ_CHECK(verdict.fileId == label && verdict.sha1 == message);
    FUZZ_CHECK(verdict.appealIds == appealIds && verdict.label == label);
    Shown(record, verdict);
    AppealPage(verdict);
    return 0;
}
