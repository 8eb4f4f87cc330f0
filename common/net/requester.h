// The service operations. Each makes one blocking request on the caller's
// thread with a CRequestHttps of its own and parses the JSON reply; results
// other threads need are stored in the data center.
#pragma once

#include "requesthttps.h"
#include "subtitle.h"
#include "subtitleservice.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class CDirNode;
class CNode;
struct MainRecord;

class Requester : public QObject, public ISubtitleService {
    Q_OBJECT

public:
    // Created on first use from any thread; lives until the process ends
    // unless destroyInstance is called.
    static Requester* getInstance();
    // Deletes the instance (no other thread may be using it); the next
    // getInstance makes a new one.
    static void destroyInstance();
    void init() {}
    void destroy() {}

    // Which codes of the content check reject a file: the players allow 0
    // and 430004, the photo viewer allows 0 only.
    enum class SupervisionRule { AllowListed, OnlyZero };

    // What differs between the programs' service clients; set once at
    // start-up, before any request.
    struct Options {
        // GetPlayParam asks the music play endpoint (else the video one).
        bool musicPlay = false;
        // How every request of the operations is sent.
        CRequestHttps::Options request;
        // GetNoTranscodedIds: any non-zero number in "state" is success
        // (else only 1 or true).
        bool untranscodedAnyState = false;
        // PushToTranscodeQueue: every id is followed by a comma, "a,b,"
        // (else commas only between ids).
        bool idListTrailingComma = false;
        // The codes IsForbidden lets through.
        SupervisionRule supervision = SupervisionRule::AllowListed;

        static Options Video();
        static Options Music();
        static Options Photo();
    };
    static void SetOptions(const Options& options);
    static Options GetOptions();

    // Play parameter of file `id` into `param`; failures go to the data
    // center's last error and to `message`. The video player's asks the
    // video play endpoint for the encoded parameter of a file of the play
    // list. The music player's makes sure the song's pick code is known (the file's
    // details when the list lacks it), runs the content check and then asks
    // the music play endpoint for the song's URL; a refusal is last error 3,
    // named after the song.
    void GetPlayParam(QString id, QString& param, QString& message);
    // The music content check of song `id`: true when the service blocks
    // it. Only a blocked song gets an error, named after the song: 7 for
    // codes 2002 and 2003 (the content-supervision record, or no text when
    // the service sent none), 6 with the service's text for any other code.
    // An allowed song changes nothing, whatever text the reply carried. An
    // empty pick code gives false without a request.
    bool HandleForbiddent(QString id, QString pick, QString sha1);
    // Transcoding record of the video with hash `sha1`; 0 or -1.
    int GetVideoTransCode(QString sha1, int& count, int& time, int& priority, int& status, int& result);
    // Priority transcoding of one video; the reply's "state".
    bool PushTranscode(QString pickCode);
    // The untranscoded videos next to file `id` (each id once, empty ids
    // skipped); 0 or -1. The outputs change only on a successful reply.
    int GetNoTranscodedIds(QString id, int& total, QStringList& ids);
    // Pushes `ids` to the transcoding queue; the reply's "state".
    bool PushToTranscodeQueue(QStringList& ids);

    // Subtitles, history and watch progress.
    int GetSubtitle(QString pickcode, QList<Subtitle>& subtitles);
    int AttachSubtitle(QString pickCode, QString sid, QString& message) override;
    // Within `deadlineMs` when given, else the request's own deadline.
    int SetSubtitle(QString pickCode, QString fileid, int syncTime, QString message, int deadlineMs = 0);
    // Downloads a subtitle file into the user's private subtitle folder
    // ("kestusubtile.srt" or ".ass", replaced whole); its path, or "" when
    // the download or the write failed (the previous file then stays as it
    // was, never cut).
    QString SaveSubtitle(QString url) override;
    int LoadHisotryList(QList<CNode*>& list);
    // The transport result; `answered`, when given, learns whether the
    // service's answer was read (a JSON object; one with "state" false
    // stores no position): without it the position is not known.
    int GetWatchProcess(QString pickcode, int& seconds, bool& watch_end, bool* answered = nullptr);
    // Stores the watch position of a video (whole seconds, watched to the
    // end); 0 without sending for a negative position, else 0 or -1. A
    // `deadlineMs` above 0 is the whole request's time (else the API's).
    int UpdateWatchProcess(QString pickcode, int seconds, bool watch_end, int deadlineMs = 0);
    int DeleteHistory(QString pickcode);
    int ClearHistory();

