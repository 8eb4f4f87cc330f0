// The object the service's pages reach through the web channel, registered
// as "JsInterface": a page's download list and upload request become
// records for the host (operate 1 and 10), sent by the main window
// (IMainWindow). It serves only a page whose main frame is on a service web
// origin, checked at every call (the channel does not tell the calling
// frame; its transport is in the main frame only); text from the page is
// read as UTF-8 and percent-decoded, and checked before a record is built.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWebEnginePage;
struct MainRecord;

class JsInterface : public QObject {
    Q_OBJECT

public:
    // `page`: the page whose channel carries the object.
    explicit JsInterface(QWebEnginePage* page, QObject* parent = nullptr);

    // A JSON task list {"list":[{"n":name,"pc":pick,"is_dir":bool}],...}.
    Q_INVOKABLE void DownloadTask(const QString& str) const;
    // The upload parameter, a JSON text.
    Q_INVOKABLE void UploadTask(const QString& str) const;

    // Hands a task list to the window without a page check: the cookie
    // watcher, which checks the cookie's domain itself.
    static void HandOverDownload(const QString& str);

    // The page's text as bytes: UTF-8, then percent-decoded.
    static QByteArray PageBytes(const QString& str);
    // The download record of a task list; false with `why` when the text is
    // not a task list or an entry has no name or no plain pick code. A list
    // of more than 115 entries is built (its count says so) and refused by
    // the window.
    static bool BuildDownload(const QString& str, MainRecord& record, QString* why = nullptr);
    // The upload record; false with `why` for a parameter that is empty,
    // not JSON, holds a NUL or does not fit the record.
    static bool BuildUpload(const QString& str, MainRecord& record, QString* why = nullptr);

private:
    bool Serves(const char* call) const;

    QPointer<QWebEnginePage> m_page;
};
