// Reading a picture for display within bounds: sizes from the header, a
// pixel cap that refuses hostile headers before anything is decoded, large
// pictures read scaled into 8192 x 8192 (by scaled decoding where the
// format has it), and files that do not decode refused without a crash.
// The decode budget holds for what the decoder itself takes: a progressive
// JPEG's coefficients, a GIF's canvas from its header, an icon's PNG at its
// own size whatever the icon's table says, an animation's frames; a format
// whose size the reader does not read itself is refused. WebP (lossy,
// lossless, the extended form, animations) and TIFF (pages in either byte
// order, BigTIFF) are read at their true sizes where Qt's plug-in decodes
// them; the budget counts every frame and page, and a TIFF's tags as its
// decoder takes them (a tag named twice at its first). The hostile
// pictures are decoded in a process of their own, as the window does, and
// its peak memory is read; so is every kind of picture the viewer shows,
// whose decode must hold no more than its plan: the whole image and its
// scaled copy where the decoder cannot scale, every conversion copy, an
// animation's canvas, a TIFF codec's own buffers. A JPEG's markers are
// walked as its decoder walks them (stray bytes, lengths too short for
// data, any number of them), shown turned as its Exif orientation says;
// an icon shows its largest image; a file another process cuts while it
// is read never ends the reader.
#include "animationreader.h"
#include "arithmeticjpeg.h"
#include "log.h"
#include "losslesswebpfiles.h"
#include "pictureloader.h"
#include "picturefiles.h"
#include "picturereader.h"
#include "stderrcapture.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// A figure of this process's status (VmHWM: its peak memory, VmRSS: what
// it holds now), in KiB; -1 unknown.
qint64 StatusKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field) && line.mid(int(qstrlen(field))).startsWith(':'))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The peak memory of this process, in MiB.
qint64 PeakMiB() {
    const qint64 peak = StatusKiB("VmHWM");
    return peak < 0 ? -1 : peak / 1024;
}

// The child: decodes `path` as the window does (an animation when asked),
// with its decoder loaded beforehand, and prints how far its memory rose
// above what it held before (its peak set back to that, where the kernel
// lets it), what the decode was planned to hold, and what came out.
// An animation's result also names how many frames it plays.
int MeasureDecode(const QString& path, bool animation) {
    QImageReader(path).canRead();   // the decoder's plug-in and libraries
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");   // the peak is what is resident now
    clear.close();
    const qint64 before = qMin(StatusKiB("VmRSS"), StatusKiB("VmHWM"));
    qint64 planned = 0;
    QStringList results;
    CPictureLoader::Decode(path, animation, QSize(1280, 1024), std::make_shared<std::atomic<bool>>(false),
                           [&](LoadedPicture picture) {
                               planned = qMax(planned, picture.planned);
                               QString result = picture.size.isValid()
                                                    ? QStringLiteral("%1x%2").arg(picture.size.width()).arg(picture.size.height())
                                                    : QStringLiteral("refused");
                               if (picture.animation && picture.size.isValid())
                                   result += QStringLiteral(", %1 frames").arg(picture.frames.frames.size());
                               results << result;
                           });
    std::printf("grew %lld planned %lld: %s\n", (StatusKiB("VmHWM") - before) >> 10, planned >> 20,
                qPrintable(results.join(QLatin1Char(' '))));
    return 0;
}

// The child: decodes `path` as the window does (an animation when asked),
// then prints how much its peak memory grew, and what came out.
int DecodeAndReport(const QString& path, bool animation) {
    const qint64 before = PeakMiB();
    QStringList results;
    CPictureLoader::Decode(path, animation, QSize(1280, 1024), std::make_shared<std::atomic<bool>>(false),
                           [&results](LoadedPicture picture) {
                               results << (picture.size.isValid()
                                               ? QStringLiteral("%1x%2").arg(picture.size.width()).arg(picture.size.height())
                                               : QStringLiteral("refused"));
                           });
    std::printf("grew %lld MiB: %s\n", PeakMiB() - before, qPrintable(results.join(QLatin1Char(' '))));
    return 0;
}

// The child: decodes `path` as the window does, `rounds` times over, each
// read given up once its first picture came (a user turning the pages),
// while another process cuts the file and writes it back; prints what
// came of each read, a line each: its size, or why there was none.
int ReadRounds(const QString& path, int rounds) {
    for (int i = 0; i < rounds; ++i) {
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        QString result;
        CPictureLoader::Decode(path, false, QSize(320, 240), cancel, [&](LoadedPicture picture) {
            if (result.isEmpty()) {
                result = picture.size.isValid()
                             ? QStringLiteral("%1x%2").arg(picture.size.width()).arg(picture.size.height())
                             : QStringLiteral("refused: ") + picture.why;
            }
            cancel->store(true);
        });
        std::printf("%s\n", qPrintable(result));
        std::fflush(stdout);
    }
    return 0;
}

// The child's environment. The sanitizer's allocator keeps freed memory
// aside for a while: there it hands it back at once, as the C library
// does, so that what a child held counts, not what it freed.
QProcessEnvironment FreedHandedBack() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":quarantine_size_mb=0"));
    return env;
}

// What a child run of this program in `mode` prints for the picture at
// `path`, in `env`; empty when it did not end well.
QString ChildLine(const char* mode, const QString& path, bool animation, const QProcessEnvironment& env) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(mode), path, animation ? QStringLiteral("animation") : QStringLiteral("still")});
    if (!child.waitForFinished(240000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return QStringLiteral("the child failed: %1").arg(child.errorString());
    return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
}
}   // namespace

// What a decode may hold beside its plan: the pages of the file mapped or
// read, a decoder's rows and tables, the process's own growth.
constexpr qint64 kBesidesMiB = 16;
#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's shadow: a byte for every 8 of the heap it marks.
constexpr qint64 kSanitizerEighths = 1;
#else
constexpr qint64 kSanitizerEighths = 0;
#endif

class TestPictureReader : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void readSize_data();
    void readSize();
    void files_data();
    void files();
    void webpAndTiff_data();
    void webpAndTiff();
    void readWithin_data();
    void readWithin();
    void animationBounds_data();
    void animationBounds();
    void jpegsWalkedAsDecoded_data();
    void jpegsWalkedAsDecoded();
    void exifOrientation_data();
    void exifOrientation();
    void fileCutWhileRead();
    void hostileFilesWithinBudget_data();
    void hostileFilesWithinBudget();
    void decodedWithinPlan_data();
    void decodedWithinPlan();
    void ordinaryPngsShow_data();
    void ordinaryPngsShow();
    void pngWatchedAtItsOpenFile_data();
    void pngWatchedAtItsOpenFile();
    void refusalsLogged_data();
    void refusalsLogged();
    void noFileAtItsNameRefused_data();
    void noFileAtItsNameRefused();
    void givenUpLoggedAsGivenUp_data();
    void givenUpLoggedAsGivenUp();
};

void TestPictureReader::readSize_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<QSize>("expected");   // invalid: refused
    const qint64 cap = CPictureReader::kMaxPixels;
    QTest::newRow("small") << QSize(640, 480) << cap << QSize(640, 480);
    QTest::newRow("at the bound") << QSize(8192, 8192) << cap << QSize(8192, 8192);
    QTest::newRow("wide") << QSize(10000, 5000) << cap << QSize(8192, 4096);
    QTest::newRow("tall") << QSize(3000, 9000) << cap << QSize(2730, 8192);
    QTest::newRow("thin strip") << QSize(60000, 1) << cap << QSize(8192, 1);
    QTest::newRow("one pixel over the cap") << QSize(8192 * 8 + 1, 1024) << cap << QSize();
    QTest::newRow("far over the cap") << QSize(60000, 60000) << cap << QSize();
    QTest::newRow("scaled decoding") << QSize(60000, 16000) << CPictureReader::kMaxScaledPixels
                                     << QSize(8192, 2184);
    QTest::newRow("unknown") << QSize() << cap << QSize();
    QTest::newRow("empty") << QSize(0, 100) << cap << QSize();
    QTest::newRow("negative") << QSize(-5, 100) << cap << QSize();
}

void TestPictureReader::readSize() {
    QFETCH(QSize, size);
    QFETCH(qint64, cap);
    QFETCH(QSize, expected);
    QCOMPARE(CPictureReader::ReadSize(size, cap), expected);
}