    // Files, supervision and reachability.
    int GetDetailInfor(CNode* pNode);
    bool DeleteFiles(QStringList file_id_list, QString& message);
    // The content check of file `pick`: true when the service rejects it
    // (the reply's values in the out-arguments), by the options'
    // supervision rule. A check that cannot be made (no pick code, no
    // answer, no JSON) rejects nothing.
    bool IsForbidden(QString pick, int& msgCode, QString& msg, QString& appeal_unique_ids, QString& label);
    // Whether the upload host answered the last probe; at most one probe
    // per 5 s, the answer kept in between.
    bool IsOnline();
    // Parsers of GetDetailInfor and IsForbidden.
    int ParseDirDetail(QByteArray stream, CNode* pNode);
    int ParseForbidden(QByteArray stream, int& msgCode, QString& msg, QString& appeal_unique_ids, QString& label);

    // Folder listing and small helpers.
    bool IsSegmentSupported(QString url);
    // Whether a thumbnail named `hash` is in the thumbnail folder (see
    // ThumbRoot).
    bool IsExsit(QString hash);
    // A play reply: on success `param` = "decode=" and the reply's data
    // (percent-encoded; the login cookie never goes into it), else
    // `message` = the reply's error. 1, or -1 for a reply that is not JSON.
    int ParsePlay(QByteArray& result, QString& param, QString& message);

    // How a folder page is listed: the whole folder (files and folders,
    // two attempts), or only the pictures of the folder itself that the
    // thumbnail host can render: files with a thumbnail address, a type
    // word other than "raw", "svg" and "img" and at most kMaxListedPicture
    // bytes; one attempt, nothing sent without a login, and a reply
    // without "errno" counts as read.
    struct Listing {
        bool picturesOnly = false;
        static Listing Folder() { return {}; }
        static Listing Pictures() {
            Listing listing;
            listing.picturesOnly = true;
            return listing;
        }
    };
    static constexpr qint64 kMaxListedPicture = 52428800;
    // One 100-entry page of folder `id`; the folder's total.
    int LoadPage(QString id, int page, CDirNode& dirNode);
    // One 100-entry page of folder `id`'s pictures into `dirNode`: 1 when
    // it was read, -1 otherwise (`dirNode` unchanged).
    int LoadPicturePage(QString id, int page, CDirNode& dirNode);
    int ParseDir(QByteArray stream, QString id, int page, CDirNode& dirNode,
                 const Listing& listing = Listing::Folder());
    int ParseNode(QJsonObject jsonObj, CDirNode& dirNode, const Listing& listing = Listing::Folder());

    // The photo viewer's client (requesterphoto.cpp).
    // POSTs `params` (the caller's form body, UTF-8) for a download
    // address: 1 with `url` and the cookies the service set, -1 otherwise
    // (both left as they were). The int is not used.
    int GetDownloadAddr(int, QString params, QString& url, QList<QNetworkCookie>& cookies);
    // A download-address reply: 1 with `url` = its text "data", -1 for a
    // reply that is not JSON, a non-zero "errno" or no text "data".
    static int ParseURL(QByteArray body, QString& url);
    // 100-pixel thumbnails of `hashes` into the thumbnail folder, each
    // from the thumbnail host with the caller's tail of the same index; a
    // hash already there is not asked for, a failed one is skipped. Fewer
    // tails than hashes: nothing is fetched.
    void GetThumb(QList<QString> hashes, QList<QString> tails);
    // Stores `data` as the thumbnail `name` (whole-file replace, checked
    // name; only a picture is stored); 0.
    int SaveThumb(QByteArray data, QString name);
    // The thumbnail folder's root: the execute path when one is set, else
    // the user's picture cache; "" without either.
    QString ThumbRoot() const;
    // `page`, then every further page; 0 when stopped by `*pQuitFlag`.
    int GetDirNode(QString id, int page, CDirNode& dirNode, volatile bool* pQuitFlag);

