#include "trustedauthorities.h"

#include "log.h"

#include <QFile>
#include <QSslConfiguration>

namespace TrustedAuthorities {
QList<QSslCertificate> Extra(const QString& caFile) {
    if (caFile.isEmpty())
        return {};
    QFile f(caFile);
    if (!f.open(QIODevice::ReadOnly)) {
        LogManager::GetInstance()->Msg(3, "trusted authority file %s cannot be read", caFile.toUtf8().constData());
        return {};
    }
    return QSslCertificate::fromData(f.readAll(), QSsl::Pem);
}

QByteArray Pem(const QString& caFile) {
    QByteArray pem;
    for (const QSslCertificate& authority : QSslConfiguration::systemCaCertificates() + Extra(caFile))
        pem += authority.toPem();
    return pem;
}
}   // namespace TrustedAuthorities
