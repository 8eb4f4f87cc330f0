// What a picture's header says about the memory its decoder will take,
// read before anything is decoded. A JPEG read in one pass (one scan that
// holds every component) is decoded a row of blocks at a time, at any of
// libjpeg's scales M/8; a progressive JPEG, or one whose components come in
// separate scans, first gathers the coefficients of the whole picture (two
// bytes each), whatever the scale (pictureheaderjpeg.cpp). A GIF decoder
// paints every frame on a
// canvas of the logical screen's size, which the first frame's extent does
// not tell. A PNG, a BMP and a PBM, PGM or PPM decode to the size their
// header states (pictureheaderstill.cpp). A WebP (pictureheaderwebp.cpp)
// and a TIFF (pictureheadertiff.cpp) hold several images, each decoded
// whole, beside the file's data and working buffers that their decoders
// keep in memory. What each decode holds besides its image (Still) was
// measured on Qt 5.15's own decoders. Text and metadata (a PNG's text
// chunks and colour profile, a JPEG's comments and application markers
// with its Exif) are no picture data: they are walked past by their
// lengths, never expanded, and left out of what the decoder is given
// (Span). Reads at most the headers' bytes (and, where a decoder's work
// grows with data that its picture does not need, that data: a JPEG's
// markers up to its end, a GIF's codes), every offset and length bounded
// by the file, by ordinary reads of the device (a file another program
// cuts meanwhile reads short: its data ends there); the device is left
// where the reading ended.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QVector>
#include <QtGlobal>
#include <atomic>

class QIODevice;

