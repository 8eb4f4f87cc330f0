// The media-open thread: runs the blocking Media::Open for the URL in its
// data tag off the GUI thread. Quit aborts that open (its FFmpeg calls and
// its retries); a cancelled open starts no engine thread.
#pragma once

#include "enginethread.h"

#include <QString>

class CMediaThread : public CEngineThread {
    Q_OBJECT

public:
    void run() override;
    // Media::Open's result; 1 until it has run (or when it was not run).
    int Result() const { return m_result.load(); }

private:
    QString m_url;
    std::atomic<int> m_result{1};
};
