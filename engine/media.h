// The media session: one media file or stream at a time. Open picks the
// streams, opens their decoders, publishes the engine globals and starts
// the demux and decode threads (and the render threads for the streams it
// can decode) through the thread registry; Close stops and frees it all.
// Open and Close are serialised: one session at a time, and a Close (or
// the cancel flag of the open thread) aborts an Open that is still running.
//
// Field groups, each under its own mutex through one-line accessors: the
// watchdog record, the progress, the progress driver, the video clock, the
// audio clock, the state and the pending seek. Contexts, streams and flags
// are written by Open and Close while no engine thread runs.
// Lock order: the seek mutex before the state mutex; the engine queues take
// their own mutex before a clock mutex.
//
// Times: absolute milliseconds (timestamp times the stream's factor) in the
// frame queues and for seek targets; relative milliseconds (absolute minus
// the session's origin) for the clocks and the position. Both stream kinds
// share one origin, the earliest start of the selected streams, so that the
// clocks compare directly also when the streams start at different times.
#pragma once

#include "cuthistory.h"
#include "mediaaddress.h"
#include "playedspan.h"
#include "runner.h"
#include "sessionoptions.h"
#include "sharedoptions.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <atomic>
#include <memory>

extern "C" {
#include <libavutil/rational.h>
}

struct AVFormatContext;
struct AVCodecContext;
class PeerCheck;

class Media {
public:
    static Media* GetInstance();

    // Which addresses an open takes (MediaAddress): the service's, http and
    // https only, or also a local file the user chose (its absolute path).
    enum class Source { Service, ServiceOrLocal };

    // 0, or the negative FFmpeg error code (-1 when no decoder opened;
    // AVERROR_EXIT when cancelled; AVERROR(EPROTONOSUPPORT) for an address
    // the source does not allow, refused before FFmpeg sees it). Blocking.
    // While it runs, a set `cancel` flag or a Close aborts it; it then
    // starts no thread.
    int Open(QString url);
    // `item` names what the session plays (the list's file id), for the
    // move at its end (GetItem). `startSeconds` > 0: the session starts at
    // that second, sought before its first read (a reopening at the place
    // reached reads from there, not from the file's start); OpenStart.
    int Open(const QString& url, const std::atomic<bool>* cancel, Source source = Source::ServiceOrLocal,
             const QString& item = QString(), int startSeconds = -1);
    // Stops the threads and frees the session; always 0.
    int Close();
    void Reset();

    void GetAVFormatContext(AVFormatContext*& fc);
    void GetVideoCodecContext(AVCodecContext*& cc, int& stream);
    void GetAudioCodecContext(AVCodecContext*& cc, int& stream);
    bool GetOpenFlag();
    int GetHdrFlag();
    QString GetUrl();
    // The item the open session plays, as its Open named it; "" when none
    // or nothing is open.
    QString GetItem();
    // The second the open session started at (its Open's startSeconds);
    // -1 when it started at the beginning or nothing is open.
    int OpenStart() const { return m_openStart.load(); }
    // Whether the session reads a network URL (not a local file).
    bool IsUrl();

    int GetState();
    void SetState(int state);
    void Pause();
    void Resume();

    // Seek requests (GUI thread) and their execution (demux thread).
    qint64 Seek(qint64 sec, QString& progress);
    int ChangeProgress(int delta);
    qint64 GetSeek();
    // The pending target and the number of the request that set it; false
    // when none is pending.
    bool TakeSeek(qint64& target, int& request);
    // Ends request `request`: clears the target and sets the state to
    // playing (unless `play` is false), unless a newer request came
    // meanwhile (it then stays pending).
    void FinishSeek(int request, bool play = true);
    // The seek serial: raised by each executed seek and by Open and Close.
    // Queued packets and frames carry the serial they belong to.
    int GetSerial() const { return m_serial.load(); }
    int NextSerial() { return ++m_serial; }
    // The target of the last executed seek and its serial (-1: none yet).
    void GetExecutedSeek(qint64& target, int& serial);
    void SetExecutedSeek(qint64 target, int serial);