namespace PictureHeader {

// `bytes` bytes at `at` of `device`; fewer when the data ends sooner,
// none when `at` lies outside it.
QByteArray ReadAt(QIODevice* device, qint64 at, int bytes);

// Bytes of a file its decoder is not given (CSkippingDevice): text and
// metadata it would otherwise expand or keep. Spans lie in file order and
// do not overlap.
struct Span {
    qint64 at = 0;
    qint64 length = 0;
};
// The most spans a PNG's metadata is left out in; past them it is given
// to its decoder and counted as what the decoder keeps of it.
constexpr int kMaxSpans = 1 << 16;
// What a span left out holds while its picture is read: the plan's own
// and the view's index of it (CSkippingDevice).
constexpr qint64 kSpanBytes = 48;
// `length` bytes at `at` left out, joined to the last span when they
// follow it; false when there are `most` spans already.
bool AddSpan(QVector<Span>& spans, qint64 at, qint64 length, int most = kMaxSpans);

struct Jpeg {
    QSize size;                     // the frame header's width and height
    int components = 0;
    bool multiScan = false;         // progressive, or components in separate scans
    qint64 coefficientBytes = 0;    // what a multi-scan decode holds besides the output
    // The spans its metadata is left out in, every one of them (`skipped`
    // holds them up to kMaxJpegSpans): its decoder would copy each comment,
    // Exif and colour profile it reads and keep them in a list that it
    // walks to its end for each one more, and it is given none.
    qint64 spans = 0;
    // How the picture is shown (PictureOrientation): its Exif segment's
    // Orientation, 0 where it has none.
    int orientation = 0;
    // The stream's scans (its markers walked as the decoder walks them, up
    // to the end of the picture) and the blocks of its components: its
    // decoder walks the blocks of every component a scan holds, at each
    // scan, and each of the coefficients the scan codes.
    qint64 scans = 1;
    qint64 blocks = 0;   // of a multi-scan or an arithmetic-coded stream
    // The coefficients its scans code, over all blocks: in first passes
    // (every scan of a one-pass stream), and in the progressive scans that
    // refine them by a bit.
    qint64 coefficients = 0;
    qint64 refinements = 0;
    // Coded arithmetically: its decoder reads any data, and the zeros past
    // the data's end, as coefficients as dense as its adaptive model has
    // learnt.
    bool arithmetic = false;
    // Comments and application markers (before its first scan but the JFIF
    // and Adobe ones, which tell its colours), wherever they stand, also
    // with a length too short for any data, which its decoder takes for
    // none.
    QVector<Span> skipped;
};

// The most spans of a JPEG's metadata kept, some 200 MiB while it is read
// (kSpanBytes each): a picture whose metadata takes more is refused.
constexpr int kMaxJpegSpans = 1 << 22;

// The most block visits a multi-scan JPEG's scans may take together: up
// to 30 ns each (a scan that refines the coefficients by a bit looks at
// each of a block's 63), and a picture larger than the view is decoded
// twice: seconds for the scans of a large picture (a progressive JPEG's
// writer makes some 10 scans, 53 of a picture of 108 megapixels fit; a
// thousand and more over a large picture take its decoder minutes).
constexpr qint64 kMaxJpegScanBlocks = qint64(1) << 28;
// The most work an arithmetic-coded JPEG's scans may take its decoder,
// counted in coefficients of first passes (each scan its band of each block
// of its components). Its decoder reads any data, and the zeros past the
// data's end, as coefficients as dense as its adaptive model has learnt,
// so the bound holds for the costliest coefficients a scan can code:
// measured on two cores, a first pass decodes one of the largest magnitude
// (some 32 decisions) in up to 200 ns, one of magnitude 1 in 25 ns; a scan
// that refines coefficients by a bit (at most 3 decisions each) in up to
// 8.5 ns, so sixteen of them count as one. Within the bound the slowest
// pictures measured show after some 24 s of decoding (the densest
// progressive one of 40 megapixels sampled 4:4:4, libjpeg's ten scans; a
// one-pass one of the largest coefficients, 134 megapixels in grey, 18 s
// to 22 s), an everyday one of 40 megapixels in 4 s. A one-pass picture
// of 134 megapixels in grey, 44 of colour sampled 4:4:4, a progressive one
// of 84 sampled 4:2:0, 61 of 4:2:2 and 41 of 4:4:4 fit.
constexpr qint64 kMaxJpegArithmeticWork = qint64(1) << 27;
constexpr qint64 kRefinementsPerCoefficient = 16;

// The layout of the JPEG on `device` (read from its start), its markers
// walked as its decoder walks them, however many: stray bytes between
// them skipped, fill bytes, an application's marker or a comment whose
// length is too short for any data taken for one without. False when the
// markers up to the first scan cannot be read (then nothing is known).
bool ReadJpeg(QIODevice* device, Jpeg& out);

// The canvas the GIF on `device` (read from its start) is painted on: its
// logical screen, where a side of 0 is, as the decoder takes it, the first
// frame's far edge (its offset plus its extent); an invalid size when the
// data is no GIF, or a side of 0 has no frame to take it from.
QSize GifCanvas(QIODevice* device);

// One image as its decoder hands it back, and what decoding it holds.
// Only a JPEG's and a PNG's decoder (of 8-bit colour, not interlaced)
// decode straight at a smaller size; every other decodes the whole image,
// and QImageReader scales it afterwards: smoothly, through a copy in 32
// bits a pixel (64 for 16-bit samples) unless the image already is, and
// premultiplied where it has alpha. The photo viewer then puts it in the
// screen's format: a picture of fewer bytes a pixel is copied.
struct Still {
    QSize size;
    int bitsPerPixel = 32;          // as decoded: 1, 8, 16, 32 or 64
    int convertBytesPerPixel = 0;   // the copy made before it is scaled (0: none)
    int readyBytesPerPixel = 0;     // the copy made for the screen (0: none, or in place)
    qint64 workBytes = 0;   // held besides while it decodes: buffers, a canvas, the file's data
    qint64 heldBytes = 0;   // of those, what the decoder still holds while it is scaled
    bool scaledRead = false;   // decoded straight at the size asked (its rows in workBytes)
    bool turned = false;       // turned a quarter after it is read: a copy at the size read
    // A PNG's rows as its data inflates to them (a filter byte a row, every
    // pass), and whether its data is long enough to inflate far past them:
    // its decoder inflates all of it, a kilobyte at a time, so that is
    // looked at while it decodes (PngPastRows).
    qint64 pngRows = 0;
    bool pngMayInflatePast = false;
    // The most pixels a frame's decode walks, where it is more than the
    // image's (a GIF frame larger than its canvas: its decoder walks each
    // of its pixels, and writes those the canvas shows).
    qint64 framePixels = 0;
    QVector<Span> skipped;   // a PNG's text and metadata chunks
    QString refusal;   // why the file is refused from this image's headers
};

// The copies made of an image of fewer than 32 bits a pixel: one in 32
// bits before scaling, one for the screen.
void NotOnScreen(Still& image);

// A GIF's decode: every frame painted on the canvas (32 bits a pixel,
// with alpha when a frame names a transparent colour), and, for a frame
// whose place is restored after it, a copy of the part of the canvas it
// covers. A frame larger than the canvas is clipped to it, as its decoder
// shows it. Walks every block of the file as its decoder does. False when
// it is no GIF, or, with `out.refusal`, when a frame's codes put out far
// more pixels than the frame has (of a frame larger than the largest
// canvas, than that canvas has): its decoder walks every one, each code a
// string of up to 4096 (minutes for a frame of a hundred pixels); or when
// the file has more than kMaxGifBlocks blocks (a GIF of 64 MB in blocks of
// 255 bytes has some 260,000), past which they are not walked.
constexpr int kMaxGifBlocks = 1 << 22;
constexpr qint64 kMaxGifFramePixels = qint64(1) << 26;
bool ReadGif(QIODevice* device, Still& out);

// Whether a PNG's signature stands at `at`.
bool IsPng(QIODevice* device, qint64 at);
// What is looked at of a file's PNGs at most (an icon holds many): their
// chunks.
struct PngBudget {
    int chunks = 1 << 18;
    // What is inflated of their image data, looking past their rows
    // (PngPastRows: an icon's PNGs, each looked at before decoding).
    qint64 looked = qint64(1) << 30;
};
// The PNG at `at` whose data ends at `end` (its signature, header chunk
// and every chunk, within `budget`, counted down); false when the
// header cannot be read or states no valid size. 8-bit colour (with or
// without alpha), not interlaced, is decoded straight at the size asked;
// grey or a palette of a bit or a byte a pixel, and 16-bit grey, are
// copied to 32 bits; 16 bits a channel decode at 64 bits a pixel. Its
// ancillary chunks but those that tell its pixels (transparency, gamma,
// chromaticities, sRGB, significant bits) are left out of what its decoder
// is given (`out.skipped`): its decoder would expand its texts and colour
// profile and keep them, read through a buffer of the length a chunk
// states. `scaledRead` false: as an icon's decoder reads it, whole (from
// a copy of its bytes: nothing is left out, its texts are counted as
// large as they may expand, never expanded), taken to have a transparent
// colour.
bool ReadPng(QIODevice* device, qint64 at, qint64 end, Still& out, PngBudget& budget, bool scaledRead = true);

// The most a PNG's image data takes for `rowBytes` bytes of rows, `rows`
// rows over all its passes: stored blocks (5 bytes a block besides the
// bytes), or codes of up to 9 bits a byte (the fixed codes a simple
// writer keeps to), a block ended at every row (a writer that flushes each
// row), the stream's header and checksum, and some bytes past the stream;
// an eighth more for writers not met.
qint64 PngMostData(qint64 rowBytes, qint64 rows);
// What a PNG's data may inflate to past its rows without its decoder
// taking long (it inflates what follows the rows, a kilobyte at a time).
constexpr qint64 kPngPastRows = qint64(64) << 20;
// Whether the image data of the PNG at `at` (ending at `end`) inflates to
// more than `rows` + kPngPastRows bytes. Inflates at most that far, and,
// where `looked` is given, no more than it has left (counted down; true
// once it is spent); stops early, with false, once `stop` is set.
bool PngPastRows(QIODevice* device, qint64 at, qint64 end, qint64 rows, const std::atomic<bool>* stop = nullptr,
                 qint64* looked = nullptr);

// The BMP on `device` (file header, then info header, from its start).
bool ReadBmp(QIODevice* device, Still& out);
// The PBM, PGM or PPM on `device` (from its start: "P1" to "P6", width,
// height, comments and white space between).
bool ReadNetpbm(QIODevice* device, Still& out);
// Width and height as a device-independent bitmap's info header at `at`
// states them (an icon's image that is no PNG; the height covers the
// picture and its mask).
bool ReadDib(QIODevice* device, qint64 at, qint32& width, qint32& height);

// The images of a file that holds several (a WebP, a TIFF), each as one
// read of its decoder returns it, with what that read holds.
struct Images {
    QVector<Still> images;    // the first is what a still read decodes
    QVector<QSize> sizes;     // every image's own size (an animation's frames too)
    int count = 0;            // the images a read of every image returns
    QString refusal;          // why the file is refused, when it is
};

// The WebP on `device` (its RIFF container from the start): a lossy
// ("VP8 ") or lossless ("VP8L") picture, or the extended form ("VP8X")
// with its canvas and, for an animation, every frame ("ANMF") with its
// own bitstream. The decoder keeps the whole file in memory; a lossless
// bitstream decodes through a picture of its own (4 bytes a pixel) and the
// tables its stream names (LosslessBytes), an alpha plane through a byte a
// pixel (and a lossless plane through 4 more, and its tables). An animation's frames are painted on a canvas of its own, and
// each read hands back a copy of it: both beside the frame being decoded.
// A picture the file's flags say has alpha comes unpremultiplied (a copy
// to scale it). False when the headers cannot be read or name an empty
// image.
bool ReadWebp(QIODevice* device, Images& out);

// What a lossless WebP decoder holds for a picture of `size` whose image
// stream (after the lossless header, or an alpha plane's after its byte
// of flags) is the `length` bytes at `at`, besides the picture and its own
// copy of it: the pictures inside the stream (its transforms' and the map
// of its prefix-code groups) and the code tables of every group, as many
// as the map may name (pictureheaderlossless.cpp). Where the stream cannot
// be read that far, or its pictures before the map take more pixels than
// `budget` has left (counted down for a whole file: its frames), as many
// as a map of the picture's size may name.
constexpr qint64 kMaxLosslessPixels = qint64(1) << 26;
qint64 LosslessBytes(QIODevice* device, qint64 at, qint64 length, const QSize& size, qint64& budget);

// The TIFF on `device`: every image (each directory of the chain, classic
// or BigTIFF, either byte order); a chain that returns to a directory seen
// ends there, and a tag a directory names twice counts at its first, as
// the decoder's do. The decoder maps the file, holds the table of its
// strips or tiles, and decodes a strip or tile at a time beside the image
// through its codec's own buffers (pictureheadertiff.cpp); the image is
// of a byte a pixel (grey, a palette), 2 (16-bit grey), 8 (16-bit colour)
// or 4. False with `out.refusal` when the headers cannot be read, a
// directory names no size, directories overlap, the chain is longer than
// any file needs, or a codec's memory is not known.
bool ReadTiff(QIODevice* device, Images& out);

}   // namespace PictureHeader
