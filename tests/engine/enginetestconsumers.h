// Stand-ins for the render threads (types THREAD_VIDEODECODE and
// THREAD_AUDIODECODE) in the engine tests: they drain the frame queues,
// drop frames while a seek is pending, drive the clocks and the position
// like the real renderers and, optionally, keep a real-time pace. They
// record what they saw for the tests to check.
#pragma once

#include <QList>
#include <QtGlobal>

namespace TestConsumers {
// Registers the two consumer classes with the thread registry.
void Register();
// 0 = as fast as possible; otherwise that many times real time.
void SetPace(double pace);
// How long a consumer told to stop goes on before it ends (a sound device
// slow to let go); 0 at once.
void SetStopDelay(int ms);

struct SeekStart {
    qint64 target;     // absolute milliseconds
    qint64 firstPts;   // first video frame taken after the seek
};

struct Stats {
    int videoFrames = 0;
    int audioFrames = 0;
    qint64 firstVideoPts = INT64_MIN;   // absolute milliseconds
    qint64 firstAudioPts = INT64_MIN;
    qint64 lastVideoPts = INT64_MIN;
    qint64 lastAudioPts = INT64_MIN;
    int unknownPts = 0;   // frames that came without a time
    // The longest step in time from one video frame to the next of the
    // same seek (milliseconds): media left out shows as a long one.
    qint64 longestVideoStep = 0;
    QList<SeekStart> seeks;
};

Stats Take();   // the record so far
void Clear();
}   // namespace TestConsumers
