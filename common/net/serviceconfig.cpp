/*
 * Holds the service's addresses and settings, read once from an INI file laid over built-in
 * defaults and cached for the whole process. Current() loads on first use and then hands out
 * copies of the cached record, so readers never share mutable state. A later Load() replaces the
 * record as a whole. The remaining methods classify a URL as a service host, web host, web origin,
 * video host or second web domain, each also accepting the test-environment twin that the label
 * swap gives.
 */
#include "serviceconfig.h"

#include "log.h"
#include "sync.h"

#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace {
// Guards s_loaded and s_current together, so a reader sees either the old record or the new one,
// never a mix.
QMutex s_mutex;
bool s_loaded = false;
ServiceConfig s_current;

// A path from the environment wins even when no file is there; Load then logs it as unreadable and
// keeps the defaults. Otherwise an empty result means no file, and Load applies the defaults
// without reading anything.
QString DefaultFile() {
    const QByteArray env = qgetenv("KESTU_SERVICE_CONFIG");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QLatin1String("/kestu/service.conf");
    return QFileInfo::exists(path) ? path : QString();
}

// Host and explicit port (-1 for none) of a URL; the scheme is left out so
// that the https upgrade of a URL keeps it a service URL.
QString Authority(const QUrl& url) {
    return url.host().toLower() + QLatin1Char(':') + QString::number(url.port(-1));
}

// "name.<label>.rest" with the test label in place of the label; with
// `bare`, "<label>.rest" too. Empty when the host has no such label.
QString TestCounterpart(const QString& host, const QString& label, const QString& testLabel, bool bare) {
    // Host "api.lab.org" with label "lab" and test label "labtest" finds ".lab." at 3 and gives
    // "api.labtest.org"; with `bare`, "lab.org" gives "labtest.org". The label is matched in any
    // case, and the rest of the host keeps its own case.
    if (label.isEmpty() || testLabel.isEmpty())
        return QString();
    QString out = host;
    const QString inner = QLatin1Char('.') + label + QLatin1Char('.');
    const int at = host.indexOf(inner, 0, Qt::CaseInsensitive);
    if (at > 0)
        return out.replace(at, inner.size(), QLatin1Char('.') + testLabel + QLatin1Char('.'));
    const QString lead = label + QLatin1Char('.');
    if (bare && host.startsWith(lead, Qt::CaseInsensitive))
        return out.replace(0, lead.size(), testLabel + QLatin1Char('.'));
    return QString();
}

// `base` with the test-environment counterpart of its host; empty when the
// host has none.
QUrl TestCounterpartUrl(const QUrl& base, const QString& label, const QString& testLabel, bool bare) {
    // The URL's scheme, port and path stay as they are; only the host changes.
    const QString test = TestCounterpart(base.host(), label, testLabel, bare);
    if (test.isEmpty())
        return QUrl();
    QUrl out(base);
    out.setHost(test);
    return out;
}

// A configured domain without a leading dot, in lower case.
QString BareDomain(const QString& domain) {
    // " .Foo.org " becomes "foo.org"; only one leading dot is removed.
    QString out = domain.trimmed().toLower();
    if (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    return out;
}

// The decimal port in 1..65535, or 0 (off) with a log line for anything else.
int DebugPort(const QVariant& value) {
    bool ok = false;
    // A trimmed value that is not a decimal number, or is out of range, is logged and gives 0.
    const int port = value.toString().trimmed().toInt(&ok);
    if (ok && port >= 0 && port <= 65535)
        return port;
    LogManager::GetInstance()->Msg(3, "remote_debug_port %s refused: not a port", value.toString().toUtf8().constData());
    return 0;
}

// Six decimal digits, else the default with a log line.
QString Salt(const QString& value, const QString& def) {
    // The anchored pattern must match the whole string, so "1234567" and " 123456" are refused.
    // The log line leaves the value out.
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{6}")));
    if (digits.match(value).hasMatch())
        return value;
    LogManager::GetInstance()->Msg(3, "thumb_salt refused: not 6 decimal digits");
    return def;
}
}   // namespace

// Load starts from this record, so every key missing from the file keeps the value set here.
ServiceConfig ServiceConfig::Defaults() {
    ServiceConfig c;
    // Reserved example names: nothing real answers there until configured.
    c.apiBase = QStringLiteral("https://webapi.kestu.example");
    c.transcodeBase = QStringLiteral("https://transcode.kestu.example");
    c.uploadBase = QStringLiteral("https://upload.kestu.example");
    c.thumbBase = QStringLiteral("https://thumb.kestu.example");
    c.webBase = QStringLiteral("https://www.kestu.example");
    c.videoBase = QStringLiteral("https://v.kestu.example");
    c.webDomain = QStringLiteral("kestu.example");
    c.webDomain2 = QStringLiteral("kestushare.example");
    c.domainLabel = QStringLiteral("kestu");
    c.testLabel = QStringLiteral("kestutest");
    c.key1 = QByteArrayLiteral("Kq7Lm2Xp9Rt4Vz8B");
    c.key2 = QByteArrayLiteral("3f6c1a9e5b7d2f804c1e6a3b9d5f7c21");
    c.encodeLibrary = QStringLiteral("eckestu");
    c.thumbSalt = QStringLiteral("680912");
    c.timeoutMs = 15000;
    c.remoteDebugPort = 0;
    return c;
}

