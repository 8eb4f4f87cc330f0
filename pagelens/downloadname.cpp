#include "downloadname.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr int kMaxNameBytes = 200;

QString Trimmed(QString name) {
    const auto strip = [](QChar c) { return c.isSpace() || c == QLatin1Char('.'); };
    while (!name.isEmpty() && strip(name.front()))
        name.remove(0, 1);
    while (!name.isEmpty() && strip(name.back()))
        name.chop(1);
    return name;
}

// The last characters of `text` that fit `bytes` UTF-8 bytes.
QString FitBytes(const QString& text, int bytes) {
    QString out = text;
    while (!out.isEmpty() && out.toUtf8().size() > bytes)
        out.chop(out.at(out.size() - 1).isLowSurrogate() && out.size() > 1 ? 2 : 1);
    return out;
}

}   // namespace

namespace DownloadName {

QString Sanitise(const QString& suggested) {
    QString name = suggested;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    QString clean;
    for (const QChar c : qAsConst(name)) {
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f && c.category() != QChar::Other_Format)
            clean += c;
    }
    clean = Trimmed(clean);
    if (clean.toUtf8().size() > kMaxNameBytes) {
        const int dot = clean.lastIndexOf(QLatin1Char('.'));
        const QString ext = dot > 0 && clean.size() - dot <= 16 ? clean.mid(dot) : QString();
        clean = Trimmed(FitBytes(clean.left(clean.size() - ext.size()), kMaxNameBytes - ext.toUtf8().size())) + ext;
    }
    return clean.isEmpty() ? QStringLiteral("download") : clean;
}

QString Unique(const QString& folder, const QString& name) {
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(name)) && !QFileInfo(dir.filePath(name)).isSymLink())
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ext);
        const QString path = dir.filePath(candidate);
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return candidate;
    }
}

QString Folder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::home().filePath(QStringLiteral("Downloads"));
    if (!QDir().mkpath(folder))
        return QString();
    return folder;
}

}   // namespace DownloadName
