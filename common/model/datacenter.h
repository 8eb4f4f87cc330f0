// The viewer's session store, shared by all its threads (GUI, play-URL,
// demux, decode, render, history loading). Every accessor copies values in
// or out under one of three mutexes and never holds it across I/O or a call
// into other code:
//   m_mutex         scalar values, current id, name and folder id, setting
//                   bits, host version and user agent;
//   m_dirMutex      the play list, the play mode, the transcoding record,
//                   push-all and the untranscoded count;
//   m_historyMutex  the history node.
// Lock order: m_dirMutex before m_historyMutex, m_dirMutex before m_mutex;
// nothing takes m_dirMutex or m_historyMutex while holding m_mutex. The
// login and account records are guarded by their holders' own mutexes,
// never taken while a data-center mutex is held. Node pointers never leave
// the data center: lookups copy values and GetDir hands out a deep copy.
// The subtitle list, the image caches and the style sheets belong to the GUI
// thread alone and have no lock.
#pragma once

#include "dirnode.h"
#include "logindata.h"
#include "playerror.h"
#include "subtitle.h"
#include "userabnormaldata.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QPixmap>
#include <QString>
#include <functional>
#include <map>
#include <memory>

class CFileNode;
class ISubtitleService;
class ISubtitleStore;

class DataCenter {
public:
    // Created on the first call, from any thread; lives until the process ends.
    static DataCenter* getInstance();
    static void destroyInstance();
    void init() {}
    void destroy() {}

    DataCenter(const DataCenter&) = delete;
    DataCenter& operator=(const DataCenter&) = delete;

    // What differs between the programs' data centers; set at start-up.
    struct Options {
        // The music player's list: next and previous wrap around its ends,
        // the move at the end of a song follows the play mode, and no move
        // waits for transcoding. Otherwise (the video player) moves stop at
        // the ends of the list.
        bool playModes = false;

        static Options Video();
        static Options Music();
    };
    void SetOptions(const Options& options);

    // Volume 0..100. The previous volume becomes the last volume, except
    // that a previous volume of 0 leaves 50 to return to.
    void SetVolume(int volume);
    int GetVolume() const;
    int GetLastVomume() const;
    // Speed factor 0.5..4.0; a value that is not a number is refused.
    void SetSpeed(float speed);
    float GetSpeed() const;
    // Play time in milliseconds up to which the demuxer has read.
    void SetBufferTime(qint64 time);
    qint64 GetBufferTime() const;

    // Last error: the code and its text, stored and read in one step.
    void SetLastError(int error, const QString& msg);
    int GetLastError(QString& msg) const;
    // An error about one file: `fileId` names it, so that the session acts
    // on it only while that file is the one to play. The plain setter
    // leaves the file id empty (an error about no file in particular).
    void SetLastError(int error, const QString& msg, const QString& fileId);
    int GetLastError(QString& msg, QString& fileId) const;
    // Clears the last error when it is still `error` with `msg`; false
    // when a newer one replaced it meanwhile.
    bool ClearLastError(int error, const QString& msg);

    // Host setting bits: 0 test environment, 1 https, 2 encrypted requests.
    void SetSetting(int setting);
    int GetSetting() const;   // the three bits, read together
    bool isRcEnvironment() const;
    bool isHttpsRequest() const;
    bool isEncryptRequest() const;
    // Stores the host version and rebuilds the User-Agent from it; control
    // characters never reach the User-Agent.
    void SetMainAppVersion(const QString& version);
    QString GetMainAppVersion() const;
    QString GetUserAgent() const;   // "" until the first host record

    // The transcoding record, replaced and read whole; `id` names its file.
    void SetTranscodeInfor(const QString& id, int count, int time, int priority, int status, int result);
    void GetTranscodeInfor(QString& id, int& count, int& time, int& priority, int& status, int& result) const;
    void SetPushAll(bool pushAll);
    bool GetPushAll() const;
    void SetNoTransNum(int num);
    int GetNoTransNum() const;

    // Takes ownership of `node` (a file node picked in the watch history)
    // and deletes the node held before; the node already held is kept.
    void SetHistoryNode(CNode* node);

