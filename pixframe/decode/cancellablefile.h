// A file whose reads fail once its flag is set, so that a decoder reading
// it ends early (a picture nobody waits for any more).
#pragma once

#include <QFile>
#include <atomic>
#include <memory>

class CCancellableFile : public QFile {
public:
    CCancellableFile(const QString& path, std::shared_ptr<const std::atomic<bool>> cancel);

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    std::shared_ptr<const std::atomic<bool>> m_cancel;
};
