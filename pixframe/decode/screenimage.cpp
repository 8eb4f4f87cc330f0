#include "screenimage.h"

namespace ScreenImage {

QImage Ready(QImage image) {
    if (image.isNull())
        return image;
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != format)
        image.convertTo(format);
    return image;
}

QPixmap Take(QImage image) {
    return QPixmap::fromImage(std::move(image), Qt::NoFormatConversion);
}

}   // namespace ScreenImage
