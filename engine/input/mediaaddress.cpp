#include "mediaaddress.h"

#include <QUrl>

namespace MediaAddress {
namespace {
// http and https over TCP and TLS, the proxy tunnel the system's proxy
// settings may ask for, and the decryption of encrypted HLS segments.
const char kWebProtocols[] = "http,https,tls,tcp,httpproxy,crypto";
const char kSecureWebProtocols[] = "https,tls,tcp,httpproxy,crypto";
const char kLocalProtocols[] = "file";

bool HasControlOrSpace(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

int SchemeEnd(const QString& address) {
    return address.indexOf(QLatin1String("://"));
}
}   // namespace

bool IsWeb(const QString& address) {
    const int end = SchemeEnd(address);
    if (end <= 0 || HasControlOrSpace(address))
        return false;
    const QString scheme = address.left(end);
    if (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 &&
        scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return false;
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty();
}

Kind Classify(const QString& address) {
    if (IsWeb(address))
        return Kind::Web;
    // A path of this machine, the only way the user's own files are named.
    if (address.startsWith(QLatin1Char('/')) && !address.contains(QChar(0)))
        return Kind::LocalFile;
    return Kind::Refused;
}

const char* Protocols(Kind kind, const QString& address) {
    switch (kind) {
    case Kind::Web:
        return address.startsWith(QLatin1String("https:"), Qt::CaseInsensitive) ? kSecureWebProtocols
                                                                                 : kWebProtocols;
    case Kind::LocalFile: return kLocalProtocols;
    default: return nullptr;
    }
}

QByteArray ForFfmpeg(const QString& address, Kind kind) {
    if (kind != Kind::Web)
        return address.toUtf8();
    const int end = SchemeEnd(address);
    return (address.left(end).toLower() + address.mid(end)).toUtf8();
}
}   // namespace MediaAddress