    void GetLoginInfor(CLoginInfor& logInfor) const;
    void SetLoginInfor(const CLoginInfor& logInfor);
    // What every host record carries: the login (the cookie text as the
    // "cookie" header, the user id, the extended recycle-bin flag), the
    // setting bits and the host version.
    void SetHostLogin(const QString& user, const QString& cookie, int setting, const QString& version,
                      bool extendedRecycle = false);
    void GetLogoutInfor(CLogoutInfor& logout) const;
    void SetLogoutInfor(const CLogoutInfor& logout);
    void GetUserAbnormalData(CUserAbnoramlInfor& user) const;
    void SetUserAbnormalData(const CUserAbnoramlInfor& user);

    // The play list: deep copies out and in. GetDir also gives the play
    // list's stamp, which changes whenever the play list is replaced or a
    // child removed, but not when the host's pages append to it.
    void GetDir(CDirNode& dirNode, quint64* stamp = nullptr) const;
    void SetDir(const CDirNode& dirNode);
    // Brings `copy`, taken by GetDir with `stamp`, up to date by copying only
    // the children appended since (CDirNode::FollowAppends). False, with
    // `copy` untouched, when the play list changed otherwise since: take a
    // new copy with GetDir then.
    bool FollowDir(CDirNode& copy, quint64 stamp) const;

    // The host's list records bring a folder in pages of up to
    // kHostPageEntries entries. The play list keeps at most
    // kMaxFolderPages pages' worth; entries past that are dropped (logged).
    static constexpr int kHostPageEntries = 1000;
    static constexpr int kMaxFolderPages = 20;
    static constexpr int kMaxFolderEntries = kHostPageEntries * kMaxFolderPages;
    // One page of the host's folder `parent`, whose entries are the children
    // of `page`: they are moved into the play list, never copied, and the
    // play list is never copied either. With `newList` the play list becomes
    // that folder; otherwise the entries are appended when the play list is
    // that folder. The entries taken are added to the total and counted in
    // the result; -1 (nothing changed) for a further page of a folder that
    // is not the play list. Entries not taken stay in `page`. A new list of
    // the folder that is the play list already (the host sending it again)
    // keeps what was learned about its files: an entry of a file the list
    // held, with the same pick code, takes over that file's play parameter
    // and watch position (CFileNode::KeepSessionOf), also in the list's
    // later pages.
    int TakeHostPage(const QString& parent, bool newList, CDirNode& page);
    void GetDirId(QString& id) const;
    int GetItemCount() const;   // the announced total
    int IndexOfId(const QString& id) const;
    // Removes and deletes the play-list child at `index`; nothing when there
    // is none. The announced total stays.
    void RemoveDirChild(int index);
    // The same for the child with file id `id`: false when there is none.
    bool RemoveDirChildById(const QString& id);
    // Removes and deletes, in place, the play-list children whose id an
    // earlier child has; how many went.
    int RemoveRepeatedIds();

    // The photo viewer's cache root: "<cache folder>/<user id>/photo", the
    // user's folder and the root private (mode 0700) and made when missing.
    // "" (with a logged refusal) when the login's user id is not a plain
    // decimal id or the folders cannot be made safely: then there is no
    // cache at all.
    QString GetExecutePath() const;
    // Whether `userId` may name a folder: 1 to 20 decimal digits.
    static bool IsPlainUserId(const QString& userId);

    // The file that should play. Setting it also tells the main window to
    // drop its resume position (outside the locks).
    void SetCurrentId(const QString& id);
    QString GetCurrentId() const;
    void SetParentId(const QString& id);
    QString GetParentId() const;
    void SetCurrentName(const QString& name);
    QString GetCurrentName() const;

