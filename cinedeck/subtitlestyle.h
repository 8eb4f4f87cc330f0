// The user's subtitle colour and size as the settings file keeps them
// ("subtitle_color": the ARGB value as an unsigned 32-bit number,
// "subtitle_size": pixels). Read by the overlay and the settings dialog;
// a missing or unreadable value gives the default, which is written back at
// once. GUI thread only.
#pragma once

#include <QColor>
#include <QString>

class SubtitleStyle {
public:
    static constexpr int kDefaultSize = 25;
    static QColor DefaultColor() { return QColor(Qt::white); }

    // The stored colour, always opaque (a stored alpha byte is ignored).
    static QColor ReadColor();
    // The stored size in pixels (positive).
    static int ReadSize();
    // Stores the colour as its opaque ARGB value.
    static void WriteColor(const QColor& clr);
    static void WriteSize(int size);

    // The colour's ARGB value as eight lower-case hex digits, "ffffffff"
    // for white.
    static QString Hex(const QColor& clr);
};
