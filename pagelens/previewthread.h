// Asks the service, in the background, for the address of the preview page
// of one document, repeating while the service says the preview is still
// being made, and keeps the answer for the window, which polls it
// (GetURL). Every answer belongs to the document it was asked for: one the
// window has moved on from is dropped, never shown in place of a newer one.
//
// Stopping never terminates the thread: it is asked to stop
// (requestInterruption), which gives up its request and its pauses at once,
// and waited for a short, bounded time. A thread that has not ended by then
// is started again for the new document as soon as it ends, so the GUI
// thread never waits for the network.
#pragma once

#include "basethread.h"

#include <QMutex>
#include <QString>
#include <QWaitCondition>

class CPreviewThread : public CBaseThread {
    Q_OBJECT

public:
    static constexpr int kStopWaitMs = 1000;
    static constexpr int kGeneratingPauseMs = 500;   // between "being made" answers
    static constexpr int kFailurePauseMs = 1000;     // before asking again after a failure
    static constexpr int kMaxFailures = 3;

    CPreviewThread();
    ~CPreviewThread() override;

    // GUI thread. Ends the asking for the document before and starts it for
    // this one (nothing is asked when either text is empty).
    void SetFile(const QString& fileId, const QString& pickCode);
    // GUI thread. The answer for `pickCode` when it is the current document:
    // true when the thread is done with it (`url` set, or the last failure's
    // `message`), or while the service says the preview is being made
    // (`generating` set, the service's message). False while it is still
    // asking, and for any other pick code; `url` and `message` are then left
    // as they were.
    bool GetURL(const QString& pickCode, QString& url, QString& message, bool& generating);
    // GUI thread. Asks the loop to end without waiting for it.
    void Cancel();
    // Asks the loop to end and waits up to `waitMs` for it; true when it
    // has ended.
    bool Stop(int waitMs = kStopWaitMs);

    // The service's notice that the preview is still being made.
    static bool IsGeneratingNotice(const QString& message);

protected:
    void run() override;

private slots:
    void onEnded();

private:
    // Sleeps `ms` unless asked to stop first; false when asked to stop.
    bool Pause(int ms);
    // Stores an answer when `generation` is still the current document's.
    bool Store(quint64 generation, const QString* url, const QString& message, bool finished);
    void Interrupt();

    QMutex m_mutex;
    QWaitCondition m_wake;
    QString m_fileId;
    QString m_pickCode;
    QString m_url;
    QString m_message;
    bool m_finished = false;
    quint64 m_generation = 0;    // one more for every SetFile
    bool m_restartPending = false;   // GUI thread only
};