void TestPictureReader::files_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("expected");   // invalid: refused or undecodable
    QTest::addColumn<QString>("why");      // part of the reason given
    using namespace PictureFiles;
    QTest::newRow("PNG") << Png(40, 30, Qt::red) << QSize(40, 30) << "";
    QTest::newRow("JPEG") << Jpeg(40, 30, Qt::blue) << QSize(40, 30) << "";
    QTest::newRow("GIF's first frame") << Gif(16, 8, {0, 255}) << QSize(16, 8) << "";
    QTest::newRow("large PNG, read scaled") << ColourPng(10000, 5000) << QSize(8192, 4096) << "";
    // Decoded at 7/8 and scaled to 8192 x 4096, it would hold 274 MiB: read
    // at 6/8 instead.
    QTest::newRow("large JPEG, decoded smaller to fit") << Jpeg(10000, 5000, Qt::green) << QSize(7499, 3749) << "";
    QTest::newRow("PNG claiming 60000 x 60000") << PngClaiming(60000, 60000) << QSize() << "refused";
    // Within the bound: read as far as its data goes, the rest blank (too
    // large to read at 8192 x 8192: at the largest size that fits).
    QTest::newRow("PNG claiming 9000 x 9000") << PngClaiming(9000, 9000) << QSize(8189, 8189) << "";
    QTest::newRow("PNG claiming 5000 x 5000, data for 4 x 4") << PngClaiming(5000, 5000) << QSize(5000, 5000)
                                                               << "";
    // One budget for every format: a progressive JPEG holds its whole
    // coefficients whatever the scale; a one-pass JPEG is decoded small
    // enough; a GIF's canvas is its logical screen.
    QTest::newRow("progressive JPEG of 24000 x 24000") << GreyJpeg(24000, 24000, true) << QSize() << "progressive";
    QTest::newRow("progressive JPEG of 4000 x 3000") << GreyJpeg(4000, 3000, true) << QSize(4000, 3000) << "";
    // Grey, at a byte a pixel, copied to 32 bits to be scaled: at an eighth.
    QTest::newRow("one-pass grey JPEG of 24000 x 24000, decoded at an eighth")
        << GreyJpeg(24000, 24000, false) << QSize(2999, 2999) << "";
    QTest::newRow("GIF of 35 bytes on a canvas of 16000 x 16000") << ScreenGif(16000, 16000) << QSize() << "refused";
    QTest::newRow("GIF's canvas within the budget") << ScreenGif(300, 200) << QSize(300, 200) << "";
    QTest::newRow("GIF whose screen names no size: its first frame's") << ScreenGif(0, 0) << QSize(1, 1) << "";
    // An icon's PNG decodes at its own size, not its table's.
    QTest::newRow("icon whose PNG is larger than its table, read scaled") << Icon(ColourPng(9000, 2000))
                                                                          << QSize(8192, 1820) << "";
    QTest::newRow("icon of a 16000 x 16000 PNG, its table 256 x 256") << Icon(MonoPng(16000, 16000)) << QSize()
                                                                      << "refused";
    // Other formats whose size is read from their own header, and one whose
    // is not.
    QTest::newRow("BMP") << Encode(Filled(40, 30, Qt::red), "BMP") << QSize(40, 30) << "";
    QTest::newRow("PGM with comments") << QByteArray("P5\n# by hand\n 3 2 # size\n255\n").append(6, '\x80')
                                       << QSize(3, 2) << "";
    // A "#" straight after a number ends it and starts a comment, which
    // only a "\n" ends: the size is read as the decoder reads it.
    QTest::newRow("PGM with a comment straight after its width") << QByteArray("P5 3#1\n2 255\n").append(6, '\x80')
                                                                 << QSize(3, 2) << "";
    QTest::newRow("PGM with a comment that a lone CR does not end")
        << QByteArray("P5\n#\r1 1\n3 2 255\n").append(6, '\x80') << QSize(3, 2) << "";
    QTest::newRow("XPM, its size not read before decoding") << Encode(Filled(8, 8, Qt::red), "XPM") << QSize()
                                                            << "not read before decoding";
    // An icon shows its largest image, wherever it stands in its table.
    QTest::newRow("icon of 16, 32 and 256 pixels: its largest")
        << IconOf({Filled(16, 16, Qt::red), Filled(32, 32, Qt::green), Filled(256, 256, Qt::blue)}) << QSize(256, 256)
        << "";
    QTest::newRow("icon of 32 and 256 pixels") << IconOf({Filled(32, 32, Qt::red), Filled(256, 256, Qt::blue)})
                                               << QSize(256, 256) << "";
    QTest::newRow("icon of 256 and 16 pixels") << IconOf({Filled(256, 256, Qt::blue), Filled(16, 16, Qt::red)})
                                               << QSize(256, 256) << "";
    QTest::newRow("icon of 48 x 48 and 64 x 16 pixels") << IconOf({Filled(64, 16, Qt::red), Filled(48, 48, Qt::blue)})
                                                        << QSize(48, 48) << "";
    QTest::newRow("cut PNG") << Png(64, 64, Qt::red).left(60) << QSize() << "";
    QTest::newRow("cut JPEG") << Jpeg(64, 64, Qt::red).left(200) << QSize() << "";
    QTest::newRow("not a picture") << QByteArray("<html>no picture</html>") << QSize() << "";
    QTest::newRow("empty file") << QByteArray() << QSize() << "";
}

void TestPictureReader::files() {
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, expected);
    QFETCH(QString, why);
    const QString path = m_dir.filePath(QStringLiteral("picture"));   // no extension: the content decides
    QVERIFY(PictureFiles::Write(path, bytes));
    QString reason;
    const QImage image = CPictureReader::Read(path, &reason);
    if (!expected.isValid()) {
        QVERIFY(image.isNull());
        QVERIFY(!reason.isEmpty());
        QVERIFY2(reason.contains(why), qPrintable(reason));
        return;
    }
    QCOMPARE(image.size(), expected);
    QVERIFY(reason.isEmpty());
}

void TestPictureReader::webpAndTiff_data() {
    QTest::addColumn<QByteArray>("format");   // the plug-in's decoder it needs
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("expected");      // invalid: refused or undecodable
    QTest::addColumn<QString>("why");         // part of the reason given
    using namespace PictureFiles;
    const QImage red = Filled(600, 400, Qt::red), green = Filled(200, 100, Qt::green), blue = Filled(90, 700, Qt::blue);
    QTest::newRow("lossy WebP") << QByteArray("webp") << Webp(640, 480, Qt::red, false) << QSize(640, 480) << "";
    QTest::newRow("lossless WebP") << QByteArray("webp") << Webp(500, 300, Qt::red, true) << QSize(500, 300) << "";
    QTest::newRow("WebP with an alpha plane: its canvas") << QByteArray("webp")
                                                          << Webp(300, 200, QColor(255, 0, 0, 128), false)
                                                          << QSize(300, 200) << "";
    QTest::newRow("animated WebP: its canvas") << QByteArray("webp")
                                               << AnimatedWebp(QSize(320, 240), {{QRect(0, 0, 320, 240), Qt::red, {}},
                                                                                 {QRect(20, 40, 100, 60), Qt::blue, {}}})
                                               << QSize(320, 240) << "";
    QTest::newRow("TIFF of three pages: its first") << QByteArray("tiff") << Tiff({{red, {}}, {green, {}}, {blue, {}}})
                                                    << QSize(600, 400) << "";
    QTest::newRow("TIFF, big endian") << QByteArray("tiff") << Tiff({{green, {}}, {red, {}}}, true) << QSize(200, 100)
                                      << "";
    QTest::newRow("BigTIFF") << QByteArray("tiff") << Tiff({{red, {}}, {green, {}}}, false, true) << QSize(600, 400)
                             << "";
    QTest::newRow("BigTIFF, big endian") << QByteArray("tiff") << Tiff({{blue, {}}}, true, true) << QSize(90, 700)
                                         << "";
    QTest::newRow("TIFF whose last page leads back to the first") << QByteArray("tiff")
                                                                  << Tiff({{red, {}}, {green, {}}}, false, false, 8, true)
                                                                  << QSize(600, 400) << "";
    // The budget counts what the decoder holds: every frame and page, a
    // lossless decoder's own copy, samples of 16 bits.
    QTest::newRow("lossless WebP claiming 16384 x 16384") << QByteArray("webp") << WebpClaiming(true, 16384, 16384)
                                                          << QSize() << "refused";
    QTest::newRow("lossless WebP claiming 6000 x 6000: 8 bytes a pixel") << QByteArray("webp")
                                                                         << WebpClaiming(true, 6000, 6000) << QSize()
                                                                         << "refused";
    QTest::newRow("WebP canvas claiming 16000 x 16000 over 4 x 4") << QByteArray("webp")
                                                                   << WebpClaiming(false, 16000, 16000) << QSize()
                                                                   << "refused";
    QTest::newRow("animated WebP whose second frame claims 16000 x 16000")
        << QByteArray("webp")
        << AnimatedWebp(QSize(64, 64), {{QRect(0, 0, 64, 64), Qt::red, {}},
                                        {QRect(0, 0, 8, 8), Qt::blue, QSize(16000, 16000)}})
        << QSize() << "refused";
    QTest::newRow("TIFF whose second page claims 60000 x 60000") << QByteArray("tiff")
                                                                 << Tiff({{red, {}}, {green, QSize(60000, 60000)}})
                                                                 << QSize() << "refused";
    QTest::newRow("TIFF of 16-bit samples claiming 6000 x 6000: 8 bytes a pixel")
        << QByteArray("tiff") << Tiff({{red, QSize(6000, 6000)}}, false, false, 16) << QSize() << "refused";
    QTest::newRow("BigTIFF claiming 60000 x 60000") << QByteArray("tiff")
                                                    << Tiff({{red, QSize(60000, 60000)}}, true, true) << QSize()
                                                    << "refused";
    QTest::newRow("TIFF claiming 0 x 400") << QByteArray("tiff") << Tiff({{red, QSize(0, 400)}}) << QSize()
                                           << "header";
    // A size named twice: the decoder takes the first.
    QTest::newRow("TIFF naming a smaller size after its own") << QByteArray("tiff")
                                                              << BlankTiff(QSize(300, 200), QSize(30, 20))
                                                              << QSize(300, 200) << "";
    // Each directory read whole would read the file again.
    QTest::newRow("TIFF whose 64 directories overlap") << QByteArray("tiff") << OverlappingTiff(64) << QSize()
                                                       << "header";
    QByteArray beyond = Tiff({{red, {}}});
    beyond.replace(4, 4, Le(quint32(beyond.size() + 100), 4));   // the first directory beyond the file
    QTest::newRow("TIFF whose first directory lies beyond the file") << QByteArray("tiff") << beyond << QSize()
                                                                     << "header";
    QTest::newRow("WebP cut in its header") << QByteArray("webp") << Webp(64, 64, Qt::red, false).left(24) << QSize()
                                            << "";
}