// Returns false only when a named file cannot be read, and even then installs the defaults. Key
// values pass through Latin-1 on their way in.
bool ServiceConfig::Load(const QString& iniPath) {
    ServiceConfig c = Defaults();
    bool ok = true;
    if (!iniPath.isEmpty()) {
        if (!QFileInfo(iniPath).isReadable()) {
            LogManager::GetInstance()->Msg(3, "service configuration %s cannot be read",
                                           iniPath.toUtf8().constData());
            ok = false;
        } else {
            QSettings ini(iniPath, QSettings::IniFormat);
            auto text = [&ini](const char* key, const QString& def) {
                return ini.value(QLatin1String(key), def).toString();
            };
            c.apiBase = text("api_base", c.apiBase);
            c.transcodeBase = text("transcode_base", c.transcodeBase);
            c.uploadBase = text("upload_base", c.uploadBase);
            c.thumbBase = text("thumb_base", c.thumbBase);
            c.webBase = text("web_base", c.webBase);
            c.videoBase = text("video_base", c.videoBase);
            c.webDomain = text("web_domain", c.webDomain);
            c.webDomain2 = text("web_domain2", c.webDomain2);
            c.domainLabel = text("domain_label", c.domainLabel);
            c.testLabel = text("test_label", c.testLabel);
            c.key1 = text("key1", QString::fromLatin1(c.key1)).toLatin1();
            c.key2 = text("key2", QString::fromLatin1(c.key2)).toLatin1();
            c.encodeLibrary = text("encode_library", c.encodeLibrary);
            c.caFile = text("ca_file", c.caFile);
            c.thumbSalt = Salt(text("thumb_salt", c.thumbSalt), c.thumbSalt);
            // Touched only when the key is present, so a file without it keeps the default port.
            if (ini.contains(QStringLiteral("remote_debug_port")))
                c.remoteDebugPort = DebugPort(ini.value(QStringLiteral("remote_debug_port")));
            // A non-number reads as 0 and, like any value that is not positive, keeps the default
            // time-out.
            const int timeout = ini.value(QStringLiteral("timeout_ms"), c.timeoutMs).toInt();
            if (timeout > 0)
                c.timeoutMs = timeout;
        }
    }
    // Installed even after a failed read, so Current() does not try the file again.
    Sync lock(&s_mutex);
    s_current = c;
    s_loaded = true;
    return ok;
}

// The lock is dropped before Load because Load takes the same mutex itself.
ServiceConfig ServiceConfig::Current() {
    {
        Sync lock(&s_mutex);
        if (s_loaded)
            return s_current;
    }
    Load(DefaultFile());
    Sync lock(&s_mutex);
    return s_current;
}

// Only the five bases listed count, not videoBase, and their test twins are found by the inner
// label alone (no bare form).
bool ServiceConfig::IsServiceUrl(const QUrl& url) const {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString target = Authority(url);
    for (const QString& base : {apiBase, transcodeBase, uploadBase, thumbBase, webBase}) {
        const QUrl b(base);
        if (Authority(b) == target)
            return true;
        // The same host in the test environment.
        const QUrl test = TestCounterpartUrl(b, domainLabel, testLabel, false);
        if (!test.isEmpty() && Authority(test) == target)
            return true;
    }
    return false;
}

// The web base's host and the bare web domain, each with its test twin; here the bare form counts,
// so "lab.org" also yields "labtest.org".
QStringList ServiceConfig::ServiceWebHosts() const {
    QStringList out;
    for (const QString& host : {QUrl(webBase).host().toLower(), BareDomain(webDomain)}) {
        if (host.isEmpty())
            continue;
        out << host;
        const QString test = TestCounterpart(host, domainLabel, testLabel, true).toLower();
        if (!test.isEmpty())
            out << test;
    }
    out.removeDuplicates();
    return out;
}

QString ServiceConfig::OriginOf(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : 0;
    const QString host = url.host().toLower();
    if (!url.isValid() || defaultPort == 0 || host.isEmpty())
        return QString();
    const int port = url.port(defaultPort);
    // An IPv6 address in brackets, as a page writes its origin.
    QString out = scheme + QLatin1String("://") +
                  (host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host);
    if (port != defaultPort)
        out += QLatin1Char(':') + QString::number(port);
    return out;
}

// A domain that StrictMode rejects leaves domainUrl invalid, so its origins come out empty and are
// removed below.
QStringList ServiceConfig::ServiceWebOrigins() const {
    // The web domain is a bare host name: its pages are https ones.
    QUrl domainUrl;
    domainUrl.setScheme(QStringLiteral("https"));
    domainUrl.setHost(BareDomain(webDomain), QUrl::StrictMode);
    QStringList out;
    for (const QUrl& base : {QUrl(webBase), domainUrl})
        out << OriginOf(base) << OriginOf(TestCounterpartUrl(base, domainLabel, testLabel, true));
    out.removeAll(QString());
    out.removeDuplicates();
    return out;
}

// An empty origin never matches, even though the list has none left.
bool ServiceConfig::IsServiceWebOrigin(const QUrl& url) const {
    const QString origin = OriginOf(url);
    return !origin.isEmpty() && ServiceWebOrigins().contains(origin);
}

bool ServiceConfig::IsServiceWebHost(const QUrl& url) const {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return ServiceWebHosts().contains(url.host().toLower());
}

// Matches the video host itself or its test twin, compared in lower case.
bool ServiceConfig::IsVideoHost(const QUrl& url) const {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString target = url.host().toLower();
    const QString video = QUrl(videoBase).host().toLower();
    return !video.isEmpty() &&
           (video == target || TestCounterpart(video, domainLabel, testLabel, true).toLower() == target);
}

// The suffix must follow a dot, so "x.foo.org" matches "foo.org" but "xfoo.org" does not.
bool ServiceConfig::IsSecondWebDomain(const QUrl& url) const {
    const QString domain = BareDomain(webDomain2);
    if (domain.isEmpty() || !url.isValid() || url.host().isEmpty())
        return false;
    const QString target = url.host().toLower();
    return target == domain || target.endsWith(QLatin1Char('.') + domain);
}
