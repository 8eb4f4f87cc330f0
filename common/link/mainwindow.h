// The upward interface through which shared code (data center, engine,
// widgets, dialogs) reaches the program's main window. Each program's window
// implements the calls it serves; the rest stay no-ops.
#pragma once

#include <QString>
#include <atomic>

struct AVFrame;
struct MainRecord;

class IMainWindow {
public:
    virtual ~IMainWindow() = default;

    // The current file changed: forget the resume position. Any thread.
    virtual void SetRetainPosition(bool retain) { (void)retain; }
    // Ask the host to open a web page. GUI thread.
    virtual void OpenUrl(const QString& url) { (void)url; }
    // Whether the window is exactly in full-screen state. GUI thread.
    virtual bool IsFullScreenState() const { return false; }
    // The media session closed: drop the picture shown. Any thread.
    virtual void CleanData() {}
    // A decoded picture to show; copied before the call returns (the caller
    // frees the frame). Video render thread.
    virtual void FillData(AVFrame* frame) { (void)frame; }
    // Ask the host to download a file of the play list. GUI thread.
    virtual void NotifyDownload(const QString& id) { (void)id; }
    // Record-level requests that shared and page code prepares for the host:
    // a download list (operate 1, or 11 for a file the web engine wants to
    // download), an upload and the play request of a pick code. The window
    // starts the host when needed, sends the record and shows its tips.
    // GUI thread.
    virtual void NotifyDownloadList(const MainRecord& record) { (void)record; }
    virtual void NotifyUpload(const MainRecord& record) { (void)record; }
    virtual void NotifyPlay(const QString& pick) { (void)pick; }
    // Keyboard in a list: Up and Down move the selection, Return or Enter
    // plays the selected entry. GUI thread.
    virtual void HandleUp() {}
    virtual void HandleDown() {}
    virtual void PlayItem() {}
};

// The window recorded at start-up; null before it exists and after it is gone.
extern std::atomic<IMainWindow*> g_mainWnd;

IMainWindow* getMainWindow();
