// A read-only view of another device whose reads fail once a flag is set,
// so that a decoder reading through it ends early.
#pragma once

#include <QIODevice>
#include <atomic>

class CStoppableDevice : public QIODevice {
public:
    // Reads `device` (open) from where it is; `stop` outlives the view.
    CStoppableDevice(QIODevice* device, const std::atomic<bool>* stop);

    bool isSequential() const override;
    qint64 size() const override;
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QIODevice* m_device;
    const std::atomic<bool>* m_stop;
};