    // Document viewer: a page's JSON task list ({"list":[{"n","pc","is_dir"}],
    // "ref_url"}) into the count and entries of a download record. The count
    // is the list's whole length; at most kMaxDownloadEntries entries are
    // filled. Text that is not a JSON object leaves the record untouched.
    static void GetFileList(const QByteArray& json, MainRecord& record);
    // Document viewer: the address of the preview page the service made for
    // document `pickCode`. 1 with `url` set; -1 on failure, with the
    // service's `message` when it sent one (a transport failure touches
    // neither). Blocking; a thread asked to stop gives up the request.
    static int GetPreviewURL(const QString& pickCode, QString& url, QString& message);
    // Its reply: {"code":0,"data":{"prew_url":U}} gives 1 and `url` = U; a
    // non-zero "code" gives -1 and `message`; anything else (not JSON, or
    // no address with code 0) gives -1 and touches nothing.
    static int ParsePreviewURL(const QByteArray& body, QString& url, QString& message);

    // A form body: each value percent-encoded, pairs joined by "&".
    using Form = QVector<QPair<QString, QString>>;
    static QByteArray FormBody(const Form& pairs);

private:
    Requester() = default;
    void GetVideoPlayParam(const QString& id, QString& param, QString& message);
    void GetMusicPlayParam(const QString& id, QString& param, QString& message);
    // The request options in force.
    static CRequestHttps::Options SendOptions();
    // The reply's top-level JSON object; false for anything else.
    static bool ParseObject(const QByteArray& body, QJsonObject& obj);
    // The reply's boolean "state"; false for a failed or unreadable reply.
    static bool StateOf(int transport, const QByteArray& body);
    // `base` + `path`, with `query` (values percent-encoded) when not empty.
    static QString Url(const QString& base, const QString& path, const Form& query = {});
    // Redirect-following send with the login headers; a POST carries the
    // form type, with "charset=UTF-8" when `typed`. Sent with `options`
    // (the options in force when none are given). The transport result.
    static int Follow(int method, const QString& url, const QByteArray& body, QByteArray& reply,
                      bool typed = false, bool noHttps = false);
    static int Follow(int method, const QString& url, const QByteArray& body, QByteArray& reply, bool typed,
                      bool noHttps, const CRequestHttps::Options& options);
    // The user's private folder for downloaded subtitles (mode 0700),
    // created when missing; "" when it cannot be made safely.
    static QString SubtitleFolder();
    // The login headers and the user id of the current login.
    static QMap<QString, QString> LoginHeaders(QString* userId = nullptr);
    static QString UserId();
    // The login headers, with the form's UTF-8 content type when `typed`.
    static QMap<QString, QString> RequestHeaders(bool typed);
    // GET of `base` + `path` with the query `form`; the transport result.
    // A `deadlineMs` above 0 is the whole request's time.
    static int GetQuery(const QString& base, const QString& path, const Form& form, QByteArray& reply,
                        int deadlineMs = 0);
    // POST of a form body to `base` + `path`; the transport result.
    static int PostForm(const QString& base, const QString& path, const Form& form, QByteArray& reply,
                        bool typed = false);

    static Requester* m_this;
    QString m_excutePath;          // root of the thumbnail folder; when empty, the picture cache
    qint64 m_lastCheckTime = 0;    // last reachability probe, seconds since the epoch
    bool m_bOnline = true;         // its answer
};

// Parser of DeleteFiles: the reply's "state", its "error" into `message`.
bool ParseDeleteFolderResponse(QByteArray stream, QString& message);
