// Text measuring helpers of the widgets; without a font argument they use
// the application font. Plus the local host name and hardware address.
#pragma once

#include <QFont>
#include <QString>

// Horizontal advance in pixels.
int getStringWidth(const QString& text);
int getStringWidth(const QFont& font, const QString& text);
// Line height of the font.
int getStringHeight(const QFont& font);
int getStringHeight();
// The text elided to `width` pixels.
QString getElidedText(const QString& text, const QFont& font, Qt::TextElideMode mode, int width);
QString getElidedText(const QString& text, Qt::TextElideMode mode, int width);
// Advance of the plain text of an HTML fragment.
int getHtmlWidth(const QString& html);
// The application font at the largest point size (down from its own) in
// which `text` fits `width` pixels; point size 1 when none fits.
QFont GetSuitableFont(int width, const QString& text);

QString getHostName();
// Hardware address of the first interface that is up, running and not a
// loopback; without the ":" separators when isJustHex; empty when none.
QString getMacAddress(bool isJustHex);