    // Lookups by file id: the first play-list child with the id, else the
    // history node. "File" lookups count file nodes only. Getters leave
    // their outputs unchanged and setters do nothing when nothing matches,
    // except that GetParam then sets `time` to 0.
    void GetParam(const QString& id, QString& param, qint64& time) const;
    // The play list only: 1 with the file's play parameter (possibly
    // empty), or 0 with `param` untouched when no child has the id.
    int GetParam(const QString& id, QString& param) const;
    void SetParam(const QString& id, const QString& param);
    void GetPickCode(const QString& id, QString& pickCode) const;
    // The current file's id and pick code; false when there is no current
    // file or it has no pick code.
    bool GetCurrentPickCode(QString& id, QString& pickCode) const;
    void SetPickCode(const QString& id, const QString& pickCode);
    void GetSha1(const QString& id, QString& hash) const;      // file
    void SetSha1(const QString& id, const QString& hash);      // file
    void GetWatchTime(const QString& id, int& watch_time, bool& watch_end) const;   // file
    // Also marks the position as known (the service's, or saved there).
    void SetWatchTime(const QString& id, int watch_time, bool watch_end);           // file
    // Whether the file's watch position is known (CFileNode::GetWatchKnown);
    // false when no file has the id.
    bool IsWatchKnown(const QString& id) const;   // file
    // SetWatchTime while the position is not known yet (a lookup's answer
    // does not replace a position saved meanwhile).
    void SetWatchTimeIfUnknown(const QString& id, int watch_time, bool watch_end);   // file
    void GetName(const QString& id, QString& name) const;
    void GetPid(const QString& id, QString& pid) const;
    // The play list only, no history fallback.
    void SetTransLoaded(const QString& id, bool transloaded);
    bool GetTransLoaded(const QString& id) const;

    // Make the next / previous play-list entry current (no wrap). GoNext
    // does nothing while the last error is PLAY_ERROR_TRANSCODING. With the
    // play-mode option both wrap around the list's ends instead (a current
    // id not in the list moves to the first / last entry) and GoNext never
    // waits; an empty list changes nothing.
    void GoNext();
    void GoLast();
    // The move after a song: `autoSwitch` is true at the end of a song or
    // after a song could not play, false for the next button. With the
    // play-mode option an automatic move follows the mode: list loop as
    // GoNext(), random any entry of the list (the current one too), single
    // repeat keeps the current id and runs the repeat hook. Without the
    // option it is GoNext().
    void GoNext(bool autoSwitch);
    // The automatic move after song `endedId` ended or could not play:
    // GoNext(true), made only while `endedId` is still the current id (the
    // two compared and the move made under the same locks). A song chosen
    // before it (the next button, the list, the host) is kept, in every
    // play mode: nothing moves and single repeat runs no hook.
    void GoNextAfter(const QString& endedId);
    // The play mode (PLAY_MODE_*, 0 at start); any value is kept, and one
    // other than list loop or random counts as single repeat.
    int GetPlayMode() const;
    void SetPlayMode(int mode);
    // What single repeat runs to start the current song again (the media
    // session's seek to 0); registered once at start-up. It is called
    // from the thread of the move, outside the data center's locks.
    void SetRepeatHook(std::function<void()> hook);

    // Subtitles the service offers for the current video; the selected one
    // (autoLoad) is the one shown. GUI thread only.
    // Keeps `subtitles` only while `id` is the current play id; true when kept.
    bool SetSubtitle(const QString& id, const QList<Subtitle>& subtitles);
    void GetSubtitle(QList<Subtitle>& subtitles) const;
    void ResetSubtitle();
    // Toggles subtitle `serial` (at most one stays selected), tells the
    // service the choice for the current file and loads it.
    void SelectSubtitle(int serial);
    // Downloads the selected subtitle into the subtitle store, or resets the
    // store when none is selected or the download fails. A download that
    // ends after the current file changed, or after a newer load began, is
    // dropped: the store is left to the newer load.
    void LoadDefaultSubtitle();
    // The store the loader fills; registered once at start-up.
    void SetSubtitleStore(ISubtitleStore* store);
    // The service calls the loader makes; registered once at start-up.
    void SetSubtitleService(ISubtitleService* service);

    // Image caches, one per screen density, keyed by lower-case image name.
    // GUI thread only. LoadPixmap fills them once from ":/img/"; a program
    // whose images lie in one folder per density (the document viewer's
    // ":/img/x1/", ":/img/x2/", ":/img/x3/") names the three folders.
    void LoadPixmap();
    void LoadPixmap(const QString& x1Folder, const QString& x2Folder, const QString& x3Folder);
    // The cached image for an image name or a file extension; a miss gives
    // the cache's "unknown" image (empty when there is none). The pointer
    // stays valid for the life of the process; never delete it.
    void GetPixmap(const QString& key, QPixmap*& pixmap, bool big);
    // The cache (1, 2 or 3) for a screen of device-pixel ratio `ratio`;
    // `big` asks for one density higher.
    static int CacheForRatio(qreal ratio, bool big);
    // The cache key of an image file name ("" for a name that gives none)
    // and the density its name marks ("@2x", "@3x"; otherwise 1).
    static QString PixmapKey(const QString& fileName, int* density = nullptr);
    // The image name for a key: extensions of the file-type tables map to
    // their type's icon, "tar" to "rar"; other keys stay as they are.
    static QString IconName(const QString& key);

