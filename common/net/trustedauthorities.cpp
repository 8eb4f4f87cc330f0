/*
 * Collects the authorities an https transfer trusts. The system's list is read once, deduplicated
 * by DER bytes and kept as PEM text, and Pem then appends each authority from the file that
 * neither the system nor an earlier entry of the file already holds.
 */
#include "trustedauthorities.h"

#include "log.h"

#include <QFile>
#include <QSet>
#include <QSslConfiguration>

namespace {
// The system's authorities, each once (the system's folder names most of
// them twice), and their contents.
struct System {
    QByteArray pem;
    QSet<QByteArray> der;
};

const System& SystemAuthorities() {
    // The lambda runs once, on the first call, and C++ makes that initialisation thread-safe.
    static const System s_system = [] {
        System system;
        for (const QSslCertificate& authority : QSslConfiguration::systemCaCertificates()) {
            const QByteArray der = authority.toDer();
            // Certificates are compared by their DER encoding, so of identical ones only the first
            // PEM copy is kept.
            if (system.der.contains(der))
                continue;
            system.der.insert(der);
            system.pem += authority.toPem();
        }
        return system;
    }();
    return s_system;
}
}   // namespace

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
    const System& system = SystemAuthorities();
    QByteArray pem = system.pem;
    QSet<QByteArray> extra;
    for (const QSslCertificate& authority : Extra(caFile)) {
        const QByteArray der = authority.toDer();
        if (system.der.contains(der) || extra.contains(der))
            continue;
        extra.insert(der);
        pem += authority.toPem();
    }
    return pem;
}
}   // namespace TrustedAuthorities
