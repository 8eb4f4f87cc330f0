// Where the service lives and how to talk to it: base URLs of its hosts,
// the domain and test-environment labels, the web domains, the keys of the
// encoding library and its location, the thumbnail signing salt, an extra
// trusted certificate authority, the transfer time-out and the document
// viewer's remote-debugging port. One source for all viewers: built-in defaults, overridden by the
// INI file named by KESTU_SERVICE_CONFIG or, when that is unset,
// <config dir>/kestu/service.conf when it exists.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

struct ServiceConfig {
    QString apiBase;          // the API host
    QString transcodeBase;    // the transcode host
    QString uploadBase;       // the upload host (reachability probe)
    QString thumbBase;        // the thumbnail host
    QString webBase;          // the web host (pages the host program opens)
    QString videoBase;        // the video site's host (its play pages)
    QString webDomain;        // the web domain the login cookies of web pages are set for
    QString webDomain2;       // the service's second web domain (never shown in a page frame)
    QString domainLabel;      // the service's domain label, e.g. "kestu"
    QString testLabel;        // its test-environment counterpart
    QByteArray key1;          // 16 letters and digits
    QByteArray key2;          // 32 lower-case hexadecimal digits
    QString encodeLibrary;    // load name or path of the encoding library
    QString caFile;           // PEM file of an extra trusted authority, or ""
    QString thumbSalt;        // 6 decimal digits the thumbnail host signs URLs with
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
    // Whether the host of `url` is exactly the web host's or the web domain
    // (a leading dot aside), or a test-environment counterpart of one; the
    // scheme and port do not count. For what carries no scheme or port (a
    // cookie's domain) and for the play-page and frame rules.
    bool IsServiceWebHost(const QUrl& url) const;
    // Those hosts, in lower case.
    QStringList ServiceWebHosts() const;
    // Whether `url` is on one of the service's web origins: the scheme, host
    // and port of `web_base` as configured, and https on the web domain (its
    // default port), each also with the test-environment host. http counts
    // only where the configuration names it. The one test of a "service
    // page": the page objects, the web channel, the report page's list data
    // and page-made downloads are for these origins only.
    bool IsServiceWebOrigin(const QUrl& url) const;
    // Those origins as a page's `location.origin` writes them, in lower
    // case ("https://www.kestu.example", "http://127.0.0.1:8080").
    QStringList ServiceWebOrigins() const;
    // The origin of `url` written as ServiceWebOrigins writes them; empty
    // for a URL without a host or of a scheme other than http and https.
    static QString OriginOf(const QUrl& url);
    // Whether the host of `url` is exactly the video site's host or its
    // test-environment counterpart.
    bool IsVideoHost(const QUrl& url) const;
    // Whether the host of `url` is the second web domain or a name under it
    // ("share.<domain>"), compared by whole labels.
    bool IsSecondWebDomain(const QUrl& url) const;
};
