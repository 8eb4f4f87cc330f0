// Fuzz target for what the document viewer's pages hand it: the web
// channel's download task list (also the "download" cookie's value) and
// upload parameter, each into the record for the host, and the addresses
// pages open (play pages and their pick codes, the report page, the frame
// requests the interceptor blocks).
#include "common.h"
#include "fuzzcheck.h"
#include "jsinterface.h"
#include "mainrecord.h"
#include "pagecookies.h"
#include "pickcode.h"
#include "playpage.h"
#include "reportpage.h"
#include "serviceconfig.h"
#include "twebengineurlrequestinterceptor.h"

#include <QUrl>

namespace {

// The record as the host reads it.
MainRecord Sent(const MainRecord& record) {
    MainRecord back;
    FUZZ_CHECK(MainRecord::Decode(record.Encode(), back));
    return back;
}

void Download(const QString& text) {
    MainRecord record;
    if (!JsInterface::BuildDownload(text, record))
        return;
    FUZZ_CHECK(record.operate == OPERATE_DOWNLOAD && record.list.size() <= kMaxDownloadEntries);
    FUZZ_CHECK(record.count >= record.list.size());
    const MainRecord sent = Sent(record);
    FUZZ_CHECK(sent.count == record.count && sent.list.size() == record.list.size());
    for (int i = 0; i < record.list.size(); ++i) {
        const DownloadEntry& entry = record.list.at(i);
        FUZZ_CHECK(!entry.name.isEmpty() && IsPlainPickCode(entry.pick));
        FUZZ_CHECK(sent.list.at(i).pick == entry.pick && sent.list.at(i).dir == entry.dir);
        // Names are cut to their field on a character boundary.
        const QByteArray name = sent.list.at(i).name.toUtf8();
        FUZZ_CHECK(!name.isEmpty() && entry.name.toUtf8().startsWith(name));
    }
}

void Upload(const QString& text) {
    MainRecord record;
    if (!JsInterface::BuildUpload(text, record))
        return;
    FUZZ_CHECK(record.operate == OPERATE_UPLOAD && !record.ids.contains(QChar(0)));
    // The whole parameter reaches the host, never a cut one.
    FUZZ_CHECK(Sent(record).ids == record.ids);
}

void Addresses(const QString& text) {
    const ServiceConfig config = ServiceConfig::Current();
    const QUrl url(text);
    const QString pick = PlayPage::PickCode(url);
    FUZZ_CHECK(pick.isEmpty() || IsPlainPickCode(pick));
    PlayPage::Is(url, config);
    ReportPage::Is(url, config);
    for (const auto type : {QWebEngineUrlRequestInfo::ResourceTypeMainFrame,
                            QWebEngineUrlRequestInfo::ResourceTypeSubFrame,
                            QWebEngineUrlRequestInfo::ResourceTypeScript}) {
        if (TWebEngineUrlRequestInterceptor::Blocks(type, url, config))
            FUZZ_CHECK(type != QWebEngineUrlRequestInfo::ResourceTypeScript);
    }
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    const QString text = QString::fromUtf8(bytes.constData(), bytes.size());
    Download(text);
    Download(PageCookies::Text(bytes));
    Upload(text);
    Addresses(text);
    return 0;
}
