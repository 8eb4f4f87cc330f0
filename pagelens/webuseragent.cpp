/*
 * Builds the web pages' User-Agent from the system's product type, its kernel version and a fixed
 * program version.
 */
#include "webuseragent.h"

#include <QSysInfo>

QString getAppVersion() {
    return QStringLiteral("2.0.6.6");
}

QString getSystemVersion() {
    return QSysInfo::kernelVersion();
}

QString GetUserAgent() {
    const QString system = QStringLiteral("%1/%2").arg(QSysInfo::productType(), getSystemVersion());
    return QStringLiteral("Mozilla/5.0; %1; AppleWebKit kestuDesktop/%2").arg(system, getAppVersion());
}
