// Where the service lives and how to talk to it: base URLs of its hosts,
// the domain and test-environment labels, the keys of the encoding library
// and its location, an extra trusted certificate authority and the transfer
// time-out. One source for all viewers: built-in defaults, overridden by the
// INI file named by KESTU_SERVICE_CONFIG or, when that is unset,
// <config dir>/kestu/service.conf when it exists.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

struct ServiceConfig {
    QString apiBase;          // the API host
    QString transcodeBase;    // the transcode host
    QString uploadBase;       // the upload host (reachability probe)
    QString thumbBase;        // the thumbnail host
    QString webBase;          // the web host (pages the host program opens)
    QString webDomain;        // the web domain the login cookies of web pages are set for
    QString domainLabel;      // the service's domain label, e.g. "kestu"
    QString testLabel;        // its test-environment counterpart
    QByteArray key1;          // 16 letters and digits
    QByteArray key2;          // 32 lower-case hexadecimal digits
    QString encodeLibrary;    // load name or path of the encoding library
    QString caFile;           // PEM file of an extra trusted authority, or ""
    int timeoutMs = 15000;    // transfer time-out of every request
    int remoteDebugPort = 0;  // web engine remote debugging on 127.0.0.1; 0: off

    // The configuration in force (a copy; loaded on first use).
    static ServiceConfig Current();
    // Loads the defaults overridden by `iniPath` (none when empty) and makes
    // them current. Returns false when the file cannot be read.
    static bool Load(const QString& iniPath);
    static ServiceConfig Defaults();

    // Whether `url` points at one of the configured service hosts (scheme
    // aside; host and port compared), or at a test-environment counterpart
    // of one. The login cookie goes only there.
    bool IsServiceUrl(const QUrl& url) const;
};
