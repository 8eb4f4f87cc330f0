/*
 * Receives the download and upload calls a page makes over the web channel and turns them into
 * host records. Each call first passes Serves, which checks the main frame's current origin; then
 * its percent-encoded argument is decoded and validated into a MainRecord, and the record goes to
 * the main window's NotifyDownloadList or NotifyUpload. A refusal is only logged, and the page
 * gets no answer either way.
 */
#include "jsinterface.h"

#include "common.h"
#include "log.h"
#include "mainrecord.h"
#include "mainwindow.h"
#include "pickcode.h"
#include "requester.h"
#include "serviceconfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>

namespace {

constexpr int kIdsBytes = static_cast<int>(sizeof(St_MainInfor::ids)) - 1;

void Refused(const char* call, const QString& why) {
    LogManager::GetInstance()->Msg(3, "%s refused: %s", call, why.toUtf8().constData());
}

bool Fail(QString* why, const QString& text) {
    if (why)
        *why = text;
    return false;
}

}   // namespace

JsInterface::JsInterface(QWebEnginePage* page, QObject* parent) : QObject(parent), m_page(page) {}

// Arguments arrive percent-encoded; decoding yields the raw UTF-8 bytes. Text that holds no "%XX"
// passes through unchanged.
QByteArray JsInterface::PageBytes(const QString& str) {
    return QByteArray::fromPercentEncoding(str.toUtf8());
}

bool JsInterface::BuildDownload(const QString& str, MainRecord& record, QString* why) {
    const QByteArray json = PageBytes(str);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Only the outer shape is checked here: an object with a "list" array. Requester::GetFileList
    // fills the record's entries from the same bytes.
    if (error.error != QJsonParseError::NoError || !doc.isObject() ||
        !doc.object().value(QLatin1String("list")).isArray())
        return Fail(why, QStringLiteral("not a task list"));
    record = MainRecord();
    record.operate = OPERATE_DOWNLOAD;
    Requester::GetFileList(json, record);
    // One bad entry refuses the whole list; no partial record is handed over.
    for (const DownloadEntry& entry : qAsConst(record.list)) {
        if (entry.name.isEmpty() || entry.name.contains(QChar(0)))
            return Fail(why, QStringLiteral("an entry without a usable name"));
        if (!IsPlainPickCode(entry.pick))
            return Fail(why, QStringLiteral("an entry without a plain pick code"));
    }
    return true;
}

bool JsInterface::BuildUpload(const QString& str, MainRecord& record, QString* why) {
    const QByteArray bytes = PageBytes(str);
    // Cheap checks come first, and the size check precedes parsing, so oversized text is never
    // parsed.
    if (bytes.trimmed().isEmpty())
        return Fail(why, QStringLiteral("empty upload parameter"));
    if (bytes.contains('\0'))
        return Fail(why, QStringLiteral("a NUL in the upload parameter"));
    if (bytes.size() > kIdsBytes)
        return Fail(why, QStringLiteral("the upload parameter needs %1 bytes, the record holds %2")
                             .arg(bytes.size())
                             .arg(kIdsBytes));
    QJsonParseError error;
    // The parsed document is discarded; only whether parsing succeeded matters, and the exact
    // bytes the page sent go into ids.
    QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return Fail(why, QStringLiteral("the upload parameter is not JSON"));
    record = MainRecord();
    record.operate = OPERATE_UPLOAD;
    record.ids = QString::fromUtf8(bytes);
    return true;
}

bool JsInterface::Serves(const char* call) const {
    // The channel does not say which frame a call comes from. Its transport
    // lives in the main frame's document, and the page carries the channel
    // only while that document is a service one; the main frame's address
    // is checked again here, at the call.
    const QUrl url = m_page ? m_page->url() : QUrl();
    // Logs the offending origin cut to 200 characters, so a long address cannot flood the log.
    if (ServiceConfig::Current().IsServiceWebOrigin(url))
        return true;
    Refused(call, QStringLiteral("the page is not on a service web origin (%1)")
                      .arg(ServiceConfig::OriginOf(url).left(200)));
    return false;
}

void JsInterface::HandOverDownload(const QString& str) {
    MainRecord record;
    QString why;
    if (!BuildDownload(str, record, &why)) {
        Refused("DownloadTask", why);
        return;
    }
    // Without a main window the checked record is dropped silently.
    if (IMainWindow* window = getMainWindow())
        window->NotifyDownloadList(record);
}

// Same gate as UploadTask, with the building and handing over left to HandOverDownload.
void JsInterface::DownloadTask(const QString& str) const {
    if (Serves("DownloadTask"))
        HandOverDownload(str);
}

void JsInterface::UploadTask(const QString& str) const {
    if (!Serves("UploadTask"))
        return;
    MainRecord record;
    QString why;
    if (!BuildUpload(str, record, &why)) {
        Refused("UploadTask", why);
        return;
    }
    if (IMainWindow* window = getMainWindow())
        window->NotifyUpload(record);
}
