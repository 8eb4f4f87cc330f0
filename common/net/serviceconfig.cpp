#include "serviceconfig.h"

#include "log.h"
#include "sync.h"

#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

namespace {
QMutex s_mutex;
bool s_loaded = false;
ServiceConfig s_current;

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
}   // namespace

ServiceConfig ServiceConfig::Defaults() {
    ServiceConfig c;
    // Reserved example names: nothing real answers there until configured.
    c.apiBase = QStringLiteral("https://webapi.kestu.example");
    c.transcodeBase = QStringLiteral("https://transcode.kestu.example");
    c.uploadBase = QStringLiteral("https://upload.kestu.example");
    c.thumbBase = QStringLiteral("https://thumb.kestu.example");
    c.webBase = QStringLiteral("https://www.kestu.example");
    c.webDomain = QStringLiteral("kestu.example");
    c.domainLabel = QStringLiteral("kestu");
    c.testLabel = QStringLiteral("kestutest");
    c.key1 = QByteArrayLiteral("Kq7Lm2Xp9Rt4Vz8B");
    c.key2 = QByteArrayLiteral("3f6c1a9e5b7d2f804c1e6a3b9d5f7c21");
    c.encodeLibrary = QStringLiteral("eckestu");
    c.timeoutMs = 15000;
    return c;
}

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
            c.webDomain = text("web_domain", c.webDomain);
            c.domainLabel = text("domain_label", c.domainLabel);
            c.testLabel = text("test_label", c.testLabel);
            c.key1 = text("key1", QString::fromLatin1(c.key1)).toLatin1();
            c.key2 = text("key2", QString::fromLatin1(c.key2)).toLatin1();
            c.encodeLibrary = text("encode_library", c.encodeLibrary);
            c.caFile = text("ca_file", c.caFile);
            const int timeout = ini.value(QStringLiteral("timeout_ms"), c.timeoutMs).toInt();
            if (timeout > 0)
                c.timeoutMs = timeout;
            const int port = ini.value(QStringLiteral("remote_debug_port"), 0).toInt();
            c.remoteDebugPort = port > 0 && port < 65536 ? port : 0;
        }
    }
    Sync lock(&s_mutex);
    s_current = c;
    s_loaded = true;
    return ok;
}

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

bool ServiceConfig::IsServiceUrl(const QUrl& url) const {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString target = Authority(url);
    const QString label = QLatin1Char('.') + domainLabel + QLatin1Char('.');
    const QString test = QLatin1Char('.') + testLabel + QLatin1Char('.');
    for (const QString& base : {apiBase, transcodeBase, uploadBase, thumbBase, webBase}) {
        const QUrl b(base);
        if (Authority(b) == target)
            return true;
        // The same host in the test environment.
        QUrl t(b);
        QString host = t.host();
        const int at = host.indexOf(label, 0, Qt::CaseInsensitive);
        if (at > 0 && !testLabel.isEmpty()) {
            host.replace(at, label.size(), test);
            t.setHost(host);
            if (Authority(t) == target)
                return true;
        }
    }
    return false;
}