// WebP and TIFF through the decode plan: shown at their true size (a
// still read decodes an animation's first frame on its canvas, a TIFF's
// first page), refused before decoding when the decoder would hold more
// than the budget.
void TestPictureReader::webpAndTiff() {
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, expected);
    QFETCH(QString, why);
    if (!PictureFiles::CanRead(format.constData()))
        QSKIP(qPrintable(QStringLiteral("no %1 decoder: Qt's image-formats plug-in (qt5-image-formats-plugins) "
                                        "is not installed").arg(QString::fromLatin1(format))));
    QVERIFY(!bytes.isEmpty());
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QString reason;
    CPictureReader::Plan plan;
    const QImage image = CPictureReader::Read(&buffer, QSize(), &reason, &plan);
    if (!expected.isValid()) {
        QVERIFY(image.isNull());
        QVERIFY2(reason.contains(why), qPrintable(reason));
        return;
    }
    QVERIFY2(reason.isEmpty(), qPrintable(reason));
    QCOMPARE(image.size(), expected);
    QVERIFY(plan.bytes <= CPictureReader::kBudgetBytes);
}

void TestPictureReader::readWithin_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("within");
    QTest::addColumn<QSize>("shown");      // the picture's size as shown
    QTest::addColumn<QSize>("expected");   // what is decoded
    using namespace PictureFiles;
    QTest::newRow("JPEG into the view") << Jpeg(4000, 3000, Qt::red) << QSize(1000, 1000) << QSize(4000, 3000)
                                        << QSize(1000, 750);
    QTest::newRow("PNG into the view") << GreyPng(4000, 2000, 30) << QSize(800, 800) << QSize(4000, 2000)
                                       << QSize(800, 400);
    QTest::newRow("smaller than the view: as it is") << Png(400, 300, Qt::red) << QSize(1000, 1000)
                                                     << QSize(400, 300) << QSize(400, 300);
    QTest::newRow("progressive JPEG into the view") << GreyJpeg(9000, 6000, true) << QSize(900, 900)
                                                    << QSize(8192, 5461) << QSize(900, 599);
}

void TestPictureReader::readWithin() {
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, within);
    QFETCH(QSize, shown);
    QFETCH(QSize, expected);
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    CPictureReader::Plan plan;
    const QImage image = CPictureReader::Read(&buffer, within, nullptr, &plan);
    QCOMPARE(plan.size, shown);
    QCOMPARE(image.size(), expected);
    QVERIFY(plan.bytes <= CPictureReader::kBudgetBytes);
}

void TestPictureReader::animationBounds_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("frames");      // read
    QTest::addColumn<QSize>("size");      // as shown
    using namespace PictureFiles;
    QTest::newRow("small") << Gif(16, 8, {0, 255, 128}) << 3 << QSize(16, 8);
    QTest::newRow("1200 frames: the first 1000") << SolidGif(4, 4, 1200, 2) << CAnimationReader::kMaxFrames
                                                 << QSize(4, 4);
    QTest::newRow("20 frames of 4000 x 4000, kept smaller") << SolidGif(4000, 4000, 20) << 20 << QSize(4000, 4000);
    // Everyday: 1000 of its frames play, kept smaller.
    QTest::newRow("10000 frames of 500 x 500: the first 1000, kept smaller") << SolidGif(500, 500, 10000)
                                                                             << CAnimationReader::kMaxFrames
                                                                             << QSize(500, 500);
    QTest::newRow("a still picture: one frame") << Png(30, 20, Qt::red) << 1 << QSize(30, 20);
    // Bounded by the PNG's size, not the 16 x 16 of the icon's table.
    QTest::newRow("icon of 3 entries on one 4000 x 4000 PNG") << Icon(MonoPng(4000, 4000), 3, 16) << 3
                                                               << QSize(4000, 4000);
    QTest::newRow("canvas beyond the budget") << ScreenGif(16000, 16000) << 0 << QSize();
    // Where Qt's plug-in reads them: an animated WebP's frames on its
    // canvas, a TIFF's pages (of other shapes: each read within the first's
    // size).
    if (CanRead("webp"))
        QTest::newRow("animated WebP") << AnimatedWebp(QSize(320, 240), {{QRect(0, 0, 320, 240), Qt::red, {}},
                                                                         {QRect(20, 40, 100, 60), Qt::blue, {}},
                                                                         {QRect(0, 0, 32, 24), Qt::green, {}}})
                                       << 3 << QSize(320, 240);
    if (CanRead("tiff"))
        QTest::newRow("TIFF of three pages") << Tiff({{Filled(600, 400, Qt::red), {}}, {Filled(200, 100, Qt::green), {}},
                                                      {Filled(90, 700, Qt::blue), {}}})
                                             << 3 << QSize(600, 400);
}

// Frames are read ahead within bounds: their number, the canvas pixels
// decoded, and what the frames kept take together.
void TestPictureReader::animationBounds() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, frames);
    QFETCH(QSize, size);
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const CAnimationReader::Animation animation = CAnimationReader::Read(&buffer);
    QCOMPARE(animation.frames.size(), frames);
    QCOMPARE(animation.delays.size(), frames);
    if (frames == 0) {
        QVERIFY(!animation.why.isEmpty());
        return;
    }
    QCOMPARE(animation.size, size);
    qint64 kept = 0;
    for (const QImage& frame : animation.frames) {
        QVERIFY(frame.width() <= size.width() && frame.height() <= size.height());
        kept += qint64(frame.width()) * frame.height();
    }
    QVERIFY2(kept <= CAnimationReader::kMaxKeptPixels, qPrintable(QString::number(kept)));
    for (const int delay : animation.delays)
        QVERIFY(delay >= CAnimationReader::kShortDelayMs);
    // The work bound: frames of a canvas so large that only some are read.
    QCOMPARE(CAnimationReader::FramesToRead(qint64(8000) * 8000, 40),
             int(CAnimationReader::kMaxWorkPixels / (qint64(8000) * 8000)));
}

void TestPictureReader::jpegsWalkedAsDecoded_data() {
    QTest::addColumn<QByteArray>("bytes");
    using namespace PictureFiles;
    const QByteArray jpeg = Jpeg(320, 240, Qt::red);
    const QByteArray progressive = ProgressiveJpeg(Filled(320, 240, Qt::red));
    const QByteArray scan("\xff\xda", 2);
    const int second = progressive.indexOf(scan, progressive.indexOf(scan) + 2);
    QTest::newRow("an APP1 whose length says 1, its Exif after it") << BogusLengthJpeg(jpeg);
    QTest::newRow("an APP1 whose length says 0") << JpegWith(jpeg, QByteArray("\xff\xe1\x00\x00", 4));
    QTest::newRow("a JFIF segment whose length says 1") << JpegWith(jpeg, QByteArray("\xff\xe0\x00\x01", 4));
    QTest::newRow("a comment whose length says 1 between its scans")
        << progressive.left(second) + QByteArray("\xff\xfe\x00\x01", 4) + progressive.mid(second);
    QTest::newRow("70,000 stray bytes after the JFIF segment") << StrayBytesJpeg(jpeg, 70000);
    QTest::newRow("stuffed bytes between its segments") << JpegWith(jpeg, QByteArray("\xff\x00\xff\x00", 4), true);
    QTest::newRow("fill bytes before a comment") << JpegWith(jpeg, QByteArray("\xff\xff\xff\xfe\x00\x03" "c", 7));
    QTest::newRow("5,000 comments before its frame") << CommentsJpeg(jpeg, 5000);
    QTest::newRow("5,000 comments between its scans")
        << progressive.left(second) + CommentsJpeg(QByteArray("\xff\xd8", 2), 5000).mid(2) + progressive.mid(second);
}

// JPEGs whose markers a sound decoder walks as they are, as pictures from
// old cameras and editors come (the system's decoder reads each of them
// unchanged): the plan walks them as that decoder does, so that they are
// pictures, stored in the cache and shown as that decoder shows them.
void TestPictureReader::jpegsWalkedAsDecoded() {
    QFETCH(QByteArray, bytes);
    QBuffer raw(&bytes);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QImageReader reference(&raw);
    QImage expected;
    QVERIFY2(reference.read(&expected), "the system's decoder does not read it");
    QVERIFY(CPictureReader::IsPicture(bytes));
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QString reason;
    const QImage image = CPictureReader::Read(&buffer, QSize(), &reason);
    QVERIFY2(!image.isNull(), qPrintable(reason));
    QCOMPARE(image.size(), expected.size());
    QCOMPARE(QColor(image.pixel(image.width() / 2, image.height() / 2)),
             QColor(expected.pixel(expected.width() / 2, expected.height() / 2)));
}

