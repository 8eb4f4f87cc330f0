// Fuzz target for the document preview's reply: the preview page's address
// on success, the service's message on a refusal, nothing touched
// otherwise.
#include "fuzzcheck.h"
#include "requester.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QString url = QStringLiteral("before"), message = QStringLiteral("before");
    const int rc = Requester::ParsePreviewURL(FuzzBytes(data, size), url, message);
    FUZZ_CHECK(rc == 1 || rc == -1);
    if (rc == 1)
        FUZZ_CHECK(!url.isEmpty() && message == QLatin1String("before"));
    else
        FUZZ_CHECK(url == QLatin1String("before"));
    return 0;
}
