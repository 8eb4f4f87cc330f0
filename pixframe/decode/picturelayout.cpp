/*
 * Reads a picture file's own headers, by format, into a Layout: the sizes of its images (the one a
 * still read decodes, the largest by area, and the longest of each side) and, for each read, a
 * PictureHeader::Still telling what that read holds. Read clears the Layout and then branches on
 * the format name. A JPEG is parsed and can be refused for its metadata spans, scan walks or
 * arithmetic work; a GIF gives its canvas; icons and cursors go through ReadIcon; WebP and TIFF go
 * through ReadImages; PNG, BMP and Netpbm give one Still; any other format is refused. Bytes and
 * ReadBytes count memory, capped at kMostBytes so that their sums cannot overflow.
 */
#include "picturelayout.h"

#include <QHash>
#include <QIODevice>
#include <QtEndian>

namespace PictureLayout {

namespace {

// The cap of every byte count (2^62): two capped counts added stay below 2^63, so Sum never
// overflows a qint64.
constexpr qint64 kMostBytes = qint64(1) << 62;
// The icon header read here: a 16-bit word at offset 0 that must be 0, and the entry count at
// offset 4.
constexpr int kIconHeaderBytes = 6;
// Each table entry: width byte at 0, height byte at 1, 32-bit byte count at 8 and 32-bit file
// offset at 12.
constexpr int kIconEntryBytes = 16;

// Sets `why` and returns false, so that each refusal is a single `return Refuse(...)`.
bool Refuse(QString& why, const QString& text) {
    why = text;
    return false;
}

// One more image of the file; the first is what a still read decodes.
void AddSize(Layout& out, const QSize& size, bool first) {
    // Only the first image sets `first`; ReadIcon later replaces it with the image it shows.
    if (first)
        out.first = size;
    // Areas are compared in 64 bits, so sides up to 2^31 cannot overflow. A larger area must be
    // strictly greater, so ties keep the earlier image: 100x10 (1000) then 40x40 (1600) leaves
    // 40x40.
    if (!out.largest.isValid() ||
        qint64(size.width()) * size.height() > qint64(out.largest.width()) * out.largest.height())
        out.largest = size;
    // Each side grows on its own: 100x10 and 40x40 give bounds of 100x40, which may be no image's
    // size.
    out.bounds = out.bounds.isValid() ? out.bounds.expandedTo(size) : size;
}

// One more read of the file, of an image of its own size.
void Add(Layout& out, const PictureHeader::Still& image, bool first) {
    AddSize(out, image.size, first);
    out.reads << image;
}

// Saturating add for counts in 0..kMostBytes: a = kMostBytes - 1 and b = 2 give kMostBytes, not a
// wrapped value.
qint64 Sum(qint64 a, qint64 b) {
    return a > kMostBytes - b ? kMostBytes : a + b;
}

// An icon: a table of images, each a PNG, decoded at the size its own
// header states whatever the table says, or a bitmap, at the table's size
// (its own where the table says 0). Entries that name one image share its
// header.
bool ReadIcon(QIODevice* device, Layout& out, QString& why) {
    // A failed seek gives an empty header, which is refused like a short one.
    const QByteArray head = device->seek(0) ? device->read(kIconHeaderBytes) : QByteArray();
    if (head.size() < kIconHeaderBytes || qFromLittleEndian<quint16>(head.constData()) != 0)
        return Refuse(why, QStringLiteral("icon whose table cannot be read refused"));
    // The count is 16 bits (at most 65535), so count * 16 fits in an int on the next lines.
    const int count = qFromLittleEndian<quint16>(head.constData() + 4);
    const QByteArray table = device->read(qint64(count) * kIconEntryBytes);
    if (count == 0 || table.size() < count * kIconEntryBytes)
        return Refuse(why, QStringLiteral("icon whose table cannot be read refused"));
    // Set once the table is read, so an icon refused for one of its images still counts as a
    // picture.
    out.picture = true;
    const qint64 fileBytes = device->size();
    QHash<quint32, PictureHeader::Still> pngs;
    PictureHeader::PngBudget budget;
    for (int i = 0; i < count; ++i) {
        const char* entry = table.constData() + i * kIconEntryBytes;
        const quint32 bytes = qFromLittleEndian<quint32>(entry + 8);
        const quint32 at = qFromLittleEndian<quint32>(entry + 12);
        // Checked as `bytes > fileBytes - at`, never as `at + bytes`, and only after `at <=
        // fileBytes`, so nothing overflows. A 1000-byte file with at = 900 and bytes = 200 is
        // refused, since 200 > 100.
        if (at > fileBytes || bytes > fileBytes - at)
            return Refuse(why, QStringLiteral("icon whose image %1 lies beyond the file refused").arg(i));
        PictureHeader::Still image;
        // Entries with the same offset reuse the Still already read, so a shared PNG is neither
        // read nor charged to the budget twice.
        if (pngs.contains(at)) {
            image = pngs.value(at);
        } else if (PictureHeader::IsPng(device, at)) {
            // Read whole, from a copy of its data.
            if (!PictureHeader::ReadPng(device, at, qint64(at) + bytes, image, budget, false)) {
                // ReadPng's own refusal text, when it gives one, is more specific than the generic
                // message.
                return Refuse(why, image.refusal.isEmpty()
                                       ? QStringLiteral("icon whose image %1 is a PNG without a readable header refused").arg(i)
                                       : QStringLiteral("icon whose image %1 is a %2").arg(i).arg(image.refusal));
            }
            // The icon's decoder reads the PNG from a copy of its bytes: what
            // its data inflates to is looked at here, before decoding.
            if (image.pngMayInflatePast &&
                PictureHeader::PngPastRows(device, at, qint64(at) + bytes, image.pngRows, nullptr, &budget.looked)) {
                return Refuse(why, QStringLiteral("icon whose image %1 is a PNG whose data inflates far past its rows, "
                                                  "or past what is looked at of its PNGs, refused")
                                       .arg(i));
            }
            // Cleared because the check just above has been made for this image.
            image.pngMayInflatePast = false;
            // The copy of the entry's bytes that the decoder reads from is added to its work.
            image.workBytes = Sum(image.workBytes, bytes);
            pngs.insert(at, image);
        } else {
            qint32 width = 0, height = 0;
            // Not a PNG, so the entry is read as a DIB, which reports its own width and height.
            if (!PictureHeader::ReadDib(device, at, width, height))
                return Refuse(why, QStringLiteral("icon whose image %1 cannot be read refused").arg(i));
            const int tableWidth = static_cast<quint8>(entry[0]);
            const int tableHeight = static_cast<quint8>(entry[1]);
            // A table side of 0 takes the DIB's side. The DIB height is halved because it counts
            // the mask rows with the image rows, and qMax turns a negative height into 0. Table
            // 0x0 with a DIB of 256x512 gives 256x256.
            image.size = QSize(tableWidth ? tableWidth : qMax(0, width), tableHeight ? tableHeight : qMax(0, height / 2));
            // Read a byte a pixel or less with its mask, then copied to 32
            // bits with alpha, unpremultiplied.
            image.convertBytesPerPixel = 4;
            // Work is counted at two bytes per pixel of the size set just above.
            image.workBytes = Bytes(image.size, 2);
        }
        // Add appends to `reads` at index i, so `out.image` indexes both the table and `reads`.
        Add(out, image, i == 0);
        const QSize& shown = out.reads.at(out.image).size;
        // Only a strictly larger area moves the shown image: entries of 16x16, 48x48, 48x48 give
        // out.image = 1.
        if (qint64(image.size.width()) * image.size.height() > qint64(shown.width()) * shown.height())
            out.image = i;
    }
    // A still read decodes the shown (largest) image, so `first` becomes that image's size.
    out.first = out.reads.at(out.image).size;
    out.images = count;
    return true;
}

// A file of several images, each decoded whole (a WebP's canvas and
// frames, a TIFF's pages), beside data its decoder holds.
bool ReadImages(QIODevice* device, const QByteArray& format, Layout& out, QString& why) {
    PictureHeader::Images images;
    // Callers pass only "webp" or "tiff"; any format other than "webp" is read as TIFF.
    const bool read = format == "webp" ? PictureHeader::ReadWebp(device, images) : PictureHeader::ReadTiff(device, images);
    // Counts as a picture when its header named sizes or gave a reason to refuse it.
    out.picture = !images.sizes.isEmpty() || !images.refusal.isEmpty();
    if (!images.refusal.isEmpty())
        return Refuse(why, images.refusal);
    // Success also needs at least one size, which drives first, largest and bounds, and at least
    // one Still, which is copied whole into `reads`.
    if (!read || images.images.isEmpty() || images.sizes.isEmpty())
        return Refuse(why, QStringLiteral("%1 picture whose header cannot be read refused")
                               .arg(QString::fromLatin1(format.toUpper())));
    for (int i = 0; i < images.sizes.size(); ++i)
        AddSize(out, images.sizes.at(i), i == 0);
    out.reads = images.images;
    out.images = images.count;
    return true;
}

}   // namespace

// Returns 0 for an invalid or empty size or a non-positive rate. Callers pass bits as the rate
// where they divide by 8 afterwards.
qint64 Bytes(const QSize& size, qint64 bytesPerPixel) {
    if (!size.isValid() || size.isEmpty() || bytesPerPixel <= 0)
        return 0;
    const qint64 pixels = qint64(size.width()) * size.height();
    // Compares against kMostBytes / bytesPerPixel instead of multiplying first, so the product is
    // formed only when it fits under the cap.
    return pixels > kMostBytes / bytesPerPixel ? kMostBytes : pixels * bytesPerPixel;
}

bool Read(QIODevice* device, const QByteArray& format, Layout& out, QString& why) {
    // Clears any earlier layout, so every field not set below keeps its default.
    out = Layout();
    if (format == "jpeg") {
        if (!PictureHeader::ReadJpeg(device, out.jpegLayout))
            return Refuse(why, QStringLiteral("JPEG whose header cannot be read refused"));
        const PictureHeader::Jpeg& jpeg = out.jpegLayout;
        out.picture = true;
        // Each metadata span must have its own entry in `skipped`; more spans than entries means
        // some metadata would reach the decoder.
        if (jpeg.spans > jpeg.skipped.size()) {
            return Refuse(why, QStringLiteral("JPEG of %1 x %2 pixels refused: its metadata comes in %3 places, "
                                              "more than are left out of what its decoder is given")
                                   .arg(jpeg.size.width())
                                   .arg(jpeg.size.height())
                                   .arg(jpeg.spans));
        }
        // scans * blocks is compared by dividing the limit instead, so the product never
        // overflows; qMax guards against zero blocks.
        if (jpeg.scans > PictureHeader::kMaxJpegScanBlocks / qMax<qint64>(1, jpeg.blocks)) {
            return Refuse(why, QStringLiteral("JPEG of %1 x %2 pixels refused: its %3 scans would walk its %4 blocks "
                                              "each")
                                   .arg(jpeg.size.width())
                                   .arg(jpeg.size.height())
                                   .arg(jpeg.scans)
                                   .arg(jpeg.blocks));
        }
        // Refinements are weighted down by kRefinementsPerCoefficient before being added to
        // coefficients; only arithmetic-coded streams are limited by this.
        const qint64 work = jpeg.coefficients + jpeg.refinements / PictureHeader::kRefinementsPerCoefficient;
        if (jpeg.arithmetic && work > PictureHeader::kMaxJpegArithmeticWork) {
            return Refuse(why, QStringLiteral("arithmetic-coded JPEG of %1 x %2 pixels refused: its %3 scans code "
                                              "%4 coefficients and refine %5, which would take its decoder too long")
                                   .arg(jpeg.size.width())
                                   .arg(jpeg.size.height())
                                   .arg(jpeg.scans)
                                   .arg(jpeg.coefficients)
                                   .arg(jpeg.refinements));
        }
        out.jpeg = true;
        // A JPEG has one image and no `reads`: its memory is planned from jpegLayout by scale.
        out.first = out.largest = out.bounds = out.jpegLayout.size;
        out.images = 1;
        out.skipped = jpeg.skipped;
        return true;
    }
    if (format == "gif") {
        // Every frame is painted on the canvas; their number is the data's.
        PictureHeader::Still canvas;
        const bool read = PictureHeader::ReadGif(device, canvas);
        // A picture only when the canvas size was read, whether or not ReadGif then refuses it.
        out.picture = canvas.size.isValid();
        if (!read)
            return Refuse(why, canvas.refusal.isEmpty() ? QStringLiteral("GIF whose canvas cannot be read refused")
                                                        : canvas.refusal);
        // `images` stays 0: the number of frames is whatever the data holds.
        Add(out, canvas, true);
        return true;
    }
    if (format == "ico" || format == "cur")
        return ReadIcon(device, out, why);
    if (format == "webp" || format == "tiff")
        return ReadImages(device, format, out, why);
    out.picture = true;   // unless its header is read and names no size
    PictureHeader::Still still;
    bool read = false;
    PictureHeader::PngBudget budget;
    // The whole device, from offset 0 to its size, is taken as the PNG.
    if (format == "png")
        read = PictureHeader::ReadPng(device, 0, device->size(), still, budget);
    else if (format == "bmp")
        read = PictureHeader::ReadBmp(device, still);
    else if (format == "pbm" || format == "pgm" || format == "ppm")
        read = PictureHeader::ReadNetpbm(device, still);
    else
        return Refuse(why, QStringLiteral("%1 picture refused: its decoded size is not read before decoding")
                               .arg(QString::fromLatin1(format.toUpper())));
    out.picture = still.size.isValid();
    // ReadPng, ReadBmp or ReadNetpbm may have both failed and given a specific reason; that reason
    // wins over the generic message.
    if (!read && !still.refusal.isEmpty())
        return Refuse(why, still.refusal);
    if (!read)
        return Refuse(why, QStringLiteral("%1 picture whose header cannot be read refused")
                               .arg(QString::fromLatin1(format.toUpper())));
    Add(out, still, true);
    out.images = 1;
    out.skipped = still.skipped;
    return true;
}

qint64 ReadBytes(const PictureHeader::Still& image, const QSize& read) {
    // An invalid `read` means the image's own size.
    const QSize at = read.isValid() ? read : image.size;
    // A decoder that decodes straight at the target holds only the target at 4 bytes per pixel
    // plus its work.
    if (image.scaledRead)
        return Sum(Bytes(at, 4), image.workBytes);
    // Bytes is given bits per pixel here, then rounded up to whole bytes: 3x1 at 1 bit gives (3 +
    // 7) / 8 = 1 byte.
    const qint64 whole = (Bytes(image.size, image.bitsPerPixel) + 7) / 8;
    const qint64 decoding = Sum(whole, image.workBytes);
    // `most` is the peak across the stages, not their total, because each stage frees what the
    // next does not hold.
    qint64 most = decoding;
    qint64 result = whole;   // the image QImageReader hands back
    if (at != image.size) {
        result = Bytes(at, image.bitsPerPixel == 64 ? 8 : 4);
        // Scaling holds the whole decode, the data held beside it, a copy converted to
        // convertBytesPerPixel, and the scaled result all at once.
        const qint64 scaling = Sum(Sum(Sum(whole, image.heldBytes), Bytes(image.size, image.convertBytesPerPixel)), result);
        most = qMax(most, scaling);
    }
    if (image.turned)
        most = qMax(most, Sum(image.heldBytes, Sum(result, result)));
    // Scaled, it is in 32 or 64 bits already (64 converted in place); what
    // the decoder held beside it while scaling it (a PNG's text) is held
    // with it.
    if (at == image.size && image.readyBytesPerPixel > 0)
        most = qMax(most, Sum(Sum(result, Bytes(at, image.readyBytesPerPixel)), image.heldBytes));
    return most;
}

}   // namespace PictureLayout
