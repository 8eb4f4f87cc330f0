// This process's standard error (where the log, and FFmpeg's lines through
// it, are written) caught in a file while the object lives, so that a test
// can read what its own process logged. The file is "stderr-<n>.log" in the
// temporary folder and stays there; when the capture ends, what it caught
// is written on to the real standard error as well.
#pragma once

#include <QString>

class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    bool IsActive() const { return m_saved >= 0; }
    // Everything written since the capture began.
    QString Text() const;
    QString Path() const { return m_path; }

private:
    QString m_path;
    int m_saved = -1;   // the real standard error
};
