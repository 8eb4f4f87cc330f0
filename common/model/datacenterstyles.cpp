// The lists' scroll-bar style sheets, read from the resources on first use
// and kept. GUI thread only.
#include "datacenter.h"

#include <QFile>

void DataCenter::ReadStyle(const QString& resource, QString& cache) {
    if (!cache.isEmpty())
        return;
    QFile file(resource);
    if (file.open(QIODevice::ReadOnly))
        cache = QString::fromUtf8(file.readAll());
    // A resource that does not open leaves the cache empty: the next call
    // tries again.
}

void DataCenter::GetVScrollStyle(QString& style) {
    Q_ASSERT(OnGuiThread());
    ReadStyle(QStringLiteral(":/qss/vscrollbar.qss"), m_vStyle);
    style = m_vStyle;
}

void DataCenter::GetHScrollStyle(QString& style) {
    Q_ASSERT(OnGuiThread());
    ReadStyle(QStringLiteral(":/qss/hscrollbar.qss"), m_hStyle);
    style = m_hStyle;
}
