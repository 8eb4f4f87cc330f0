#include "logaddress.h"

#include "log.h"

#include <QRegularExpression>
#include <QUrl>

QString AddressForLog(const QString& address) {
    return AddressForLog(address, LogManager::GetInstance()->Level() <= 0);
}

QString AddressForLog(const QString& address, bool trace) {
    const int colon = address.indexOf(QLatin1Char(':'));
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*$"));
    // A colon at index 0, or a prefix that is not a scheme such as "/tmp/a" in "/tmp/a:b", leaves
    // the text untouched.
    if (colon <= 0 || !scheme.match(address.left(colon)).hasMatch())
        return address;   // a local path
    const QUrl url(address, QUrl::TolerantMode);
    const QString name = address.left(colon).toLower();
    // Only the lower-cased scheme is kept when QUrl rejects the text or finds no host.
    if (!url.isValid() || url.host().isEmpty())
        return name + QLatin1String(":...");   // data:, concat:, file:...: their content stays out
    if (trace)
        return url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    return url.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

QString AddressesForLog(const QString& text) {
    static const QRegularExpression address(QStringLiteral("[A-Za-z][A-Za-z0-9+.\\-]*://[^\\s'\"<>]*"));
    const bool trace = LogManager::GetInstance()->Level() <= 0;
    QString out;
    int from = 0;
    QRegularExpressionMatchIterator it = address.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Text between matches is copied unchanged; a match ends at whitespace, a quote or an
        // angle bracket.
        out += text.midRef(from, m.capturedStart() - from);
        out += AddressForLog(m.captured(), trace);
        from = m.capturedEnd();
    }
    out += text.midRef(from);
    return out;
}
