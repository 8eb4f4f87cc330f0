// The certificate authorities a host's certificate must chain to for an
// https transfer of ours: the system's, plus those of the service
// configuration's ca_file. The one source of trust of the service client's
// requests and of the media engine's transfers alike.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>

namespace TrustedAuthorities {
// The authorities of the PEM file `caFile`; none when it is "" or cannot
// be read (logged).
QList<QSslCertificate> Extra(const QString& caFile);
// The system's authorities and those of `caFile`, each once, as PEM text.
// The system's are read once in the process (a few hundred milliseconds),
// `caFile` at every call.
QByteArray Pem(const QString& caFile);
}   // namespace TrustedAuthorities
