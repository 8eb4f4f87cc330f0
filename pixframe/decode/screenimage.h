// Pictures made ready for the screen where they are decoded, so that the
// GUI thread takes them over without converting or copying pixels: 32-bit
// pixels, premultiplied when the picture has transparency.
#pragma once

#include <QImage>
#include <QPixmap>

namespace ScreenImage {

// `image` in the screen's pixel format (converted in place where it can).
QImage Ready(QImage image);
// A ready image as a pixmap; the pixels are taken over, not copied, where
// the platform keeps pixmaps in memory.
QPixmap Take(QImage image);

}   // namespace ScreenImage
