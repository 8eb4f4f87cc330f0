// Display texts of cloud entries: size, category label and times.
#pragma once

#include <QString>

// "%.2fG" above 1 GiB, else "%.2fM" above 1 MiB, else "%.2fK"; the quotient
// is narrowed to single precision before it is printed.
QString FormatFileSize(qint64 size);

// How a name outside the category groups is labelled.
enum class FileLabelStyle {
    Extension,   // the extension followed by "文件"; no "." at all: "文件"
    Plain,       // "文件"; no "." at all: "自定义格式"
};

// Category label of a file name, from the lower-cased text after its last
// ".": "图片", "视频", ... or, outside the groups, as `style` says. The
// groups are tested by substring, in a fixed order.
QString FileTypeLabel(const QString& name, FileLabelStyle style = FileLabelStyle::Extension);

// Seconds since the epoch as local date and time in `pattern`; "" when the
// value lies outside what a date can hold.
QString FormatEpochSeconds(qint64 seconds, const QString& pattern);
// The same for decimal text; "" when the text is not a number.
QString FormatEpochText(const QString& seconds, const QString& pattern);
