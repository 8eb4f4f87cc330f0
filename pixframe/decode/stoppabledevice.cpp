#include "stoppabledevice.h"

CStoppableDevice::CStoppableDevice(QIODevice* device, const std::atomic<bool>* stop)
    : m_device(device), m_stop(stop) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QIODevice::seek(m_device->pos());
}

bool CStoppableDevice::isSequential() const {
    return m_device->isSequential();
}

qint64 CStoppableDevice::size() const {
    return m_device->size();
}

bool CStoppableDevice::seek(qint64 pos) {
    return m_device->seek(pos) && QIODevice::seek(pos);
}

qint64 CStoppableDevice::readData(char* data, qint64 maxSize) {
    if (m_stop->load()) {
        setErrorString(QStringLiteral("reading stopped"));
        return -1;
    }
    if (m_device->pos() != pos() && !m_device->seek(pos()))
        return -1;
    return m_device->read(data, maxSize);
}

qint64 CStoppableDevice::writeData(const char*, qint64) {
    return -1;
}
