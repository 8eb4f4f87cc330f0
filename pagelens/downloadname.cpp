/*
 * Turns a name a page suggests for a download into a file name, and finds a free path for it in
 * the user's download folder. Sanitise cleans the name on its own; Path joins a folder and a name
 * as plain text; Unique uses Path and the disk, plus the caller's set of paths still being
 * written, to pick the first free "stem (n).ext"; Folder supplies the folder the others are given.
 * The functions share no state.
 */
#include "downloadname.h"

#include "cututf8.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Counted in UTF-8 bytes, not characters: a name of three-byte CJK characters is cut near 66 of
// them.
constexpr int kMaxNameBytes = 200;
bool Strip(QChar c) {
    return c.isSpace() || c == QLatin1Char('.');
}

// Two index scans, so nothing is copied until the end; " .a. " gives "a", and a name of only
// blanks and dots gives an empty string.
QString Trimmed(const QString& name) {
    int begin = 0;
    int end = name.size();
    while (begin < end && Strip(name.at(begin)))
        ++begin;
    while (end > begin && Strip(name.at(end - 1)))
        --end;
    return name.mid(begin, end - begin);
}

// A dangling link fails exists() but still counts as taken, so its name is never chosen.
bool OnDisk(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool Busy(const QString& path, const QSet<QString>& taken) {
    return taken.contains(path) || OnDisk(path);
}

}   // namespace

namespace DownloadName {

QString Sanitise(const QString& suggested) {
    // With neither separator, slash is -1 and mid(0) keeps the whole text; "a/b\\c.txt" keeps
    // "c.txt".
    const int slash = qMax(suggested.lastIndexOf(QLatin1Char('/')), suggested.lastIndexOf(QLatin1Char('\\')));
    const QString name = suggested.mid(slash + 1);
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : name) {
        // Drops control characters, DEL and invisible format characters such as U+202E, which
        // could make a name show a different extension.
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f && c.category() != QChar::Other_Format)
            clean += c;
    }
    clean = Trimmed(clean);
    const QByteArray utf8 = clean.toUtf8();
    // An extension is kept only when its dot is not the first character and it is at most 16
    // characters long, dot included. For a 250-byte "xx…x.pdf" the stem is cut to 196 bytes and
    // ".pdf" added back, giving 200; the cut stem is trimmed again so no blank or dot is left
    // before the extension.
    if (utf8.size() > kMaxNameBytes) {
        const int dot = clean.lastIndexOf(QLatin1Char('.'));
        const QString ext = dot > 0 && clean.size() - dot <= 16 ? clean.mid(dot) : QString();
        clean = Trimmed(CutUtf8(clean.left(clean.size() - ext.size()), kMaxNameBytes - ext.toUtf8().size())) + ext;
    }
    if (clean.startsWith(QLatin1Char(':')))
        clean[0] = QLatin1Char('_');
    // Anything that cleans down to nothing, such as "...", becomes "download".
    return clean.isEmpty() ? QStringLiteral("download") : clean;
}

QString Path(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Splits at the last dot, so a busy "a.tar.gz" tries "a.tar (1).gz"; ".bashrc", whose dot is
// first, tries ".bashrc (1)". The loop returns only when a free name is found.
QString Unique(const QString& folder, const QString& name, const QSet<QString>& taken) {
    if (!Busy(Path(folder, name), taken))
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = stem + QStringLiteral(" (%1)").arg(n) + ext;
        if (!Busy(Path(folder, candidate), taken))
            return candidate;
    }
}

// mkpath also succeeds when the folder already exists; an empty result means it could not be made,
// and callers must not join names to it.
QString Folder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::home().filePath(QStringLiteral("Downloads"));
    if (!QDir().mkpath(folder))
        return QString();
    return folder;
}

}   // namespace DownloadName
