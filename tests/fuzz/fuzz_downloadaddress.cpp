// Fuzz target for the download-address reply of the photo viewer's client:
// an address only from a text "data" of a reply without an error number.
#include "fuzzcheck.h"
#include "requester.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body = FuzzBytes(data, size);
    QString url = QStringLiteral("before");
    if (Requester::ParseURL(body, url) < 0) {
        FUZZ_CHECK(url == QLatin1String("before"));
        return 0;
    }
    const QJsonObject reply = QJsonDocument::fromJson(body).object();
    FUZZ_CHECK(reply.value(QLatin1String("data")).toString() == url);
    return 0;
}