void TestPictureReader::exifOrientation_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("quarter");   // turned a quarter: its sides swapped
    QTest::addColumn<QByteArray>("reference");   // what the reference decoder reads: the same but where said
    using namespace PictureFiles;
    const QByteArray jpeg = Encode(Quadrants(120, 80, {Qt::red, Qt::green, Qt::blue, Qt::yellow}), "JPEG", 95);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (const bool big : {true, false}) {
            const QByteArray oriented = JpegWith(jpeg, ExifSegment(orientation, big));
            QTest::addRow("orientation %d, %s", orientation, big ? "big-endian" : "little-endian")
                << oriented << (orientation >= 5) << oriented;
        }
    }
    // An Exif segment after the frame: still before the first scan.
    const QByteArray frame("\xff\xc0", 2);
    const int at = jpeg.indexOf(frame);
    const QByteArray late = jpeg.left(at) + jpeg.mid(at, 19) + ExifSegment(8) + jpeg.mid(at + 19);
    QTest::newRow("orientation 8 after the frame") << late << true << late;
    // After an XMP segment (the system's decoder reads only a first APP1's
    // Exif; it is shown as the same without the XMP segment).
    QByteArray xmp;
    JpegSegment(xmp, 0xe1, QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 34));
    QTest::newRow("orientation 6 after an XMP segment") << JpegWith(jpeg, xmp + ExifSegment(6)) << true
                                                        << JpegWith(jpeg, ExifSegment(6));
    // Its data after an APP1 whose length says 1: stray bytes, no Exif.
    QTest::newRow("orientation 6 in stray bytes") << BogusLengthJpeg(jpeg) << false << BogusLengthJpeg(jpeg);
}

// A JPEG is shown as its Exif orientation says, as the system's decoder
// turns it when asked to (the reference): its quadrants where that
// decoder's transformed picture has them, read whole or into a view.
void TestPictureReader::exifOrientation() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, quarter);
    QFETCH(QByteArray, reference);
    QBuffer raw(&reference);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QImageReader decoder(&raw);
    decoder.setAutoTransform(true);
    QImage expected;
    QVERIFY(decoder.read(&expected));
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QString reason;
    CPictureReader::Plan plan;
    const QImage image = CPictureReader::Read(&buffer, QSize(), &reason, &plan);
    QVERIFY2(!image.isNull(), qPrintable(reason));
    QCOMPARE(image.size(), expected.size());
    QCOMPARE(plan.size, expected.size());
    const auto near = [](QRgb a, QRgb b) {
        return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) < 60;
    };
    for (const QPoint& quadrant : {QPoint(1, 1), QPoint(3, 1), QPoint(1, 3), QPoint(3, 3)}) {
        const QPoint at(image.width() * quadrant.x() / 4, image.height() * quadrant.y() / 4);
        QVERIFY2(near(image.pixel(at), expected.pixel(at)),
                 qPrintable(QStringLiteral("at %1,%2: %3, expected %4")
                                .arg(at.x())
                                .arg(at.y())
                                .arg(QColor(image.pixel(at)).name(), QColor(expected.pixel(at)).name())));
    }
    // Into a view smaller than it: turned all the same.
    QVERIFY(buffer.seek(0));
    const QImage fitted = CPictureReader::Read(&buffer, QSize(60, 60), &reason);
    QVERIFY2(!fitted.isNull(), qPrintable(reason));
    QVERIFY(fitted.width() <= 60 && fitted.height() <= 60);
    QCOMPARE(fitted.height() > fitted.width(), quarter);
}

// Another program cuts the cached file to a part of it and writes the
// rest back, over and over, while the viewer reads it as the user turns
// the pages: the viewer lives, and each read is the picture, or refused
// because the file changed (a read that came short is read again once).
void TestPictureReader::fileCutWhileRead() {
    using namespace PictureFiles;
    // Some megabytes of scans, walked to the end of the picture.
    QImage noise(1600, 1200, QImage::Format_RGB32);
    quint32 seed = 1;
    for (int y = 0; y < noise.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = seed >> 8;
        }
    }
    const QByteArray bytes = ProgressiveJpeg(noise, 100);
    QVERIFY(bytes.size() > 2 << 20);
    const QString path = m_dir.filePath(QStringLiteral("cut"));
    QVERIFY(Write(path, bytes));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    const int rounds = 200;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--read-while-cut"), path, QString::number(rounds)});
    QVERIFY(child.waitForStarted());
    int cuts = 0;
    QElapsedTimer clock;
    clock.start();
    while (!child.waitForFinished(1) && clock.elapsed() < 600000) {
        const qint64 kept = bytes.size() * (10 + (cuts * 7) % 51) / 100;
        QVERIFY(file.resize(kept));
        QVERIFY(file.seek(kept));
        QCOMPARE(file.write(bytes.mid(int(kept))), bytes.size() - kept);
        ++cuts;
    }
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
        QFAIL("the child did not end within 600 s");
    }
    QVERIFY2(child.exitStatus() == QProcess::NormalExit,
             qPrintable(QStringLiteral("the reader was killed by signal %1 after %2 cuts").arg(child.exitCode()).arg(cuts)));
    QCOMPARE(child.exitCode(), 0);
    const QStringList results = QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(results.size(), rounds);
    int shown = 0;
    for (const QString& result : results) {
        if (result == QLatin1String("1600x1200"))
            ++shown;
        else
            QCOMPARE(result, QStringLiteral("refused: ") + CPictureLoader::ChangedWhileRead());
    }
    qInfo("%d cuts: %d of %d reads shown, the others refused as changed", cuts, shown, rounds);
}