    // Position and labels.
    void SetProgress(qint64 dts);
    QString GetProgress(int& current, int& total);
    // The label GetProgress gives for `current` of `total` seconds.
    static QString ProgressLabel(int current, int total);
    void GetProgressByMillSecond(int& currentMs);
    qint64 SetProgress(qint64 sec, QString& progress);

    // Clocks and the origin (relative milliseconds; -1 = unset).
    void SetVideoCurPos(qint64 pos);
    qint64 GetVideoCurPos();
    qint64 GetVideoFirstPos();
    void SetAudioCurPos(qint64 pos);
    qint64 GetAudioCurPos();
    qint64 GetAudioFirstPos();
    void SetProgressBy(int by);
    int GetProgressBy();

    qint64 GetPlayTime();
    void SetRunner(const Runner& runner);
    Runner GetRunner();
    // Arms the watchdog for `behavior` now, unless it is idle.
    void ArmRunner(int behavior);
    // The URL-age check of the demux thread: true (and state stopped) when
    // a network URL has been in use longer than the URL lifetime.
    bool CheckUrlTimeOut();

    // Options. The I/O limit (seconds; 0 = no watchdog) bounds one open
    // (all attempts), one read or one seek; the URL lifetime (seconds; 0 =
    // unlimited) bounds the use of a network URL; decoder threads per codec.
    void SetIoTimeout(int seconds);
    void SetUrlLifetime(int seconds);
    void SetDecoderThreads(int threads);
    int GetDecoderThreads();
    // The player's variant of the session; read by each open and each new
    // engine thread.
    void SetOptions(const SessionOptions& options);
    SessionOptions Options();

    // The open stream broke off (read errors beyond the limit, or the I/O
    // watchdog fired while reading or seeking): the session stopped short
    // of its end. Cleared by the next Open or Close.
    bool StreamFailed() const { return m_streamFailed.load(); }
    void SetStreamFailed();
    // The input ended with a read error, or well short of its length (a
    // transfer cut off, a truncated file): what was read plays out, and
    // that end is no end of the media (CDecodeThread). Set by the demux
    // thread; cleared by an executed seek and by the next Open or Close.
    bool InputBrokeOff() const { return m_inputBrokeOff.load(); }
    void SetInputBrokeOff(bool brokeOff) { m_inputBrokeOff = brokeOff; }
    // For an input whose transfer cannot be told (TransferEnd::Unknown: a
    // playlist's segments), a clean end short of the length (no read
    // error): reached after a seek (as a reopen at the place reached
    // resumes), at or before the place where the last such end of the same
    // file came, the input holds no more than that (a length its playlist
    // claims but its segments lack), so that end is its end, not one more
    // reopen. Every such end is recorded.
    bool RepeatsShortEnd(qint64 reachUs, bool afterSeek);
    // A transfer of the session broke off at byte `byte` of its file
    // (TransferEnd::Cut, logged), having read the media up to `reachUs`
    // (absolute microseconds; the place sought when nothing came after a
    // seek; INT64_MIN none): whether the host still gives more of the file
    // (CutHistory). The session's first cut counts for a reopening after a
    // cut of its file (the player's); once kStuckReopenings reopenings in a
    // row got the media no further, the host gives no more of the file: the
    // session gives out (SetInputGaveOut).
    // `unanswered`: the network gave the request that began the transfer no
    // answer (TransferInput::Unanswered): no reopening that got no further,
    // but one of an outage (CutHistory).
    using CutVerdict = CutHistory::Verdict;
    CutVerdict CutAt(qint64 byte, qint64 reachUs, bool unanswered = false);
    static constexpr int kStuckReopenings = CutHistory::kStuckReopenings;
    // The session's input came to its real end: the file's cuts are
    // forgotten.
    void ForgetCut();
    // The cuts of every file are forgotten: a file the user starts (or a
    // viewer whose window went, a test's next case) starts afresh.
    void ForgetCuts();
    // How long after the session stopped as failed the player waits before
    // it opens the file again, in milliseconds (0: at once): after a cut,
    // a pause that grows with the reopenings in a row that got no further
    // (1, 2, then 4 s), so that a host that recovers within a few seconds
    // plays on; in an outage, with those the network gave no answer (2 s,
    // doubling up to 15 s).
    int ReopenDueInMs();
    // After an open of `item` failed: whether it was a reopening after a
    // cut that the network gave no answer to (NoAnswer: refused,
    // unreachable, reset or silent), an outage waited out; then `dueMs`
    // tells when to open it again, or `givesOut` that the outage has
    // outlasted its window (the file is given up as one whose host gives
    // no more). False for any other failure (a host that answered and
    // refused, a first open, a cancelled one): it fails as it came.
    bool OpenOutage(const QString& item, bool& givesOut, int& dueMs);
    // Whether the session gave out (InputGaveOut) because the network gave
    // its file no answer for the whole outage window, not because its host
    // gives no more.
    bool GaveOutInOutage();
    // How long an outage of the network is waited out, from the stall, in
    // milliseconds (a test's shorter one); 0 or less: two minutes.
    void SetOutageWindow(int ms);
    // The session broke off where no reopening goes on: its host gives no
    // more (CutAt), or a transfer without a length broke off with no length
    // named past the place reached. What was read plays out; the session
    // then stops as failed (StreamFailed), never reported watched to the
    // end. Cleared by the next Open or Close.
    bool InputGaveOut() const { return m_inputGaveOut.load(); }
    void SetInputGaveOut(bool gaveOut) { m_inputGaveOut = gaveOut; }
    // The span of what the session plays (its picture and its audio, not
    // the container's other streams); its length is the session's length.
    PlayedSpan Played();
    // The input ended at `endUs` (absolute), short of the length its
    // container named, with every byte of it read (INT64_MIN: not so, or
    // not known since the last seek): there the session's media ends.
    void SetInputEndsAt(qint64 endUs) { m_inputEndsUs = endUs; }
    // Once what was read has played (the decode thread at the end): the
    // session's length becomes where its input ended, when that came short
    // of the length named, for the time shown and the place saved at the
    // end.
    void EndAtInputEnd();

