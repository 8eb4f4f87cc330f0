// The service operations. Each makes one blocking request on the caller's
// thread with a CRequestHttps of its own and parses the JSON reply; results
// other threads need are stored in the data center.
#pragma once

#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class Requester : public QObject {
    Q_OBJECT

public:
    // Created on first use from any thread; lives until the process ends.
    static Requester* getInstance();

    // Play parameter of file `id` into `param`; failures go to the data
    // center's last error and to `message`.
    void GetPlayParam(QString id, QString& param, QString& message);
    // Transcoding record of the video with hash `sha1`; 0 or -1.
    int GetVideoTransCode(QString sha1, int& count, int& time, int& priority, int& status, int& result);
    // Priority transcoding of one video; the reply's "state".
    bool PushTranscode(QString pickCode);
    // The untranscoded videos next to file `id`; 0 or -1.
    int GetNoTranscodedIds(QString id, int& total, QStringList& ids);
    // Pushes `ids` to the transcoding queue; the reply's "state".
    bool PushToTranscodeQueue(QStringList& ids);

    // Stores the watch position of a video (whole seconds, watched to the
    // end); 0 without sending for a negative position, else 0 or -1.
    int UpdateWatchProcess(QString pickcode, int seconds, bool watch_end);

    // A form body: each value percent-encoded, pairs joined by "&".
    using Form = QVector<QPair<QString, QString>>;
    static QByteArray FormBody(const Form& pairs);

private:
    Requester() = default;
    // The login headers and the user id of the current login.
    static QMap<QString, QString> LoginHeaders(QString* userId = nullptr);
    // GET of `base` + `path` with the query `form`; the transport result.
    static int GetQuery(const QString& base, const QString& path, const Form& form, QByteArray& reply);
    // POST of a form body to `base` + `path`; the transport result.
    static int PostForm(const QString& base, const QString& path, const Form& form, QByteArray& reply,
                        bool typed = false);
};
