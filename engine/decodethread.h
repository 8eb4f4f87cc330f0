// The decode thread: sends queued packets to the decoders and puts the
// decoded frames into the video and audio frame queues, waiting for room
// when a queue is at its byte limit. It also detects the end of playback:
// once every opened decoder has given out its last frame after a drain
// packet and the renderers have taken every frame (and the last sound has
// been heard), the session's length becomes where its input ended when that
// came short of the length its header named (Media::EndAtInputEnd), a clip
// of any length (also one under a second) is reported as watched to the
// end at that length (or, without one, at the place reached) and the data
// center moves to the next file; in the music player's session the data
// center moves by the play mode instead (SessionOptions::reportWatched).
// The report and the move are made for the session's item only (the file
// its open named): a file chosen before the end stands and is not reported,
// and a session that named none (a local file) reports nothing. In the video
// player's session of a cloud file an input that broke off
// (Media::InputBrokeOff) has no end: once what was read has played, the
// session stops as failed (Media::StreamFailed), short of its end.
#pragma once

#include "enginethread.h"

#include <QString>

struct AVFrame;

class CDecodeThread : public CEngineThread {
    Q_OBJECT

public:
    void run() override;
    static void ReleaseFrame(AVFrame* frame);

private:
    void DecodeOne();
    void ReceiveFrames(int stream, int serial);
    // Gives a frame without timestamp the time after its predecessor.
    void FixTimestamp(AVFrame* frame, int stream);
    void OnDrained(int stream, int serial);
    // True while the end of the stream has been reached for the current
    // serial (the thread then waits instead of decoding).
    bool CheckEnd();

    struct Track {
        qint64 nextPts = INT64_MIN;   // expected timestamp of the next frame, ticks
        bool drained = false;
    };
    Track m_video, m_audio;
    int m_serial = -1;   // serial the tracks belong to
    bool m_endReported = false;
    bool m_reportWatched = true;   // the session's option, read at the start
    QString m_item;                // the session's item, read at the start
    // Waits at the end for the last sound to be heard, at most
    // kMaxDrainNaps x kDrainNapMs of playing.
    int m_drainNaps = 0;
    static constexpr int kDrainNapMs = 20;
    static constexpr int kMaxDrainNaps = 100;
    struct AVPacket* m_held = nullptr;   // refused by the decoder (EAGAIN), sent again
    int m_heldSerial = 0;
};

// Reports video `id` as watched to the end (`total` seconds), to the service
// and on the file's node; nothing for a file without a pick code.
void UpdateFinishedProcess(const QString& id, int total);