void TestPictureReader::hostileFilesWithinBudget_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("animation");   // read as the window reads a ".gif"
    QTest::addColumn<QString>("result");
    QTest::addColumn<qint64>("limitMiB");  // the growth allowed: the budget
    using namespace PictureFiles;
    const qint64 budget = CPictureReader::kBudgetBytes >> 20;
    const qint64 slack = 256;   // the process's own growth, the sanitizer's bookkeeping
    QTest::newRow("progressive JPEG of 24000 x 24000") << GreyJpeg(24000, 24000, true) << false << "refused"
                                                       << budget + slack;
    QTest::newRow("one-pass JPEG of 24000 x 24000") << GreyJpeg(24000, 24000, false) << false
                                                    << "8192x8192 8192x8192" << budget + slack;
    QTest::newRow("GIF of 35 bytes on a canvas of 16000 x 16000") << ScreenGif(16000, 16000) << true << "refused"
                                                                  << budget + slack;
    QTest::newRow("8 frames of 8000 x 8000") << SolidGif(8000, 8000, 8) << true << "8000x8000" << budget + slack;
    // An icon's table names 256 x 256 or 16 x 16; the PNG inside is far
    // larger: alone, named as an animation, several entries on one PNG.
    const QByteArray hugeIcon = Icon(MonoPng(16000, 16000));
    QTest::newRow("icon of a 16000 x 16000 PNG") << hugeIcon << false << "refused" << budget + slack;
    QTest::newRow("the same icon named as an animation") << hugeIcon << true << "refused" << budget + slack;
    QTest::newRow("icon of 8 entries on one 6000 x 6000 PNG, named as an animation")
        << Icon(MonoPng(6000, 6000), 8, 16) << true << "6000x6000" << budget + slack;
    // A PBM of 18 MB whose height follows a comment straight after its
    // width: 12000 x 12000, no strip of 12000 x 1.
    QTest::newRow("PBM of 12000 x 12000 whose height follows a comment") << NetpbmBits(12000, 12000, "#1\n")
                                                                          << false << "refused" << budget + slack;
    // Text and metadata are no picture data: walked past by their lengths,
    // never expanded, and not given to the decoder, which would expand
    // each text (7.9 MB of a few kilobytes here) and keep it several times
    // over. Shown, their picture fitting.
    const QByteArray texts = PngTexts("iTXt", 140, 7900000);
    QTest::newRow("PNG of 100 x 100 after 140 compressed international texts of 7.9 MB")
        << ColourPng(100, 100, texts) << false << "100x100" << budget + slack;
    QTest::newRow("PNG of 100 x 100 after 10 compressed international texts of 7.9 MB")
        << ColourPng(100, 100, PngTexts("iTXt", 10, 7900000)) << false << "100x100" << budget + slack;
    QTest::newRow("PNG of 100 x 100 after 140 compressed texts of 7.9 MB, named as an animation")
        << ColourPng(100, 100, PngTexts("zTXt", 140, 7900000)) << true << "100x100" << budget + slack;
    QTest::newRow("JPEG of 640 x 480 after 900 comments of 64 KB")
        << JpegWithMarkers(Jpeg(640, 480, Qt::red), 0xfe, 900) << false << "640x480" << budget + slack;
    // However many, comments never reach the decoder, which keeps each in a
    // list it walks to its end for every one more (hours of a million);
    // nor do JFIF segments past the first scan, and what the decoder walks
    // of the rest (Huffman tables) takes it no longer than their number.
    const QByteArray progressive = ProgressiveJpeg(Filled(640, 480, Qt::red));
    QTest::newRow("progressive JPEG of 640 x 480, 500,000 comments and JFIF segments between its first scans")
        << MarkerPairsJpeg(progressive, 500000) << false << "640x480" << budget + slack;
    QTest::newRow("progressive JPEG of 640 x 480, 500,000 comments and Huffman tables between its first scans")
        << MarkerPairsJpeg(progressive, 500000, 0xc4) << false << "640x480" << budget + slack;
    // Comments in more places than are left out within the budget.
    QByteArray apart;
    JpegSegment(apart, 0xfe, QByteArray());
    JpegSegment(apart, 0xdd, QByteArray(2, 0));   // no restarts
    QTest::newRow("JPEG of 640 x 480 whose comments stand apart in 4,200,000 places")
        << JpegWith(Jpeg(640, 480, Qt::red), apart.repeated(4200000), true) << false << "refused" << budget + slack;
    // Files whose decode takes minutes within the memory budget, decided
    // before they are decoded or while: a decode not stopped shows as a
    // picture shown, or as a child that does not finish.
    // Image data that inflates far past its rows, which its decoder
    // inflates all the same, a kilobyte at a time: longer than its rows
    // can take, refused from its headers...
    QTest::newRow("PNG of 100 x 100 whose data of 4 MB inflates to 4 GiB")
        << PngOf(100, 100, 8, 3, ZeroZlib(101 * 100, (qint64(4) << 30) - 101 * 100)) << false << "refused"
        << budget + slack;
    // ... or no longer than its rows can take, and stopped while it decodes.
    QTest::newRow("PNG of 2000 x 2000 whose data inflates 12 GiB past its rows")
        << PngOf(2000, 2000, 8, 2, ZeroZlib(6001 * 2000, qint64(12) << 30)) << false << "refused"
        << budget + slack;
    QTest::newRow("PNG of 2000 x 2000 whose data inflates 12 GiB past its rows, named as an animation")
        << PngOf(2000, 2000, 8, 2, ZeroZlib(6001 * 2000, qint64(12) << 30)) << true << "refused"
        << budget + slack;
    QTest::newRow("icon of a PNG of 2000 x 2000 whose data inflates 12 GiB past its rows")
        << Icon(PngOf(2000, 2000, 8, 2, ZeroZlib(6001 * 2000, qint64(12) << 30))) << false << "refused"
        << budget + slack;
    // Each PNG of an icon is looked at before decoding, no more of their
    // data than a file needs: here each PNG's data is long enough to be
    // looked at (empty blocks), and inflates just short of what is
    // refused.
    QTest::newRow("icon of 300 PNGs of 128 x 135, the data of each inflating 63 MiB past its rows")
        << Icon(PngOf(128, 135, 8, 2, ZeroZlib(385 * 135, qint64(63) << 20, 300)), 300, 0, true) << false
        << "refused" << budget + slack;
    // A picture of billions of pixels read scaled: its decoder goes
    // through every row.
    QTest::newRow("PNG of 60000 x 40000 read scaled")
        << PngOf(60000, 40000, 8, 2, ZeroZlib(qint64(60000 * 3 + 1) * 40000)) << false << "refused"
        << budget + slack;
    // Codes that each name a string of thousands of pixels, every one
    // written by the decoder.
    QTest::newRow("GIF of 100 x 100 whose 4 MB of codes each name a string of some 3800 pixels")
        << LongCodesGif(100, 100, 4 << 20) << true << "refused" << budget + slack;
    QTest::newRow("the same read as a still") << LongCodesGif(100, 100, 4 << 20) << false << "refused"
                                              << budget + slack;
    // The codes are read as the decoder reads them: of 1 or 2 bits at
    // first (a picture of one or two colours), widened when the table first
    // grows. Each shows after some ten seconds of 1 MB of codes, minutes of
    // a file of 64 MB.
    QTest::newRow("GIF of 100 x 100 whose codes start at 1 bit") << LongCodesGif(100, 100, 1 << 20, 0) << false
                                                                 << "refused" << budget + slack;
    QTest::newRow("GIF of 100 x 100 whose codes start at 2 bits") << LongCodesGif(100, 100, 1 << 20, 1) << false
                                                                  << "refused" << budget + slack;
    // The blocks are walked as the decoder walks them: after an
    // application's extension whose first block is empty, the blocks that
    // follow it (the decoder reads on to them; a walk that took the empty
    // block for the extension's end would take the next byte for the
    // file's end).
    QTest::newRow("GIF of 100 x 100 whose codes follow an application's empty block")
        << LongCodesGif(100, 100, 1 << 20, 8, QByteArray("\x21\xff\x00;", 4) + QByteArray(59, 0) + QByteArray(1, 0))
        << false << "refused" << budget + slack;
    // More blocks than are walked one by one, before the frame: what
    // its codes name is not known.
    QByteArray comment("\x21\xfe", 2);
    for (int i = 0; i < PictureHeader::kMaxGifBlocks; ++i)
        comment += QByteArray("\x01 ", 2);
    QTest::newRow("GIF of 100 x 100 whose codes follow a comment of 4194304 blocks of a byte")
        << LongCodesGif(100, 100, 1 << 20, 8, comment + QByteArray(1, 0)) << false << "refused" << budget + slack;
    // Scans that each walk every block of the picture.
    QTest::newRow("progressive JPEG of 4096 x 4096 of 5000 scans") << ScansJpeg(4096, 5000) << false << "refused"
                                                                   << budget + slack;
    // A scan that refines the coefficients by a bit looks at each of them
    // in every block, several times the time of a first scan (and the
    // window decodes a picture larger than the view twice): some thirty
    // seconds of 115 KB.
    QTest::newRow("progressive JPEG of 4096 x 4096 of 2047 refining scans") << ScansJpeg(4096, 2047, true) << false
                                                                            << "refused" << budget + slack;
    // Arithmetic coding decodes any data, the zeros read past its end
    // too, to blocks as dense as its model has learnt: some microseconds a
    // block, however short the file (some 25 s of 256 bytes here).
    QTest::newRow("arithmetic-coded JPEG of 20000 x 20000 whose 256 bytes decode to dense blocks")
        << DenseArithmeticJpeg(20000) << false << "refused" << budget + slack;
    // Each coefficient of a first pass may take its decoder some 32
    // decisions: a one-pass picture of 196 megapixels of the largest
    // coefficients would take it over half a minute.
    QTest::newRow("the same of 14000 x 14000") << DenseArithmeticJpeg(14000) << false << "refused" << budget + slack;
    QTest::newRow("the same of 4096 x 4096, within what is decoded") << DenseArithmeticJpeg(4096) << false
                                                                     << "4096x4096 4096x4096" << budget + slack;
    // Where Qt's plug-in reads them: a WebP canvas, an animation's frame and
    // a TIFF's later page beyond the budget, whatever the first image is.
    if (CanRead("webp")) {
        QTest::newRow("WebP canvas claiming 16000 x 16000") << WebpClaiming(false, 16000, 16000) << false << "refused"
                                                            << budget + slack;
        QTest::newRow("animated WebP whose second frame claims 16000 x 16000, named as an animation")
            << AnimatedWebp(QSize(64, 64), {{QRect(0, 0, 64, 64), Qt::red, {}},
                                            {QRect(0, 0, 8, 8), Qt::blue, QSize(16000, 16000)}})
            << true << "refused" << budget + slack;
        // Every frame's transform picture is read past to reach its codes:
        // no more of them than a file needs (planned at once, not for
        // hours).
        QTest::newRow("animated WebP of 20000 lossless frames of 16384 x 16384, each with a transform of 16 Mpixels")
            << TransformFramesWebp(20000) << false << "refused" << budget + slack;
    }
    if (CanRead("tiff")) {
        QTest::newRow("TIFF whose second page claims 60000 x 60000, named as an animation")
            << Tiff({{Filled(64, 64, Qt::red), {}}, {Filled(8, 8, Qt::green), QSize(60000, 60000)}}) << true
            << "refused" << budget + slack;
        QTest::newRow("BigTIFF claiming 60000 x 60000")
            << Tiff({{Filled(8, 8, Qt::red), QSize(60000, 60000)}}, true, true) << false << "refused" << budget + slack;
        // Each directory names the same 1024 JPEG strips, each a stream
        // of its own whose header is not found: looked at once, and no
        // more of them than a file needs (planned at once, not for hours).
        QTest::newRow("TIFF of 20000 directories of 1024 JPEG strips") << JpegStripsTiff(20000, 1024) << false
                                                                       << "64x1024" << budget + slack;
        // Decoded at its first size, whatever it names after.
        QTest::newRow("TIFF of 9000 x 9000 naming 100 x 9000 after") << BlankTiff(QSize(9000, 9000), QSize(100, 9000))
                                                                     << false << "refused" << budget + slack;
        // Strips of a row that all name one stream of 750 KB, empty blocks
        // before the row: the decoder reads and inflates all of it for
        // each strip (some 14 s of 1.7 MB; hours of 64 MB).
        const auto emptyBlocks = [](int rows) {
            const QByteArray row = ZeroZlib(qint64(rows) * 16 * 3);
            QByteArray stream = row.left(2);
            for (int i = 0; i < 150000; ++i)
                stream += QByteArray("\x00\x00\x00\xff\xff", 5);
            return stream + row.mid(2);
        };
        QTest::newRow("TIFF of 16 x 20000 in Deflate strips of a row that all name one stream of 750 KB")
            << StripTiff(QSize(16, 20000), 8, 1, emptyBlocks) << false << "refused" << budget + slack;
    }
}

