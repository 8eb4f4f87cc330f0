// Addresses as the log may show them. A service address can carry a
// signature, a token or the play parameter in its query (and in its path):
// above the trace level only its scheme and host (with the port) are
// written; at the trace level the address is written without its query,
// fragment and user name. A text without a scheme (a local path) is
// written as it is.
#pragma once

#include <QByteArray>
#include <QString>

// `address` cut for a log line at the log's current level.
QString AddressForLog(const QString& address);
// `address` cut for a log line: `trace` keeps the path.
QString AddressForLog(const QString& address, bool trace);
// Every address ("scheme://...") inside `text` cut the same way.
QString AddressesForLog(const QString& text);
