#include "picturereader.h"

#include "log.h"

#include <QImageReader>

QSize CPictureReader::ReadSize(const QSize& size, qint64 maxPixels) {
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > maxPixels)
        return {};
    if (size.width() <= kMaxSide && size.height() <= kMaxSide)
        return size;
    QSize bounded = size.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio);
    return bounded.expandedTo(QSize(1, 1));
}

QSize CPictureReader::BoundedSize(QImageReader& reader, QString* why) {
    const QSize size = reader.size();
    if (!size.isValid()) {
        if (why)
            *why = QStringLiteral("no picture size: %1").arg(reader.errorString());
        return {};
    }
    // Qt's JPEG reader scales in the decoder; the others decode the whole
    // picture before they scale it.
    const bool scalesWhileDecoding = reader.format() == "jpeg";
    const QSize out = ReadSize(size, scalesWhileDecoding ? kMaxScaledPixels : kMaxPixels);
    if (!out.isValid() && why)
        *why = QStringLiteral("picture of %1 x %2 pixels refused").arg(size.width()).arg(size.height());
    return out;
}

QImage CPictureReader::Read(const QString& path, QString* why) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QString reason;
    const QSize size = BoundedSize(reader, &reason);
    QImage image;
    if (size.isValid()) {
        if (size != reader.size())
            reader.setScaledSize(size);
        if (!reader.read(&image))
            reason = QStringLiteral("picture does not decode: %1").arg(reader.errorString());
    }
    if (image.isNull()) {
        LogManager::GetInstance()->Msg(3, "%s", reason.toUtf8().constData());
        if (why)
            *why = reason;
    }
    return image;
}
