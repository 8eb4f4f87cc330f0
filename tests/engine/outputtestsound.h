// The sound server side of the audio output tests: a null sink of the
// test's own on the PulseAudio server named by PULSE_SERVER (so that tests
// running at the same time do not hear each other), the audio device
// pointed at it, and recordings of its monitor with parec.
//
// An idle null sink takes nothing from a new stream for up to 2 s; a
// stream of silence kept playing into it at low latency (pacat) keeps it
// running in real time from the first sample.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

class OutputTestSound {
public:
    // Whether a sound server is configured for the tests (PULSE_SERVER).
    static bool Available();

    // Loads the sink and selects it for CXAudioPlay; false (and a warning)
    // when the server refuses.
    bool Start(const QString& name);
    void Stop();
    // Holds the sink still (suspended: it takes nothing, as a sound device
    // that starts late) or lets it run again.
    bool Hold(bool hold);
    ~OutputTestSound();

    // Records the sink's monitor (48 kHz mono, 16-bit) until StopRecording.
    bool StartRecording();
    // What the recording holds so far; it goes on.
    QByteArray Recorded();
    // Ends the recording once the sound in it is followed by `silenceMs` of
    // silence (what the sink played reaches the recording some time later,
    // longer on a loaded machine), at most a minute on; at once for 0.
    QByteArray StopRecording(int silenceMs = 0);

    // Milliseconds of the recording whose 10 ms windows are louder than
    // `threshold` (RMS of 16-bit samples).
    static int SoundMs(const QByteArray& pcm, double threshold = 500);
    // Milliseconds of silence at the end of the recording, in 10 ms windows.
    static int TrailingSilenceMs(const QByteArray& pcm, double threshold = 500);

private:
    static QString Pactl(const QStringList& args, bool* ok);

    QString m_sink;
    QString m_module;
    QProcess m_keeper;
    QProcess m_parec;
    QByteArray m_pcm;   // the recording read so far
};
