#include "standinmarker.h"

#include <QCoreApplication>
#include <QFile>

void AppendStandinMarker(const QString& event, const QString& detail) {
    const QString path = qEnvironmentVariable("KESTU_STANDIN_LOG");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    // One write per line, so that the lines of several processes never mix.
    QString line = event + QLatin1String(" pid=") + QString::number(QCoreApplication::applicationPid());
    if (!detail.isEmpty())
        line += QLatin1Char(' ') + detail;
    file.write((line + QLatin1Char('\n')).toUtf8());
}
