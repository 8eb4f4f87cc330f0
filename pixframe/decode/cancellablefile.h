// A picture file as it was when it was opened, for a decoder: its reads
// fail once its flag is set, so that a decoder reading it ends early (a
// picture nobody waits for any more); its size stays the length it had
// when it was opened, and a read that comes short of that length is noted
// (Changed): another program cut the file meanwhile (the picture cache
// replaces its files whole, by a rename, which a file already open never
// sees). Only a file is opened: a FIFO or a device at its name is
// refused.
#pragma once

#include <QFile>
#include <atomic>
#include <memory>

class CCancellableFile : public QFile {
public:
    CCancellableFile(const QString& path, std::shared_ptr<const std::atomic<bool>> cancel);

    bool open(OpenMode mode) override;
    qint64 size() const override;
    // Whether a read came short of the length the file was opened with.
    bool Changed() const { return m_changed; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    std::shared_ptr<const std::atomic<bool>> m_cancel;
    qint64 m_length = -1;
    bool m_changed = false;
};
