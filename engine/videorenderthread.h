// The video render thread: takes decoded pictures from the video frame
// queue, waits until each is due (CVideoPacer: against the audio clock
// while audio drives the session, else on a schedule of its own at the
// playback speed), hands it to the main window (FillData, which gives it
// to the video widget) and sets the video clock. A picture is handed over
// as much before it is due as the window reports it takes to bring one to
// the screen (SetDisplayLatency), so that it shows when it is due. Pictures are never
// dropped for being late; they are dropped only while a seek is pending or
// when they belong to an earlier seek. On quit the window's picture is
// cleared.
#pragma once

#include "renderthread.h"
#include "videopacer.h"

struct AVFrame;

// Variants of the thread for the two players; set before a session opens.
struct VideoRenderOptions {
    bool display = true;            // hand pictures to the window (the music player has none)
    bool blockScreenSaver = true;   // keep the screen saver off while playing
};

class CVideoRenderThread : public CRenderThread {
    Q_OBJECT

public:
    static void SetOptions(const VideoRenderOptions& options);
    static VideoRenderOptions Options();
    // The window's delay from a picture handed over to its being painted, in
    // ms (any thread); at most kMaxDisplayLeadMs of it is used.
    static void SetDisplayLatency(int ms);
    static int DisplayLead();
    static constexpr int kMaxDisplayLeadMs = 50;

    void run() override;

private:
    void Render(AVFrame* frame, qint64 pts, int serial) override;
    void NoFrame(int state) override;
    void OnPaused() override;
    // Waits until the frame of relative time v is due; false when it is to
    // be dropped (quit, seek, a frame of an earlier seek).
    bool WaitUntilDue(qint64 v, int serial);
    void Show(AVFrame* frame, qint64 v);

    CVideoPacer m_pacer;
    int m_serial = -1;
};
