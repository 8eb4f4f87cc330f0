/*
 * A worker thread and its GUI-side control share one answer guarded by m_mutex. SetFile records
 * the document, bumps the generation and restarts the loop. run copies the request under the lock
 * and asks until it gets an address, reaches the failure limit or is interrupted. Store refuses an
 * answer once the generation has moved on, and GetURL reads under the same lock. Interrupt wakes
 * Pause through m_wake, so a stop never waits out a pause.
 */
#include "previewthread.h"

#include "log.h"
#include "requester.h"
#include "sync.h"

#include <QDeadlineTimer>

namespace {

const QString kGenerating = QStringLiteral("正在生成预览");

}   // namespace

CPreviewThread::CPreviewThread() {
    // Queued, so onEnded runs in the thread the object belongs to after run has returned, where
    // calling start again is allowed.
    connect(this, &QThread::finished, this, &CPreviewThread::onEnded, Qt::QueuedConnection);
}

CPreviewThread::~CPreviewThread() {
    // Everything the loop waits for gives way to the stop request, so this
    // wait is short; a thread object may not go while its thread runs.
    if (!Stop()) {
        LogManager::GetInstance()->Msg(3, "preview thread slow to stop; waiting for it");
        wait();
    }
}

bool CPreviewThread::IsGeneratingNotice(const QString& message) {
    return message.contains(kGenerating);
}

void CPreviewThread::Interrupt() {
    requestInterruption();
    // Taking the lock before waking means the loop is either before its interruption check or
    // already waiting, so the wake cannot be lost.
    Sync lock(&m_mutex);
    m_wake.wakeAll();
}

void CPreviewThread::Cancel() {
    m_restartPending = false;
    if (isRunning())
        Interrupt();
}

bool CPreviewThread::Stop(int waitMs) {
    m_restartPending = false;
    if (!isRunning())
        return true;
    Interrupt();
    return wait(static_cast<unsigned long>(waitMs));
}

void CPreviewThread::SetFile(const QString& fileId, const QString& pickCode) {
    {
        Sync lock(&m_mutex);
        m_fileId = fileId;
        m_pickCode = pickCode;
        m_url.clear();
        m_message.clear();
        m_finished = false;
        // Any answer the running loop stores for the earlier document carries the old generation
        // and is refused by Store.
        ++m_generation;
    }
    if (!Stop()) {
        // Started again by onEnded; its answers for the old document are
        // dropped meanwhile (the generation moved on).
        LogManager::GetInstance()->Msg(3, "preview thread still ending; the new document waits for it");
        m_restartPending = true;
        return;
    }
    start(QThread::InheritPriority);
}

void CPreviewThread::onEnded() {
    if (!m_restartPending || isRunning())
        return;
    m_restartPending = false;
    start(QThread::InheritPriority);
}

bool CPreviewThread::GetURL(const QString& pickCode, QString& url, QString& message, bool& generating) {
    Sync lock(&m_mutex);
    generating = false;
    if (pickCode != m_pickCode)
        return false;
    url = m_url;
    message = m_message;
    if (m_finished)
        return true;
    // A "being made" notice still answers true, with generating set, so the window can show the
    // notice.
    if (IsGeneratingNotice(m_message)) {
        generating = true;
        return true;
    }
    return false;
}

bool CPreviewThread::Pause(int ms) {
    Sync lock(&m_mutex);
    QDeadlineTimer deadline(ms);
    // Loops because a wake can come without a stop request; each wait uses the same deadline
    // rather than a fresh `ms`.
    while (!isInterruptionRequested() && !deadline.hasExpired())
        m_wake.wait(&m_mutex, deadline);
    return !isInterruptionRequested();
}

bool CPreviewThread::Store(quint64 generation, const QString* url, const QString& message, bool finished) {
    Sync lock(&m_mutex);
    if (generation != m_generation || isInterruptionRequested())
        return false;   // asked for a document the window has left
    if (url)
        m_url = *url;
    m_message = message;
    m_finished = finished;
    return true;
}

void CPreviewThread::run() {
    quint64 generation = 0;
    QString fileId;
    QString pick;
    {
        Sync lock(&m_mutex);
        generation = m_generation;
        fileId = m_fileId;
        pick = m_pickCode;
    }
    if (fileId.isEmpty() || pick.isEmpty())
        return;   // nothing to ask for
    int failures = 0;
    while (!isInterruptionRequested()) {
        QString url;
        QString message;
        // A positive result means an address came; it is stored as finished and the loop ends.
        if (Requester::GetPreviewURL(pick, url, message) > 0) {
            Store(generation, &url, message, true);
            return;
        }
        if (IsGeneratingNotice(message)) {
            failures = 0;
            if (!Store(generation, nullptr, message, false) || !Pause(kGeneratingPauseMs))
                return;
            continue;
        }
        // Failures count only since the last "being made" answer. With kMaxFailures 3, the third
        // failure in a row is stored as finished, and its message is the one GetURL returns.
        const bool done = ++failures >= kMaxFailures;
        if (!Store(generation, nullptr, message, done) || done)
            return;
        // A failed request is not repeated at once.
        if (!Pause(kFailurePauseMs))
            return;
    }
}