    // What the input has given since the open or the last executed seek (the
    // demux thread): how far its packets of the played streams reach
    // (absolute microseconds; INT64_MIN none yet), and whether it ended.
    void SetInputRead(qint64 reachUs, bool ended);
    // The session plays and has less than kInputAheadMs read beyond its
    // position, with more of its input to come: it waits for its input (a
    // slow or stalled host), not for its decoders or its sound device.
    bool WaitsForInput();
    static constexpr qint64 kInputAheadMs = 2000;

    void Init();
    void Destroy();

    // Called by FFmpeg during blocking I/O; non-zero aborts it.
    int Interrupt();

private:
    Media();
    ~Media() = delete;
    // A read the I/O watchdog cut (a host that sends too little to read a
    // frame by, yet never falls silent long) is a cut at the place reached
    // (CutAt): reopenings that get no further give the file up as after
    // any other cut. `since`: when the cut read or seek began (seconds
    // since the epoch).
    void CountCutRead(qint64 since);
    // The open of the session failed (Open), its last request getting no
    // answer from the network: a reopening in an outage (OpenOutage), or
    // with `firstOpenToo` any open.
    void OpenFailed(bool firstOpenToo);

    int OpenLocked(const QString& url, Source source, const QString& item, int startSeconds);
    void SetItem(const QString& item);
    // `check`: how the hosts of its https transfers are checked (none for a
    // local file).
    // `unanswered`: on failure, whether its last attempt that asked the
    // network got no answer (NoAnswer) rather than its host's refusal.
    // `reopening` (after a cut of its file, or any open of a session whose
    // player waits out an outage at its first open): one attempt, the
    // player's pacing the next.
    int OpenInput(const QString& url, MediaAddress::Kind kind, const std::shared_ptr<const PeerCheck>& check,
                  bool reopening, bool& unanswered);
    int SelectStreams();
    void ChooseAudioOutput(int stream);
    void StartThreads();
    int Fail(int ret);
    void CloseLocked();
    // False when a thread had to be abandoned.
    bool WaitSameTransferQuit();
    // Frees the contexts kept for abandoned threads once none of them runs.
    void FreeLeftBehind();
    void GetCodecContex(AVCodecContext*& cc, int stream);
    bool Cancelled() const;
    static QString Clock(int seconds);

