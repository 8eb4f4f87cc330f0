// Reads a picture file for display within one decode budget, so that no
// file, however built, exhausts memory: what the decoder will hold is
// worked out from the file's own headers before anything is decoded
// (PictureLayout: every image it holds, not what a table inside it claims),
// a picture whose decoder would hold more than kBudgetBytes is read smaller
// where its format allows it, else refused, and a format whose headers are
// not read there is refused. What the decoder then hands back is checked
// against the plan: a larger image is dropped, the picture failed.
//   - The budget: 2^26 pixels (8192 x 8192) at 4 bytes a pixel, 256 MiB.
//   - What is counted is what the decode holds, as measured on Qt's own
//     decoders (PictureHeader::Still): the image as decoded (a byte a
//     pixel for grey, 8 for 16-bit colour), its decoder's buffers and the
//     file's data it keeps, a canvas and its copy, and every copy made on
//     the way: QImageReader scales an image whose decoder cannot scale
//     while it decodes (all but JPEG's and PNG's of 8-bit colour) after
//     decoding it whole, through a 32-bit premultiplied copy where it is
//     in another format; it turns a TIFF by its orientation into a copy;
//     and a picture not in the screen's format is copied into it.
//   - A JPEG decodes at libjpeg's scales M/8 (QImageReader::setScaledSize),
//     so the decoded size counts; a progressive JPEG, or one whose
//     components come in separate scans, also holds the coefficients of
//     the whole picture (PictureHeader), whatever the scale; the spans its
//     metadata is left out in count too.
//   - An icon shows its largest image, as other viewers do.
//   - A GIF paints every frame on a canvas of its logical screen's size
//     (read from the header, not the first frame's extent): the canvas
//     counts.
//   - A WebP or TIFF decoder holds the file besides the picture: a WebP's
//     canvas and its copy, its largest frame and a lossless or alpha
//     decoder's own planes; a TIFF's largest page, a strip or tile of it
//     and its codec's buffers (a codec whose memory is not known refused).
//   - A PNG that its decoder reads straight at a smaller size (8-bit
//     colour, not interlaced) and that does not fit the budget at the size
//     shown is read, and shown, at the largest size that fits, whatever its
//     proportions.
//   - Text and metadata (a PNG's text chunks and colour profile, a JPEG's
//     comments and application markers) are left out of what the decoder
//     is given (CSkippingDevice): it neither expands nor keeps them. Of a
//     JPEG's Exif, the one tag that tells how it is shown is read in its
//     plan: the picture is turned as it says (PictureOrientation) once
//     decoded, a copy counted.
//   - Time: a picture whose decode would take minutes within the budget
//     is refused before decoding (a PNG read scaled of more than
//     kMaxScaledReadPixels, data far longer than its picture needs:
//     PictureHeader), or, a PNG whose data inflates far past its rows,
//     while it decodes (CPngDataWatch).
//   - A read that its caller gives up (a picture no longer wanted: its
//     reads fail) is logged as given up, not as a picture that does not
//     decode.
// What is shown is at most kMaxSide a side (larger pictures are read
// scaled into it, keeping their aspect ratio), or smaller when asked for
// (the size of the view). Thread-safe: every call reads on its own.
#pragma once

#include "pictureheader.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>

class QIODevice;
class QImageReader;

class CPictureReader {
public:
    static constexpr int kMaxSide = 8192;
    static constexpr qint64 kBudgetBytes = qint64(1) << 28;
    // The budget in pixels of 4 bytes.
    static constexpr qint64 kMaxPixels = kBudgetBytes / 4;
    // What a JPEG read in one pass may claim: decoded at 1/8 a side, it
    // holds a 64th of them.
    static constexpr qint64 kMaxScaledPixels = kMaxPixels * 64;
    // What a PNG read straight at a smaller size may hold: its decoder
    // goes through every row, some 20 ns a pixel (a picture of 2.4
    // gigapixels takes a minute): one of more is refused before decoding.
    static constexpr qint64 kMaxScaledReadPixels = qint64(1) << 28;

    // How a picture is read.
    struct Plan {
        QSize full;        // the picture's own size as stored: its first image's (a GIF's: its canvas; an
                           // icon's: its largest image's)
        int image = 0;     // the image a still read decodes, by its place (an icon's largest)
        QSize largest;     // the largest image any read of the file decodes (an icon holds several)
        QSize bounds;      // each side the longest of any image's
        int images = 0;    // the images the plan read (an icon's); 0: as many as the data holds (a GIF)
        QSize size;        // as shown: within kMaxSide x kMaxSide; invalid when refused
        QSize read;        // the size it is decoded to (size, or smaller when asked), as stored
        // How a JPEG is shown (PictureOrientation): turned, mirrored as its
        // Exif segment says once it is decoded (`size` is turned, `read` not).
        int orientation = 0;
        qint64 bytes = 0;  // what the decoder holds meanwhile
        bool scales = false;   // decoding smaller costs less (a JPEG)
        PictureHeader::Jpeg jpeg;                // a JPEG's layout
        QVector<PictureHeader::Still> reads;     // any other's images, each as one read decodes it
        QVector<PictureHeader::Span> skipped;    // bytes its decoder is not given: its metadata
        // A picture of a format known by its content whose headers name a
        // size (where the plan reads them), refused or not.
        bool picture = false;
        QString refusal;   // why it is refused
        bool Refused() const { return !size.isValid(); }
    };

    // The size to read a picture of `size` at: itself within the bound,
    // else scaled into kMaxSide × kMaxSide; an invalid size when it is
    // refused (unknown, empty, or above `maxPixels`).
    static QSize ReadSize(const QSize& size, qint64 maxPixels = kMaxPixels);

    // How to read the picture on `device` (open; read from its start, left
    // at its start) at no more than `within` (an invalid size: as shown).
    static Plan PlanRead(QIODevice* device, const QSize& within = QSize());
    // The same in two steps: what the headers tell (the file read once),
    // then the plan at no more than `within`.
    static Plan PlanHeaders(QIODevice* device);
    static Plan PlanWithin(Plan headers, const QSize& within);

    // The picture on `device` (open, format from its content) within the
    // budget, scaled into `within` when that is valid and smaller; a null
    // image when it is refused or does not decode, with the reason in
    // `why` (also logged), or when `cancel` is set (given up). `headers`:
    // what PlanHeaders read of this file already.
    static QImage Read(QIODevice* device, const QSize& within, QString* why = nullptr, Plan* plan = nullptr,
                       const std::atomic<bool>* cancel = nullptr, const Plan* headers = nullptr);
    // The picture at `path` as shown.
    static QImage Read(const QString& path, QString* why = nullptr);

    // Whether `data` is a picture (Plan::picture): read by its plan alone,
    // nothing of it decoded or expanded. The photo viewer's picture cache
    // stores only such data.
    static bool IsPicture(const QByteArray& data);

    // Why a read given up by its caller has no picture (logged as a note).
    static QString GivenUp();

    // What a read of the picture `plan` was made for holds at `read` at its
    // most (for an animation, one frame's read; the frames kept besides).
    static qint64 ReadBytes(const Plan& plan, const QSize& read);

    // Sets up `reader` (on `device`, its start) for `plan`: each image it
    // reads comes at `plan.read`.
    static void Prepare(QImageReader& reader, const Plan& plan);
    // Whether `image`, read for `plan`, is no larger than the plan lets the
    // decoder make it (a JPEG: its scale M/8 of at least `plan.read`).
    static bool WithinPlan(const QImage& image, const Plan& plan);
};
