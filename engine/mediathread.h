// The media-open thread: runs the blocking Media::Open for the URL in its
// data tag off the GUI thread. The tag is the URL, or the URL, the item the
// session plays and the second it starts at (a QStringList of them,
// Media::GetItem, Media::OpenStart). Both players open the service's play
// addresses here, so it takes http and https addresses only (anything else
// fails as an open does). Quit aborts that open (its FFmpeg calls and its
// retries); a cancelled open starts no engine thread.
#pragma once

#include "enginethread.h"

#include <QString>
#include <QVariant>
#include <memory>

class CMediaThread : public CEngineThread {
    Q_OBJECT

public:
    static constexpr int kPending = 1;   // the open has not ended yet

    void run() override;
    // Media::Open's result (AVERROR_EXIT when the thread was told to quit
    // before it opened); kPending until then.
    int Result() const { return m_result->load(); }
    // The same result, shared: readable after the registry has deleted the
    // thread. Take it right after CreateThread.
    std::shared_ptr<const std::atomic<int>> ResultHandle() const { return m_result; }

    // The tag of an open of `url` that plays `item` from second
    // `startSeconds` (from its start when not above 0).
    static QVariant Tag(const QString& url, const QString& item, int startSeconds = -1);

private:
    QString m_url;
    std::shared_ptr<std::atomic<int>> m_result = std::make_shared<std::atomic<int>>(kPending);
};