void TestPictureReader::hostileFilesWithinBudget() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, animation);
    QFETCH(QString, result);
    QFETCH(qint64, limitMiB);
    const QString path = m_dir.filePath(QStringLiteral("hostile"));
    QVERIFY(PictureFiles::Write(path, bytes));
    const QString line = ChildLine("--decode", path, animation, FreedHandedBack());
    QVERIFY2(line.startsWith(QLatin1String("grew ")), qPrintable(line));
    qInfo("%s", qPrintable(line));
    QCOMPARE(line.section(QLatin1String(": "), 1), result);
    const qint64 grew = line.section(QLatin1Char(' '), 1, 1).toLongLong();
    QVERIFY2(grew <= limitMiB, qPrintable(line));
}

void TestPictureReader::decodedWithinPlan_data() {
    QTest::addColumn<QByteArray>("format");   // the decoder it needs
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("animation");      // read as the window reads a ".gif"
    QTest::addColumn<QString>("result");
    using namespace PictureFiles;
    const QByteArray none;
    // Larger than the 8192 pixels shown a side: decoded whole, then scaled
    // (unpremultiplied alpha through a premultiplied copy).
    QTest::newRow("lossy WebP of 8400 x 2000") << QByteArray("webp") << Webp(8400, 2000, Qt::red, false) << false
                                               << "8192x1950";
    QTest::newRow("lossy WebP of 8400 x 2000 with alpha")
        << QByteArray("webp") << Webp(8400, 2000, QColor(255, 0, 0, 128), false) << false << "8192x1950";
    const auto deflate = [](int width, int samples) {
        return [width, samples](int rows) { return ZeroZlib(qint64(rows) * width * samples); };
    };
    QTest::newRow("TIFF of 8400 x 2000, Deflate") << QByteArray("tiff") << StripTiff(QSize(8400, 2000), 8, 64, deflate(8400, 3))
                                                  << false << "8192x1950";
    QTest::newRow("TIFF of 8400 x 2000 with alpha, Deflate")
        << QByteArray("tiff") << StripTiff(QSize(8400, 2000), 8, 64, deflate(8400, 4), 4) << false << "8192x1950";
    QTest::newRow("TIFF of 16000 x 4000, Deflate") << QByteArray("tiff")
                                                   << StripTiff(QSize(16000, 4000), 8, 64, deflate(16000, 3)) << false
                                                   << "refused";
    QTest::newRow("TIFF of 5000 x 3000 turned a quarter by its orientation")
        << QByteArray("tiff") << StripTiff(QSize(5000, 3000), 8, 64, deflate(5000, 3), 3, 0, 6) << false << "5000x3000";
    // An animation's canvas: the decoder's, and the copy each read hands
    // back.
    const QVector<WebpFrame> small{{QRect(0, 0, 16, 16), Qt::red, {}}, {QRect(0, 32, 16, 16), Qt::blue, {}}};
    QTest::newRow("animated WebP of 546 bytes on a canvas of 24 x 2293776")
        << QByteArray("webp") << AnimatedWebp(QSize(24, 2293776), small) << false << "refused";
    QTest::newRow("the same named as an animation") << QByteArray("webp") << AnimatedWebp(QSize(24, 2293776), small)
                                                    << true << "refused";
    QTest::newRow("animated WebP on a canvas of 24 x 500000") << QByteArray("webp")
                                                              << AnimatedWebp(QSize(24, 500000), small) << false
                                                              << "1x8192";
    QTest::newRow("the same named as an animation, its frames kept")
        << QByteArray("webp") << AnimatedWebp(QSize(24, 500000), small) << true << "1x8192, 2 frames";
    // A lossless stream's code tables, one set a group its map names (a
    // picture or an alpha plane): a few bytes of the file each, kilobytes
    // held.
    QTest::newRow("lossless WebP of 1024 x 1024 naming 65536 code groups")
        << QByteArray("webp") << GroupsWebp(1024, 1024, 65536) << false << "refused";
    QTest::newRow("WebP of 1024 x 1024 whose lossless alpha plane names 65536 code groups")
        << QByteArray("webp") << GroupsAlphaWebp(1024, 1024, 65536) << false << "refused";
    QTest::newRow("lossless WebP of 128 x 128 whose map of 1024 pixels names 256 code groups")
        << QByteArray("webp") << GroupsWebp(128, 128, 256) << false << "128x128";
    QTest::newRow("lossless WebP of 4000 x 3000") << QByteArray("webp") << Webp(4000, 3000, Qt::red, true) << false
                                                  << "4000x3000";
    // Each frame's alpha plane is its own.
    const QVector<WebpFrame> translucent(40, WebpFrame{QRect(0, 0, 1500, 1000), QColor(255, 0, 0, 128), {}});
    QTest::newRow("animated WebP of 40 frames of 1500 x 1000 with alpha, named as an animation")
        << QByteArray("webp") << AnimatedWebp(QSize(1500, 1000), translucent) << true << "1500x1000, 40 frames";
    // TIFF codecs with buffers of their own: PixarLog a 16-bit copy of the
    // strip, JPEG whose components come in separate scans every
    // coefficient of it; Deflate none.
    const auto pixarLog = [](int width, int samples) {
        return [width, samples](int rows) { return ZeroZlib(qint64(rows) * width * samples * 2); };
    };
    QTest::newRow("TIFF of 4000 x 4000 in one PixarLog strip")
        << QByteArray("tiff") << StripTiff(QSize(4000, 4000), 32909, 0, pixarLog(4000, 3)) << false << "4000x4000";
    QTest::newRow("TIFF of 4000 x 4000 with alpha in one PixarLog strip")
        << QByteArray("tiff") << StripTiff(QSize(4000, 4000), 32909, 0, pixarLog(4000, 4), 4, 2) << false
        << "4000x4000";
    QTest::newRow("TIFF of 5800 x 5800 in one PixarLog strip")
        << QByteArray("tiff") << StripTiff(QSize(5800, 5800), 32909, 0, pixarLog(5800, 3)) << false << "refused";
    const auto separateScans = [](int width) {
        return [width](int rows) { return SeparateScanJpeg(quint16(width), quint16(rows), 3); };
    };
    QTest::newRow("TIFF of 4000 x 4000 in one JPEG strip of separate scans")
        << QByteArray("tiff") << StripTiff(QSize(4000, 4000), 7, 0, separateScans(4000)) << false << "4000x4000";
    QTest::newRow("TIFF of 5900 x 5900 in one JPEG strip of separate scans")
        << QByteArray("tiff") << StripTiff(QSize(5900, 5900), 7, 0, separateScans(5900)) << false << "refused";
    // Only the last strip's stream may be taller than a strip: looked at
    // also among more strips than are looked at one by one.
    const auto tallLast = [](int width, int rows) {
        const auto calls = std::make_shared<int>(0);
        return [width, rows, calls](int stripRows) {
            return SeparateScanJpeg(quint16(width), quint16((*calls)++ == 0 ? stripRows : rows), 3);
        };
    };
    QTest::newRow("TIFF of 4000 x 2048 in JPEG strips of a row, the last of separate scans naming 60000 rows")
        << QByteArray("tiff") << StripTiff(QSize(4000, 2048), 7, 1, tallLast(4000, 60000)) << false << "refused";
    // Uncompressed in one strip: read in strips of some 8 KiB, beside the
    // mapped file.
    const auto raw = [](int width, int samples) {
        return [width, samples](int rows) { return QByteArray(int(qint64(rows) * width * samples), '\x40'); };
    };
    QTest::newRow("TIFF of 6000 x 4000 with alpha in one uncompressed strip")
        << QByteArray("tiff") << StripTiff(QSize(6000, 4000), 1, 0, raw(6000, 4), 4, 2) << false << "6000x4000";
    // The file stays mapped while the picture is scaled or turned.
    QTest::newRow("TIFF of 8400 x 2000 with alpha in one uncompressed strip, read scaled")
        << QByteArray("tiff") << StripTiff(QSize(8400, 2000), 1, 0, raw(8400, 4), 4, 2) << false << "8192x1950";
    QTest::newRow("TIFF of 5000 x 3000 in one uncompressed strip, turned a quarter")
        << QByteArray("tiff") << StripTiff(QSize(5000, 3000), 1, 0, raw(5000, 3), 3, 0, 6) << false << "5000x3000";
    QTest::newRow("TIFF of 5800 x 5800 in one Deflate strip") << QByteArray("tiff")
                                                              << StripTiff(QSize(5800, 5800), 8, 0, deflate(5800, 3))
                                                              << false << "5800x5800";
    // The ordinary formats: photos, screenshots, scans; larger than the
    // view, and than the 8192 pixels shown.
    QTest::newRow("JPEG of 4000 x 3000") << none << Jpeg(4000, 3000, Qt::darkCyan) << false << "4000x3000 4000x3000";
    QTest::newRow("progressive JPEG of 4000 x 3000 (grey)") << none << GreyJpeg(4000, 3000, true) << false
                                                            << "4000x3000 4000x3000";
    QTest::newRow("JPEG of 12000 x 6000 (grey)") << none << GreyJpeg(12000, 6000, false) << false
                                                 << "8192x4096 8192x4096";
    // Coded arithmetically, progressive as its usual writer makes it.
    QTest::newRow("arithmetic-coded progressive JPEG of 4000 x 3000")
        << none << ArithmeticJpeg::Colour(4000, 3000, true) << false << "4000x3000 4000x3000";
    // Of 40 megapixels sampled 4:4:4: its scans code more coefficients
    // than a one-pass picture within the bound, but most of them only
    // refine by a bit.
    QTest::newRow("arithmetic-coded progressive JPEG of 8000 x 5000 sampled 4:4:4")
        << none << ArithmeticJpeg::Colour(8000, 5000, true, true) << false << "8000x5000 8000x5000";
    // Comments, Exif and colour profiles are not given to the decoder,
    // which would keep them (comments copied into strings).
    QTest::newRow("JPEG of 64 x 64 after 1000 comments of 64 KiB")
        << none << JpegWithMarkers(Jpeg(64, 64, Qt::red), 0xfe, 1000) << false << "64x64";
    // Turned as its Exif orientation says, into a copy.
    QTest::newRow("JPEG of 6000 x 4000 turned a quarter by its orientation")
        << none << JpegWith(Jpeg(6000, 4000, Qt::darkCyan), ExifSegment(6)) << false << "4000x6000 4000x6000";
    QTest::newRow("progressive JPEG of 6000 x 4000 turned half round by its orientation")
        << none << JpegWith(ProgressiveJpeg(Filled(6000, 4000, Qt::darkCyan)), ExifSegment(3)) << false
        << "6000x4000 6000x4000";
    QTest::newRow("JPEG of 64 x 64 after 1000 Exif segments of 64 KiB")
        << none << JpegWithMarkers(Jpeg(64, 64, Qt::red), 0xe1, 1000) << false << "64x64";
    QTest::newRow("PNG of 6000 x 4000") << none << ColourPng(6000, 4000) << false << "6000x4000";
    QTest::newRow("PNG of 12000 x 6000, read scaled") << none << ColourPng(12000, 6000) << false << "8192x4096";
    // Too large to read whole at 8192 x 8192: read, and shown, at the
    // largest size that fits.
    QTest::newRow("PNG of 10000 x 10000, read scaled") << none << ColourPng(10000, 10000) << false << "8189x8189";
    QTest::newRow("grey PNG of 4000 x 3000") << none << GreyPng(4000, 3000, 90) << false << "4000x3000";
    // Its texts are not given to the decoder, which would expand them and
    // keep them beside it, copied into strings.
    QTest::newRow("PNG of 4000 x 3000 with a compressed comment of 1 MB")
        << none << ColourPng(4000, 3000, PngTexts("zTXt", 1, 1000000)) << false << "4000x3000";
    QTest::newRow("PNG of 16 x 16 with 10 compressed texts of 8 MB")
        << none << ColourPng(16, 16, PngTexts("zTXt", 10, 7990000)) << false << "16x16";
    QTest::newRow("PNG of 16 x 16 with 10 compressed international texts of 8 MB after its data")
        << none << ColourPng(16, 16, QByteArray(), PngTexts("iTXt", 10, 7990000)) << false << "16x16";
    // A chunk that states more than the file holds, left out up to the
    // file's end: after its data, its rows are there; before it, none is.
    QTest::newRow("PNG of 8 x 8 whose text after its data states 500 MB")
        << none << ColourPng(8, 8, QByteArray(), PngChunkClaiming("tEXt", 500000000)) << false << "8x8";
    QTest::newRow("PNG of 8 x 8 whose palette suggestion states 500 MB")
        << none << ColourPng(8, 8, PngChunkClaiming("sPLT", 500000000)) << false << "refused";
    QTest::newRow("GIF of 3 frames of 3000 x 2000") << none << SolidGif(3000, 2000, 3) << true
                                                    << "3000x2000, 3 frames";
    // A frame larger than the logical screen, as some writers leave it:
    // clipped to the screen.
    QByteArray largerFrame = SolidGif(640, 480, 1);
    largerFrame.replace(6, 4, QByteArray("\x40\x01\xf0\x00", 4));   // a screen of 320 x 240
    QTest::newRow("GIF whose frame of 640 x 480 is larger than its screen of 320 x 240")
        << none << largerFrame << true << "320x240, 1 frames";
    QTest::newRow("BMP of 3000 x 2000") << none << Encode(Filled(3000, 2000, Qt::red), "BMP") << false
                                        << "3000x2000";
    QTest::newRow("PBM of 6000 x 4000") << none << NetpbmBits(6000, 4000) << false << "6000x4000";
    QTest::newRow("icon of a PNG of 3000 x 2000") << none << Icon(ColourPng(3000, 2000)) << false << "3000x2000";
    QTest::newRow("icon of 8 entries on one black PNG of 8000 x 8000, named as an animation")
        << none << Icon(MonoPng(8000, 8000), 8, 16) << true << "8000x8000, 8 frames";
    // An animation's canvas and the frames kept beside it: within the
    // budget, its frames kept smaller; refused where the canvas alone takes
    // it. Everyday animations play.
    QTest::newRow("GIF on a canvas of 8192 x 8192 of 5000 frames of a pixel")
        << none << PixelFramesGif(8192, 8192, 5000) << true << "refused";
    QTest::newRow("GIF of 100 frames of 500 x 500") << none << SolidGif(500, 500, 100) << true
                                                     << "500x500, 100 frames";
    QTest::newRow("GIF of 20 frames of 4000 x 4000") << none << SolidGif(4000, 4000, 20) << true
                                                      << "4000x4000, 20 frames";
    const QVector<WebpFrame> frames(50, WebpFrame{QRect(0, 0, 800, 600), Qt::red, {}});
    QTest::newRow("animated WebP of 50 frames of 800 x 600") << QByteArray("webp")
                                                              << AnimatedWebp(QSize(800, 600), frames) << true
                                                              << "800x600, 50 frames";
}

