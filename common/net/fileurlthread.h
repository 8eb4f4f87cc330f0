// The play-URL thread: every pass (500 ms) it looks at the file that should
// play now and, while that file has no fresh play parameter, asks the
// service for its details, the content check, the watch position, the play
// parameter and the transcoding state; a watch position it could not read
// is asked for again until it is known. It also pushes the folder's
// untranscoded videos to the transcoding queue once when the user asked for
// it. Results go into the data center, where the window's timers poll them;
// the music build also says when it stored a song's URL (paramStored), and
// the window wakes the loop when the current song lacks one (Wake), so that
// the next song neither waits for a pass nor for a check.
//
// The music player's build (Options::Music) only asks the music play
// operation for the URL of the current song, once every 10 s while it has
// none; a URL is kept for good: no untranscoded list, no ageing, no watch
// position, no transcoding state. A request for a song that is no longer
// the current one is given up at once (the loop then starts again for the
// song that is), so that a new choice never waits for a stalled request;
// a song whose refusal is the last error is not asked for again (the
// window moves on from it, clearing the error, or stays on it).
//
// The player window owns the one instance and points it at a folder with
// SetNode on the GUI thread; SetNode restarts the loop only for another
// folder, without waiting: the old loop is told to stop (a request in
// flight gives up) and the new one starts once it has ended. Quit() stops
// the loop at once, also inside a request. The thread is never killed.
#pragma once

#include "basethread.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QWaitCondition>
#include <atomic>

// Stop flag of the loop (1 stop, 0 run); written by the GUI thread.
extern std::atomic<int> g_geturl_quit;

class CFileUrlThread : public CBaseThread {
    Q_OBJECT

public:
    static constexpr int kPassMs = 500;               // pause between passes
    static constexpr qint64 kParamLifeSecs = 1800;    // a play parameter is fresh this long
    static constexpr qint64 kSameIdGapMs = 10000;     // one query per file per 10 s
    static constexpr int kStopWaitMs = 3000;          // the longest a stop may take
    static constexpr int kListTries = 3;              // reads of the untranscoded list
    static constexpr int kStaleCheckMs = 50;          // a request's song compared with the current one
    static constexpr qint64 kWatchRetryMs = 3000;     // a failed watch-position lookup, asked again

    // What differs between the players' loops; set before the first SetNode.
    struct Options {
        // Each pass asks the music play operation for the current song's
        // URL while it has none, and nothing else.
        bool musicPlay = false;

        static Options Video();
        static Options Music();
    };

    explicit CFileUrlThread(int passMs = kPassMs);
    ~CFileUrlThread() override;

    void SetOptions(const Options& options) { m_options = options; }

    // Points the thread at folder `parentId`; (re)starts the loop unless it
    // already works for that folder. Never waits for the old loop.
    void SetNode(QString parentId);
    // Whether a restart waits for the old loop to end.
    bool RestartPending() const { return m_restartPending; }
    void run() override;
    // Raises the stop flag and interrupts a request in flight.
    void Quit() override;
    // Ends the pause between passes now (or the next one, when none is
    // under way): the file to play may lack its parameter. Any thread.
    void Wake();

    // The first query for a file; always true.
    bool GetDiffIdTranscodeInfor(QString id, QString& param, QString& message);
    // A further query for the same file; false when it ran none.
    bool GetSameIdTranscodeInfor(QString id, qint64 lastTime, QString& param, QString& message);
    // The content check; true when the service blocks the file.
    bool HandleForbiddent(QString id, QString pick, QString sha1);

signals:
    // The music build stored the URL of song `id` (emitted on the loop's
    // thread).
    void paramStored(const QString& id);

protected:
    // Milliseconds since the epoch; tests put their own clock here. A
    // subclass that overrides it stops the thread in its own destructor.
    virtual qint64 NowMs() const;

private slots:
    // The loop ended: a pending restart starts it now.
    void OnLoopEnded();

private:
    void Restart();
    // The music build's pass: the URL of song `id`.
    void ServeSong(const QString& id, QString& lastId, qint64& lastTime);
    bool Stopping() const;
    // Waits one pass period or until Quit() or Wake().
    void Pause();
    // Reads the untranscoded list until it is loaded; false when the loop
    // must end (stop, or three failed reads).
    bool LoadUntranscoded();
    // The play parameter of `id`, a query when it is missing or too old.
    void ServeFile(const QString& id, QString& lastId, qint64& lastTime);
    // The watch position of `id` from the service; it becomes known on the
    // file only when the service's answer was read.
    void LookUpWatch(const QString& id, const QString& pick);
    // A lookup of the current file's position that failed (or never ran)
    // is made again, at most every kWatchRetryMs, until it is known.
    void RetryWatch(const QString& id);
    // Steps shared by both queries: details, pick code, content check.
    // False when the query ends there; `sha1` and `pick` are filled.
    bool PrepareQuery(const QString& id, QString& sha1, QString& pick);
    void BatchPush(const QString& id);
    void SetParent(const QString& parentId);
    QString Parent() const;

    const int m_passMs;
    Options m_options;
    bool m_restartPending = false;   // GUI thread, with the folder to restart for
    // The loop ended on a request for a song no longer current: it starts
    // again (OnLoopEnded).
    std::atomic<bool> m_staleEnd{false};
    QString m_pendingParent;
    QString m_parent;
    bool m_bLoaded = false;
    QStringList m_lastPushIds;
    int m_pushTimes = 0;
    bool m_pushListRead = false;   // the batch push's list was read this start
    QString m_watchTryId;          // the last watch-position lookup (the loop's)
    qint64 m_watchTryTime = 0;
    qint64 m_lastPushTry = 0;      // its last try, ms
    mutable QMutex m_parentMutex;
    QMutex m_pauseMutex;
    QWaitCondition m_wake;
    bool m_woken = false;   // under m_pauseMutex: the next pause ends at once
};