    QList<int> m_vsList;
    QList<int> m_asList;
    QList<int> m_ssList;
    Runner m_runner;
    QString m_url;
    QString m_item;
    std::atomic<bool> m_isUrl{false};
    int m_cur_vs = -1, m_cur_as = -1, m_cur_ss = -1;
    int m_totalSeconds = 0;
    // Under m_mutexProgress, as the length it gives.
    PlayedSpan m_span;
    std::atomic<qint64> m_inputReachUs{INT64_MIN};
    // The furthest the session's input reached, its seeks aside.
    std::atomic<qint64> m_sessionReachUs{INT64_MIN};
    std::atomic<bool> m_inputEnded{false};
    std::atomic<qint64> m_inputEndsUs{INT64_MIN};
    int m_currentSeconds = 0, m_currentMillSeconds = 0;
    qint64 m_playTime = 0;
    AVFormatContext* m_fc = nullptr;
    AVCodecContext* m_vcc = nullptr;
    AVCodecContext* m_acc = nullptr;
    // The contexts of sessions closed while a thread of theirs still ran
    // (abandoned by the registry): that thread may still use them.
    struct LeftBehind {
        AVFormatContext* fc;
        AVCodecContext* vcc;
        AVCodecContext* acc;
    };
    QList<LeftBehind> m_leftBehind;
    double m_v_base = 0, m_a_base = 0;
    AVRational m_v_timebase{0, 1}, m_a_timebase{0, 1};
    int m_progress_by = 0;
    qint64 m_firstVideoPts = 0, m_curVideoPts = -1;
    qint64 m_firstAudioPts = 0, m_curAudioPts = -1;
    int m_nState = 3;
    qint64 m_seekPos = -1;
    int m_seekRequest = 0;
    qint64 m_executedSeek = -1;
    int m_executedSerial = -1;
    std::atomic<bool> m_openFlag{false};
    std::atomic<int> m_hdrFlag{0};

    std::atomic<int> m_serial{0};
    std::atomic<int> m_ioTimeout{30};
    std::atomic<int> m_urlLifetime{14300};
    std::atomic<int> m_decoderThreads{6};
    // Abort of a running Open: Close raises m_abortGen; the open thread's
    // flag is m_cancel; m_closing aborts I/O while a session closes.
    std::atomic<int> m_abortGen{0};
    std::atomic<int> m_sessionGen{0};
    std::atomic<const std::atomic<bool>*> m_cancel{nullptr};
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_streamFailed{false};
    std::atomic<qint64> m_failedAtMs{0};   // monotonic, when StreamFailed was set
    // The last open that failed in an outage (OpenOutage): its file and
    // when it failed (monotonic), under m_mutexItem.
    QString m_outageOpenItem;
    qint64 m_outageOpenAtMs = 0;
    std::atomic<bool> m_inputBrokeOff{false};
    std::atomic<bool> m_inputGaveOut{false};
    // The last clean short end (RepeatsShortEnd), kept across sessions.
    QString m_shortEndItem;
    qint64 m_shortEndUs = 0;
    // The cuts of the files played (CutAt), kept across sessions, under
    // m_mutexItem.
    CutHistory m_cuts;
    std::atomic<int> m_openStart{-1};
    CSharedOptions<SessionOptions> m_options;

    QMutex m_sessionMutex;
    QMutex m_mutexRunner;
    QMutex m_mutexItem;
    QMutex m_mutexProgress;
    QMutex m_mutexProgressBy;
    QMutex m_mutexVideoPos;
    QMutex m_mutexAudioPos;
    QMutex m_mutexState;
    QMutex m_mutexSeek;
};

// Writes the FFmpeg error text of `ret` to the log.
void OutError(int ret);