// Every kind of picture decoded as the window decodes it, in a process of
// its own: its memory rises no further than its plan (and what a process
// holds besides: the file's pages, a decoder's rows and tables), which is
// within the budget (an animation's canvas and frames kept together), or
// it is refused before decoding.
void TestPictureReader::decodedWithinPlan() {
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, animation);
    QFETCH(QString, result);
    if (!format.isEmpty() && !PictureFiles::CanRead(format.constData()))
        QSKIP(qPrintable(QStringLiteral("no %1 decoder: Qt's image-formats plug-in (qt5-image-formats-plugins) "
                                        "is not installed").arg(QString::fromLatin1(format))));
    const QString path = m_dir.filePath(QStringLiteral("planned"));
    QVERIFY(PictureFiles::Write(path, bytes));
    const QString line = ChildLine("--measure", path, animation, FreedHandedBack());
    QVERIFY2(line.startsWith(QLatin1String("grew ")), qPrintable(line));
    qInfo("%s", qPrintable(line));
    QCOMPARE(line.section(QLatin1String(": "), 1), result);
    const qint64 grew = line.section(QLatin1Char(' '), 1, 1).toLongLong();
    const qint64 planned = line.section(QLatin1Char(' '), 3, 3).section(QLatin1Char(':'), 0, 0).toLongLong();
    QVERIFY2(planned <= CPictureReader::kBudgetBytes >> 20, qPrintable(line));
    if (result == QLatin1String("refused"))
        QVERIFY2(grew <= kBesidesMiB, qPrintable(line));
    else
        QVERIFY2(grew <= planned + planned * kSanitizerEighths / 8 + kBesidesMiB, qPrintable(line));
}

void TestPictureReader::ordinaryPngsShow_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("expected");
    using namespace PictureFiles;
    const auto qt = [](int w, int h, QImage::Format format, QColor colour) {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(colour);
        return Encode(image.convertToFormat(format), "PNG");
    };
    QTest::newRow("Qt's colour") << qt(640, 480, QImage::Format_RGB32, Qt::red) << QSize(640, 480);
    QTest::newRow("Qt's colour with alpha") << qt(640, 480, QImage::Format_ARGB32, QColor(0, 0, 255, 100))
                                            << QSize(640, 480);
    QTest::newRow("Qt's grey") << qt(333, 222, QImage::Format_Grayscale8, Qt::gray) << QSize(333, 222);
    QTest::newRow("Qt's 16-bit grey") << qt(333, 222, QImage::Format_Grayscale16, Qt::gray) << QSize(333, 222);
    QTest::newRow("Qt's 16-bit colour with alpha") << qt(333, 222, QImage::Format_RGBA64, QColor(9, 99, 199, 50))
                                                   << QSize(333, 222);
    QTest::newRow("Qt's palette") << qt(300, 200, QImage::Format_Indexed8, Qt::green) << QSize(300, 200);
    QTest::newRow("Qt's bits") << qt(301, 199, QImage::Format_Mono, Qt::white) << QSize(301, 199);
    // zlib at level 0 (stored blocks), its data in chunks of any length.
    QTest::newRow("colour, stored, in chunks of 1 KiB")
        << PngOf(640, 480, 8, 2, StoredZlib(PngRows(640, 480, 24, false)), false, 1024) << QSize(640, 480);
    QTest::newRow("colour with alpha, interlaced, stored")
        << PngOf(641, 479, 8, 6, StoredZlib(PngRows(641, 479, 32, true)), true) << QSize(641, 479);
    QTest::newRow("16-bit colour, interlaced, stored, in chunks of 4 KiB")
        << PngOf(333, 222, 16, 2, StoredZlib(PngRows(333, 222, 48, true)), true, 4096) << QSize(333, 222);
    QTest::newRow("16-bit grey with alpha, stored") << PngOf(100, 100, 16, 4, StoredZlib(PngRows(100, 100, 32, false)))
                                                    << QSize(100, 100);
    QTest::newRow("palette of a bit a pixel, interlaced, stored")
        << PngOf(1001, 7, 1, 3, StoredZlib(PngRows(1001, 7, 1, true)), true) << QSize(1001, 7);
    QTest::newRow("grey of 2 bits, 1 x 1, stored") << PngOf(1, 1, 2, 0, StoredZlib(PngRows(1, 1, 2, false)))
                                                   << QSize(1, 1);
    QTest::newRow("interlaced, 3 x 3: passes without pixels")
        << PngOf(3, 3, 8, 2, StoredZlib(PngRows(3, 3, 24, true)), true) << QSize(3, 3);
    // Compressed, its data in many chunks.
    QTest::newRow("colour of 4000 x 3000 in chunks of 8 bytes")
        << PngOf(4000, 3000, 8, 2, ZeroZlib(PngRows(4000, 3000, 24, false)), false, 8) << QSize(4000, 3000);
    QTest::newRow("colour at level 9 in chunks of a byte")
        << PngOf(64, 64, 8, 2, qCompress(QByteArray(int(PngRows(64, 64, 24, false)), '\0'), 9).mid(4), false, 1)
        << QSize(64, 64);
}