    // Scroll-bar style sheets of the lists, read once from ":/qss/".
    void GetVScrollStyle(QString& style);
    void GetHScrollStyle(QString& style);

private:
    DataCenter();
    ~DataCenter();

    // Runs `fn` on the node the lookup rule finds, holding m_dirMutex and,
    // for the history node, m_historyMutex. False when nothing matched.
    bool WithNode(const QString& id, bool fileOnly, const std::function<void(CNode*)>& fn) const;
    bool WithFile(const QString& id, const std::function<void(CFileNode*)>& fn) const;
    // Moves the current id by `step` along the play list, around its ends
    // when `wrap`; true when it moved. With `from`, only while the current
    // id is `*from`.
    bool Move(int step, bool wrap, const QString* from = nullptr);
    // GoNext(), from `*from` only when `from` is given.
    void StepForward(const QString* from);
    // GoNext(bool) and GoNextAfter.
    void MoveByMode(bool autoSwitch, const QString* from);
    bool PlayModes() const;
    static void DropRetainPosition();
    // Moves the play list's files with something learned about them into
    // m_earlierFiles (holding m_dirMutex).
    void KeepEarlierFiles();
    // A play-list stamp never given before in this process (never 0).
    static quint64 NewDirStamp();

    // Loads the images of folder `path` into cache `type` (1, 2 or 3).
    void LoadPixmapByPath(const QString& path, int type);
    QMap<QString, QPixmap>& PixmapCache(int type);
    static bool IsCode(const QString& key);
    static bool IsTable(const QString& key);
    static bool IsDocument(const QString& key);
    static bool IsPpt(const QString& key);
    static bool IsText(const QString& key);
    static void ReadStyle(const QString& resource, QString& cache);
    static bool OnGuiThread();

    CLoginData m_loginData;
    CDirNode m_dirNode;
    quint64 m_dirStamp = NewDirStamp();   // see GetDir; m_dirMutex
    // Files of the play list that a new list of the same folder replaced,
    // with what was learned about them, until an entry of theirs comes
    // again (TakeHostPage); m_dirMutex.
    std::map<QString, std::unique_ptr<CFileNode>> m_earlierFiles;
    CNode* m_currentHistoryNode = nullptr;
    int m_volume = 50;
    int m_lastVolume = 50;
    float m_speed = 1.0f;
    mutable QMutex m_mutex;
    mutable QMutex m_dirMutex;
    mutable QMutex m_historyMutex;
    QString m_currentPlayId;
    QString m_currentName;
    int m_error = PLAY_ERROR_NONE;
    QString m_errorMsg;
    QString m_errorFileId;
    qint64 m_bufferTime = 0;
    QString m_transid;
    int m_count = 0;
    int m_time = 0;
    int m_priority = 0;
    int m_status = 0;
    int m_result = 0;
    bool m_pushAll = false;
    int m_noTransNum = 0;
    int m_mode = 0;
    Options m_options;
    std::function<void()> m_repeatHook;
    bool m_bRcEnvir = false;
    bool m_bHttpsRequest = false;
    bool m_bEncryptRequest = false;
    QString m_strMainVersion;
    QString m_strUserAgent;
    QString m_parentId;
    CUserAbnormalData m_userAbnormalData;

    // GUI thread only.
    QString m_vStyle;
    QString m_hStyle;
    qreal m_dpiRatio = 1.0;
    QMap<QString, QPixmap> m_x1PixmapMap;
    QMap<QString, QPixmap> m_x2PixmapMap;
    QMap<QString, QPixmap> m_x3PixmapMap;
    QList<Subtitle> m_listSubtitles;
    ISubtitleStore* m_subtitleStore = nullptr;
    ISubtitleService* m_subtitleService = nullptr;
    // Subtitle loads begun; a download compares it when it ends.
    quint64 m_subtitleLoads = 0;
};
