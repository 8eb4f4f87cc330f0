/*
 * Turns sizes, names and epoch times into the texts nodes display. The category label comes from
 * the extension matched against a fixed table of groups, and time texts go through a range check
 * before Qt builds a local date.
 */
#include "nodeformat.h"

#include <QDateTime>
#include <QStringList>
#include <QVector>
#include <limits>

QString FormatFileSize(qint64 size) {
    constexpr qint64 kMiB = 1024LL * 1024;
    constexpr qint64 kGiB = kMiB * 1024;
    const char* format = "%.2fK";
    double unit = 1024.0;
    // The comparisons are strict: exactly 1073741824 bytes is not above 1 GiB and prints as
    // "1024.00M"; 512 bytes prints "0.50K".
    if (size > kGiB) {
        format = "%.2fG";
        unit = double(kGiB);
    } else if (size > kMiB) {
        format = "%.2fM";
        unit = double(kMiB);
    }
    const float value = static_cast<float>(double(size) / unit);
    return QString::asprintf(format, double(value));
}

namespace {

struct TypeGroup {
    QStringList parts;
    QString label;
};

const QVector<TypeGroup>& TypeGroups() {
    static const QVector<TypeGroup> groups = {
        {{"bmp", "jpg", "png", "jpeg"}, QString::fromUtf8("图片")},
        {{"mp4", "flv", "avi", "mkv", "mov", "ts"}, QString::fromUtf8("视频")},
        {{"mp3", "flac"}, QString::fromUtf8("音频")},
        {{"doc", "docx", "pdf", "txt"}, QString::fromUtf8("文档")},
        {{"xls", "xlsx"}, QString::fromUtf8("表格")},
        {{"apk", "exe"}, QString::fromUtf8("应用")},
        {{"rar", "zip", "gz", "7z"}, QString::fromUtf8("压缩包")},
    };
    return groups;
}

}   // namespace

QString FileTypeLabel(const QString& name, FileLabelStyle style) {
    const QString fileWord = QString::fromUtf8("文件");
    const bool plain = style == FileLabelStyle::Plain;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return plain ? QString::fromUtf8("自定义格式") : fileWord;
    const QString ext = name.mid(dot + 1).toLower();
    for (const TypeGroup& group : TypeGroups()) {
        for (const QString& part : group.parts) {
            // The first group, in table order, whose part occurs anywhere in the extension wins;
            // "docx" is caught by "doc".
            if (ext.contains(part))
                return group.label;
        }
    }
    // "a.XYZ" gives "xyz文件" in the extension style; a name ending in "." has an empty extension,
    // so both styles give the bare word.
    return plain ? fileWord : ext + fileWord;
}

QString FormatEpochSeconds(qint64 seconds, const QString& pattern) {
    // Dates count milliseconds in 64 bits; anything beyond is no date.
    constexpr qint64 kLimit = std::numeric_limits<qint64>::max() / 1000;
    // The bound keeps seconds times 1000 within qint64 before Qt converts to milliseconds.
    if (seconds > kLimit || seconds < -kLimit)
        return QString();
    const QDateTime when = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    return when.isValid() ? when.toString(pattern) : QString();
}

QString FormatEpochText(const QString& seconds, const QString& pattern) {
    bool ok = false;
    const qint64 value = seconds.toLongLong(&ok);
    // A failed conversion yields "" rather than formatting the value 0.
    return ok ? FormatEpochSeconds(value, pattern) : QString();
}