// PNGs as their writers make them are shown whatever the form of their
// data: no writer makes data longer than the bound on it.
void TestPictureReader::ordinaryPngsShow() {
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, expected);
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QString reason;
    const QImage image = CPictureReader::Read(&buffer, QSize(), &reason);
    QVERIFY2(reason.isEmpty(), qPrintable(reason));
    QCOMPARE(image.size(), expected);
}

void TestPictureReader::pngWatchedAtItsOpenFile_data() {
    QTest::addColumn<bool>("replaced");   // another picture put at the name, or the name removed
    QTest::newRow("its name removed") << false;
    QTest::newRow("another picture put at its name") << true;
}

// The data of a PNG is looked at beside its decoder in the file the decoder
// reads, whatever is at its name by then (the window's cache cleared, a
// picture fetched again put in its place): a PNG whose data inflates far
// past its rows is stopped all the same, not decoded for as long as its
// data inflates.
void TestPictureReader::pngWatchedAtItsOpenFile() {
    QFETCH(bool, replaced);
    using namespace PictureFiles;
    const QString path = m_dir.filePath(QStringLiteral("watched"));
    const QString other = m_dir.filePath(QStringLiteral("ordinary"));
    QVERIFY(Write(path, PngOf(2000, 2000, 8, 2, ZeroZlib(6001 * 2000, qint64(2) << 30))));
    QVERIFY(Write(other, ColourPng(2000, 2000)));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(QFile::remove(path));
    if (replaced)
        QVERIFY(QFile::rename(other, path));
    QString why;
    const QImage image = CPictureReader::Read(&file, QSize(), &why);
    QVERIFY2(image.isNull(), "the PNG whose data inflates 2 GiB past its rows was decoded");
    QVERIFY2(why.contains(QLatin1String("inflates far past its rows")), qPrintable(why));
}

void TestPictureReader::refusalsLogged_data() {
    QTest::addColumn<QByteArray>("bytes");   // empty: no file
    QTest::addColumn<bool>("animation");
    using namespace PictureFiles;
    const QByteArray huge = Tiff({{Filled(8, 8, Qt::red), QSize(60000, 60000)}});
    QTest::newRow("PNG claiming 100000 x 100000") << PngClaiming(100000, 100000) << false;
    QTest::newRow("WebP cut in its header") << Webp(64, 64, Qt::red, false).left(24) << false;
    QTest::newRow("TIFF claiming 60000 x 60000") << huge << false;
    QTest::newRow("the same TIFF named as an animation") << huge << true;
    QTest::newRow("PNG whose data is longer than its rows can take")
        << PngOf(100, 100, 8, 3, ZeroZlib(101 * 100, qint64(1) << 30)) << false;
    QTest::newRow("PNG whose data inflates 12 GiB past its rows")
        << PngOf(2000, 2000, 8, 2, ZeroZlib(6001 * 2000, qint64(12) << 30)) << false;
    QTest::newRow("PNG of 60000 x 40000") << PngOf(60000, 40000, 8, 2, ZeroZlib(qint64(180001) * 40000)) << false;
    QTest::newRow("GIF of codes naming long strings") << LongCodesGif(100, 100, 1 << 20) << true;
    QTest::newRow("progressive JPEG of 5000 scans") << ScansJpeg(4096, 5000) << false;
    QTest::newRow("no file") << QByteArray() << false;
}

// A picture the window is given and refuses, before or after decoding,
// has its reason in the log.
void TestPictureReader::refusalsLogged() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, animation);
    const QString path = m_dir.filePath(QStringLiteral("logged"));
    QFile::remove(path);
    QVERIFY(bytes.isEmpty() || PictureFiles::Write(path, bytes));
    StderrCapture log;
    QVERIFY(log.IsActive());
    QVector<LoadedPicture> results;
    CPictureLoader::Decode(path, animation, QSize(1280, 1024), std::make_shared<std::atomic<bool>>(false),
                           [&results](LoadedPicture picture) { results << std::move(picture); });
    QCOMPARE(results.size(), 1);
    QVERIFY(!results.first().size.isValid());
    const QString why = results.first().why;
    QVERIFY(!why.isEmpty());
    QVERIFY2(log.Text().contains(why), qPrintable(why));
}

void TestPictureReader::noFileAtItsNameRefused_data() {
    QTest::addColumn<bool>("fifo");
    QTest::newRow("a FIFO nobody writes to") << true;
    QTest::newRow("a folder") << false;
}

// Another program puts what is no file at a picture's name (after the
// window looked at it, before it is read): it is refused at once, never
// waited on. The open of a FIFO waits for a writer: a decode thread, and
// with it the end of the viewer, which waits for its decodes, would wait
// for ever.
void TestPictureReader::noFileAtItsNameRefused() {
    QFETCH(bool, fifo);
    const QString path = m_dir.filePath(fifo ? QStringLiteral("fifo") : QStringLiteral("folder"));
    const QByteArray name = QFile::encodeName(path);
    QVERIFY(fifo ? ::mkfifo(name.constData(), 0600) == 0 : QDir().mkpath(path));
    std::atomic<bool> done{false};
    QVector<LoadedPicture> results;
    std::thread reader([&] {
        CPictureLoader::Decode(path, false, QSize(1280, 1024), std::make_shared<std::atomic<bool>>(false),
                               [&results](LoadedPicture picture) { results << std::move(picture); });
        done.store(true);
    });
    // A reader still waiting at the end is let go: a writer comes and goes.
    const auto release = qScopeGuard([&] {
        while (fifo && !done.load()) {
            const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
            QThread::msleep(10);
        }
        reader.join();
    });
    QTRY_VERIFY2_WITH_TIMEOUT(done.load(), "the read still waits after 20 s", 20000);
    QCOMPARE(results.size(), 1);
    QVERIFY(!results.first().size.isValid());
    QVERIFY(!results.first().why.isEmpty());
}

void TestPictureReader::givenUpLoggedAsGivenUp_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("animation");
    using namespace PictureFiles;
    QTest::newRow("JPEG") << Jpeg(640, 480, Qt::red) << false;
    QTest::newRow("PNG") << ColourPng(640, 480) << false;
    QTest::newRow("GIF, named as an animation") << SolidGif(64, 64, 3) << true;
}

// A decode given up because the user moved on (its reads fail from then
// on) is logged as given up, not as a picture that is no picture or does
// not decode.
void TestPictureReader::givenUpLoggedAsGivenUp() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, animation);
    const QString path = m_dir.filePath(QStringLiteral("left"));
    QVERIFY(PictureFiles::Write(path, bytes));
    LogManager* log = LogManager::GetInstance();
    const int level = log->Level();
    log->SetLevel(2);
    StderrCapture captured;
    QVERIFY(captured.IsActive());
    QVector<LoadedPicture> results;
    CPictureLoader::Decode(path, animation, QSize(1280, 1024), std::make_shared<std::atomic<bool>>(true),
                           [&results](LoadedPicture picture) { results << std::move(picture); });
    log->SetLevel(level);
    QCOMPARE(results.size(), 1);
    QVERIFY(!results.first().size.isValid());
    QCOMPARE(results.first().why, CPictureReader::GivenUp());
    const QString text = captured.Text();
    QVERIFY2(text.contains(CPictureReader::GivenUp()), qPrintable(text));
    for (const char* bad : {"no picture size", "does not decode", "refused"})
        QVERIFY2(!text.contains(QLatin1String(bad)), qPrintable(text));
}

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--read-while-cut") == 0)
        return ReadRounds(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    if (argc == 4 && qstrcmp(argv[1], "--decode") == 0)
        return DecodeAndReport(QString::fromLocal8Bit(argv[2]), qstrcmp(argv[3], "animation") == 0);
    if (argc == 4 && qstrcmp(argv[1], "--measure") == 0)
        return MeasureDecode(QString::fromLocal8Bit(argv[2]), qstrcmp(argv[3], "animation") == 0);
    TestPictureReader test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_picturereader.moc"
