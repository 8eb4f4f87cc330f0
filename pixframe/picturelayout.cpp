/*
 * Reads a picture file's header, chosen by its format name, into a Layout without decoding pixels.
 * The Layout holds the first image's size, the largest image by pixel count, the box that bounds
 * every image, the most bytes any image decodes to, and, for some formats, the image count and
 * data bytes. Read resets the layout and then dispatches. JPEG and GIF are handled inline, icons
 * and cursors go to ReadIcon, WebP and TIFF go to ReadImages, and PNG, BMP and Netpbm go through
 * one still header. Any other format is refused. Except for JPEG, each image is folded in through
 * Add, and every refusal returns false with its reason in `why`.
 */
#include "picturelayout.h"

#include <QHash>
#include <QIODevice>
#include <QtEndian>

namespace PictureLayout {

namespace {

// Cap on what Bytes returns (2^62). Bytes compares pixels against this cap divided by bytes per
// pixel, so the product is never formed past it.
constexpr qint64 kMostBytes = qint64(1) << 62;
// ICO layout: a 6-byte header (reserved word, type, count) followed by one 16-byte entry per
// image.
constexpr int kIconHeaderBytes = 6;
constexpr int kIconEntryBytes = 16;

// Stores the reason and returns false, so a caller refuses with a single `return Refuse(...)`.
bool Refuse(QString& why, const QString& text) {
    why = text;
    return false;
}

// One more image of the file; the first is what a still read decodes.
void Add(Layout& out, const QSize& size, qint64 bytesPerPixel, bool first) {
    if (first)
        out.first = size;
    // Pixel areas are compared in 64 bits. The comparison is strict, so on a tie the earlier image
    // stays: 32x32 then 16x64 (both 1024 pixels) keeps 32x32.
    if (!out.largest.isValid() ||
        qint64(size.width()) * size.height() > qint64(out.largest.width()) * out.largest.height())
        out.largest = size;
    // Takes the larger of each side separately: images of 256x16 and 16x256 give bounds of
    // 256x256, although no single image has that size.
    out.bounds = out.bounds.isValid() ? out.bounds.expandedTo(size) : size;
    out.largestBytes = qMax(out.largestBytes, Bytes(size, bytesPerPixel));
}

// An icon: a table of images, each a PNG, decoded at the size its own
// header states whatever the table says, or a bitmap, at the table's size
// (its own where the table says 0). Entries that name one image share its
// header.
bool ReadIcon(QIODevice* device, Layout& out, QString& why) {
    // A failed seek yields an empty array, which then fails the size check. The first
    // little-endian word, the reserved field, must be 0.
    const QByteArray head = device->seek(0) ? device->read(kIconHeaderBytes) : QByteArray();
    if (head.size() < kIconHeaderBytes || qFromLittleEndian<quint16>(head.constData()) != 0)
        return Refuse(why, QStringLiteral("icon whose table cannot be read refused"));
    // The count sits at offset 4; the type word at offset 2 is not checked. At most 65535 entries,
    // so count * 16 fits in an int.
    const int count = qFromLittleEndian<quint16>(head.constData() + 4);
    const QByteArray table = device->read(qint64(count) * kIconEntryBytes);
    // An empty table is refused, and so is a table cut short by the end of the file.
    if (count == 0 || table.size() < count * kIconEntryBytes)
        return Refuse(why, QStringLiteral("icon whose table cannot be read refused"));
    const qint64 fileBytes = device->size();
    QHash<quint32, PictureHeader::Still> pngs;
    for (int i = 0; i < count; ++i) {
        const char* entry = table.constData() + i * kIconEntryBytes;
        const quint32 bytes = qFromLittleEndian<quint32>(entry + 8);
        const quint32 at = qFromLittleEndian<quint32>(entry + 12);
        // Written as `bytes > fileBytes - at` so that `at + bytes` is never formed; `at <=
        // fileBytes` keeps the subtraction non-negative. Example: a 1000-byte file with at 900 and
        // bytes 200 fails, because 200 > 100.
        if (at > fileBytes || bytes > fileBytes - at)
            return Refuse(why, QStringLiteral("icon whose image %1 lies beyond the file refused").arg(i));
        PictureHeader::Still image;
        // PNG headers are cached by offset, so several entries naming one image read it only once.
        // dataBytes tracks the largest byte count of any PNG entry; bitmap entries leave it alone.
        if (pngs.contains(at)) {
            image = pngs.value(at);
            out.dataBytes = qMax<qint64>(out.dataBytes, bytes);
        } else if (PictureHeader::IsPng(device, at)) {
            if (!PictureHeader::ReadPng(device, at, image))
                return Refuse(why, QStringLiteral("icon whose image %1 is a PNG without a readable header refused").arg(i));
            pngs.insert(at, image);
            out.dataBytes = qMax<qint64>(out.dataBytes, bytes);
        } else {
            qint32 width = 0, height = 0;
            if (!PictureHeader::ReadDib(device, at, width, height))
                return Refuse(why, QStringLiteral("icon whose image %1 cannot be read refused").arg(i));
            // The table holds one byte per side, and 0 there means the DIB's own size is used. The
            // DIB's height is halved because an icon's bitmap stores colour and mask stacked.
            // Example: table 0x0 with DIB 256x512 gives 256x256.
            const int tableWidth = static_cast<quint8>(entry[0]);
            const int tableHeight = static_cast<quint8>(entry[1]);
            image.size = QSize(tableWidth ? tableWidth : qMax(0, width), tableHeight ? tableHeight : qMax(0, height / 2));
        }
        Add(out, image.size, image.bytesPerPixel, i == 0);
    }
    // Counts every table entry, including entries that share one image.
    out.images = count;
    return true;
}

// A file of several images, each decoded whole (a WebP's canvas and
// frames, a TIFF's pages), beside data its decoder holds.
bool ReadImages(QIODevice* device, const QByteArray& format, Layout& out, QString& why) {
    PictureHeader::Images images;
    // Any format other than "webp" is read as TIFF; Read passes only these two.
    const bool read = format == "webp" ? PictureHeader::ReadWebp(device, images) : PictureHeader::ReadTiff(device, images);
    if (!read || images.images.isEmpty())
        return Refuse(why, QStringLiteral("%1 picture whose header cannot be read refused")
                               .arg(QString::fromLatin1(format.toUpper())));
    for (int i = 0; i < images.images.size(); ++i)
        Add(out, images.images.at(i).size, images.images.at(i).bytesPerPixel, i == 0);
    // The count comes from the reader's own figure, not from the length of its image list.
    out.dataBytes = images.dataBytes;
    out.images = images.count;
    return true;
}

}   // namespace

// Invalid or empty sizes give 0. Example: 10000x10000 at 4 bytes gives 400,000,000. Sides near
// 2^31 clamp to kMostBytes instead of overflowing.
qint64 Bytes(const QSize& size, qint64 bytesPerPixel) {
    if (!size.isValid() || size.isEmpty())
        return 0;
    const qint64 pixels = qint64(size.width()) * size.height();
    return pixels > kMostBytes / bytesPerPixel ? kMostBytes : pixels * bytesPerPixel;
}

bool Read(QIODevice* device, const QByteArray& format, Layout& out, QString& why) {
    // Reset first, so no field from an earlier call survives a refusal.
    out = Layout();
    if (format == "jpeg") {
        if (!PictureHeader::ReadJpeg(device, out.jpegLayout))
            return Refuse(why, QStringLiteral("JPEG whose header cannot be read refused"));
        // Add is not called here, so largestBytes is left as reset; the three sizes all take the
        // header's size.
        out.jpeg = true;
        out.first = out.largest = out.bounds = out.jpegLayout.size;
        out.images = 1;
        return true;
    }
    if (format == "gif") {
        // Every frame is painted on the canvas; their number is the data's.
        const QSize canvas = PictureHeader::GifCanvas(device);
        if (!canvas.isValid())
            return Refuse(why, QStringLiteral("GIF whose canvas cannot be read refused"));
        // The canvas is counted at 4 bytes per pixel; images stays as reset.
        Add(out, canvas, 4, true);
        return true;
    }
    if (format == "ico" || format == "cur")
        return ReadIcon(device, out, why);
    if (format == "webp" || format == "tiff")
        return ReadImages(device, format, out, why);
    PictureHeader::Still still;
    bool read = false;
    if (format == "png")
        read = PictureHeader::ReadPng(device, 0, still);
    else if (format == "bmp")
        read = PictureHeader::ReadBmp(device, still);
    else if (format == "pbm" || format == "pgm" || format == "ppm")
        read = PictureHeader::ReadNetpbm(device, still);
    else
        return Refuse(why, QStringLiteral("%1 picture refused: its decoded size is not read before decoding")
                               .arg(QString::fromLatin1(format.toUpper())));
    if (!read)
        return Refuse(why, QStringLiteral("%1 picture whose header cannot be read refused")
                               .arg(QString::fromLatin1(format.toUpper())));
    Add(out, still.size, still.bytesPerPixel, true);
    out.images = 1;
    return true;
}

}   // namespace PictureLayout
