// The OpenGL video widget drawn for real (Xvfb, Mesa's software renderer)
// and read back, against a CPU reference written from the standards'
// formulas: SDR matrices and ranges (through the CPU conversion that a
// software renderer gets, and through the shaders), the HDR PQ path with
// 10-bit samples, picture sizes, brightness, uploads and cleaning while
// painting. Skipped without an X server (DISPLAY unset).
#include "engineoutputinit.h"
#include "outputtestmedia.h"
#include "outputtestwindow.h"
#include "xvideowidget.h"
#include "yuvrenderer.h"

#include <QImage>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace {
// Luma weights of one colour standard; the green weight is always derived as 1 - kr - kb, e.g. 1 -
// 0.299 - 0.114 = 0.587 for BT.601.
struct Standard {
    double kr, kb;
};
const Standard kBt601{0.299, 0.114}, kBt709{0.2126, 0.0722}, kBt2020{0.2627, 0.0593};

// Eight bars, R'G'B' in 0..1.
const double kBars[8][3] = {{0.75, 0.75, 0.75}, {0.75, 0.75, 0}, {0, 0.75, 0.75}, {0, 0.75, 0},
                            {0.75, 0, 0.75},    {0.75, 0, 0},    {0, 0, 0.75},    {0.1, 0.2, 0.3}};

// Sample codes at the frame's own bit depth, not normalised: a 10-bit white luma is about 940, not
// 235.
struct Yuv {
    int y, u, v;
};

// R'G'B' to codes of `bits` bits (limited or full range).
Yuv Encode(const double rgb[3], Standard s, int bits, bool full) {
    // Y' is the weighted sum, and Cb and Cr are the blue and red differences scaled to span
    // -0.5..0.5, so the range scaling below can treat all three alike.
    const double kg = 1 - s.kr - s.kb;
    const double y = s.kr * rgb[0] + kg * rgb[1] + s.kb * rgb[2];
    const double cb = (rgb[2] - y) / (2 * (1 - s.kb)), cr = (rgb[0] - y) / (2 * (1 - s.kr));
    // Scales 8-bit code values to the requested depth: 1 for 8 bits, 4 for 10 bits.
    const double k = 1 << (bits - 8);
    if (full)
        return {int(std::lround(y * 255 * k)), int(std::lround((128 + cb * 255) * k)),
                int(std::lround((128 + cr * 255) * k))};
    // Limited range puts Y' on 16..235 and chroma on 16..240 around 128; for example the 0.75 grey
    // bar gives Y' = 16 + 219 * 0.75 = 180.25, so 180 at 8 bits, and 721 at 10 bits.
    return {int(std::lround((16 + 219 * y) * k)), int(std::lround((128 + 224 * cb) * k)),
            int(std::lround((128 + 224 * cr) * k))};
}

// Codes back to R'G'B' through the luminance equation.
void Decode(Yuv c, Standard s, int bits, bool full, double rgb[3]) {
    // Exact inverse of Encode without rounding, so the reference keeps the rounding error of the
    // integer codes and sees what the widget receives.
    const double k = 1 << (bits - 8);
    double y, cb, cr;
    if (full) {
        y = c.y / k / 255;
        cb = (c.u / k - 128) / 255;
        cr = (c.v / k - 128) / 255;
    } else {
        y = (c.y / k - 16) / 219;
        cb = (c.u / k - 128) / 224;
        cr = (c.v / k - 128) / 224;
    }
    // R and B come straight from Cr and Cb; G is then solved from the luminance equation using
    // those two.
    rgb[0] = y + 2 * (1 - s.kr) * cr;
    rgb[2] = y + 2 * (1 - s.kb) * cb;
    rgb[1] = (y - s.kr * rgb[0] - s.kb * rgb[2]) / (1 - s.kr - s.kb);
}

// SMPTE ST 2084 (PQ) inverse, mapping a 0..1 signal to linear light as a fraction of 10000 cd/m2;
// negative inputs are clamped first so std::pow never sees a negative base.
double PqToLinear(double n) {
    const double m1 = 0.1593017578125, m2 = 78.84375, c1 = 0.8359375, c2 = 18.8515625, c3 = 18.6875;
    const double p = std::pow(std::max(n, 0.0), 1 / m2);
    return std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1);
}

// BT.709 transfer: linear below the knee, power 0.45 above it, with negative light clamped to
// zero.
double Bt709Encode(double l) {
    l = std::max(l, 0.0);
    return l < 0.018053968510807 ? 4.5 * l : 1.09929682680944 * std::pow(l, 0.45) - 0.09929682680944;
}

// The HDR path: PQ to light, scaled by the brightness, tone mapped, BT.709.
void ToneMap(double rgb[3], double peak) {
    // Dividing by peak makes the chosen brightness map to 1.0 before the curve is applied.
    double lin[3];
    for (int i = 0; i < 3; ++i)
        lin[i] = PqToLinear(rgb[i]) * 10000 / peak;
    // The largest channel drives the curve; the 0.000001 floor keeps the divisions by s finite on
    // black.
    const double s = std::max({lin[0], lin[1], lin[2], 0.000001});
    // Power curve above 0.05 and a straight line below it that meets it there: at s = 0.05 both
    // branches give about 0.315, and at s = 0.4 the curve gives exactly 1.
    const double t = s > 0.05 ? std::pow(s / 0.4, 1 / 1.8) : s * std::pow(0.05 / 0.4, 1 / 1.8) / 0.05;
    // Every channel is scaled by the same t / s, so the ratios between channels, and so the hue,
    // are kept.
    for (int i = 0; i < 3; ++i)
        rgb[i] = Bt709Encode(lin[i] * t / s);
}

// Defaults give an 8-bit 4:2:0 limited-range 320x180 frame with no colour tags, so any test that
// changes nothing lets the widget choose its own matrix.
struct FrameShape {
    AVPixelFormat format = AV_PIX_FMT_YUV420P;
    int width = 320, height = 180;
    AVColorSpace colorspace = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_MPEG;
    AVColorTransferCharacteristic trc = AVCOL_TRC_UNSPECIFIED;
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
};

// Allocates the planes with 64-byte alignment, so the line sizes may exceed the width.
AVFrame* NewFrame(const FrameShape& s) {
    AVFrame* f = av_frame_alloc();
    f->format = s.format;
    f->width = s.width;
    f->height = s.height;
    f->colorspace = s.colorspace;
    f->color_range = s.range;
    f->color_trc = s.trc;
    f->color_primaries = s.primaries;
    av_frame_get_buffer(f, 64);
    // Zeroing whole buffers makes the padding past the picture width hold known values, which
    // roundedWidthIsCropped depends on.
    for (int i = 0; i < 3 && f->buf[i]; ++i)
        std::memset(f->buf[i]->data, 0, f->buf[i]->size);   // padding included
    return f;
}

// The depth of component 0 picks 16-bit or 8-bit stores; linesize is in bytes, so the row offset
// is taken on the byte pointer before the cast.
void Put(AVFrame* f, int plane, int x, int y, int value) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    uint8_t* line = f->data[plane] + static_cast<ptrdiff_t>(y) * f->linesize[plane];
    if (d->comp[0].depth > 8)
        reinterpret_cast<uint16_t*>(line)[x] = static_cast<uint16_t>(value);
    else
        line[x] = static_cast<uint8_t>(value);
}

// Vertical bars of the given codes across the picture.
void FillBars(AVFrame* f, const QVector<Yuv>& bars) {
    const int n = bars.size();
    for (int y = 0; y < f->height; ++y) {
        for (int x = 0; x < f->width; ++x) {
            // Maps the column to a bar by integer division, e.g. width 320 and 8 bars give columns
            // 0..39 to bar 0.
            const Yuv& c = bars[x * n / f->width];
            Put(f, 0, x, y, c.y);
            // For 4:2:0, one chroma sample covers each 2x2 block and takes the codes of that
            // block's top-left pixel.
            if (x % 2 == 0 && y % 2 == 0) {
                Put(f, 1, x / 2, y / 2, c.u);
                Put(f, 2, x / 2, y / 2, c.v);
            }
        }
    }
}

// QImage::pixel returns a QRgb, so alpha plays no part in comparisons.
QColor Pixel(const QImage& img, int x, int y) {
    return QColor(img.pixel(x, y));
}

// Prints the expected values scaled to 0..255 with one decimal, beside the integer values read
// back.
QString Describe(const QColor& got, const double want[3]) {
    return QStringLiteral("got %1,%2,%3 want %4,%5,%6")
        .arg(got.red()).arg(got.green()).arg(got.blue())
        .arg(want[0] * 255, 0, 'f', 1).arg(want[1] * 255, 0, 'f', 1).arg(want[2] * 255, 0, 'f', 1);
}

// The reference is clamped to 0..1 before scaling because decoding or tone mapping can overshoot,
// while the framebuffer cannot; the tolerance is in 8-bit steps per channel.
bool Near(const QColor& got, const double want[3], double tolerance) {
    const int c[3] = {got.red(), got.green(), got.blue()};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(c[i] - qBound(0.0, want[i], 1.0) * 255) > tolerance)
            return false;
    }
    return true;
}

// The first video frame of a file, decoded.
AVFrame* DecodeFirst(const QString& path) {
    // Returns a clone that the caller must free, or nullptr when opening, probing, finding a
    // decoder or decoding fails.
    AVFormatContext* fc = nullptr;
    if (avformat_open_input(&fc, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return nullptr;
    AVFrame* out = nullptr;
    // A failed stream probe yields -1, which also rules out the decoder lookup below.
    const int stream = avformat_find_stream_info(fc, nullptr) >= 0
                           ? av_find_best_stream(fc, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                           : -1;
    const AVCodec* codec = stream >= 0 ? avcodec_find_decoder(fc->streams[stream]->codecpar->codec_id) : nullptr;
    AVCodecContext* cc = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (cc && avcodec_parameters_to_context(cc, fc->streams[stream]->codecpar) >= 0 &&
        avcodec_open2(cc, codec, nullptr) >= 0) {
        AVPacket* pkt = av_packet_alloc();
        AVFrame* f = av_frame_alloc();
        // Reads packets only until the first frame comes out, with one receive attempted after
        // each sent packet.
        while (!out && av_read_frame(fc, pkt) >= 0) {
            if (pkt->stream_index == stream && avcodec_send_packet(cc, pkt) >= 0 && avcodec_receive_frame(cc, f) == 0)
                out = av_frame_clone(f);
            av_packet_unref(pkt);
        }
        // A decoder that holds frames back for reordering may give nothing until it is drained
        // with a null packet.
        if (!out && avcodec_send_packet(cc, nullptr) >= 0 && avcodec_receive_frame(cc, f) == 0)
            out = av_frame_clone(f);
        av_frame_free(&f);
        av_packet_free(&pkt);
    }
    avcodec_free_context(&cc);
    avformat_close_input(&fc);
    return out;
}

// Read counterpart of Put, with the same choice between 16-bit and 8-bit samples.
int Sample(const AVFrame* f, int plane, int x, int y) {
    const uint8_t* line = f->data[plane] + static_cast<ptrdiff_t>(y) * f->linesize[plane];
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    return d->comp[0].depth > 8 ? reinterpret_cast<const uint16_t*>(line)[x] : line[x];
}
}   // namespace

class TestVideoWidget : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void colourBars_data();
    void colourBars();
    void colourBarsByShader_data() { colourBars_data(); }
    void colourBarsByShader();
    void decodedBars_data();
    void decodedBars();
    void decodedBarsByShader_data() { decodedBars_data(); }
    void decodedBarsByShader();
    void brightness_data();
    void brightness();
    void roundedWidthIsCropped();
    void otherSizeSkipped();
    void unsupportedFormatRefused();
    void uploadsOnlyNewPictures();
    void newPictureRepaintsAtOnce();
    void emptyWidgetIsBlack();
    void cleanWhilePainting();

private:
    // Made fresh in init and deleted in cleanup, so no state carries from one test to the next.
    XVideoWidget* m_widget = nullptr;
};

void TestVideoWidget::initTestCase() {
    // QSKIP in initTestCase skips every test function of the class.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X server: DISPLAY is not set (test.sh starts Xvfb)");
    EngineOutputInit();   // the shaders are resources of the engine
}

void TestVideoWidget::init() {
    // Reset before each test because the ByShader variants turn the CPU conversion off, and that
    // would otherwise remain in force for later tests.
    CYuvRenderer::SetCpuConversion(true);
    m_widget = new XVideoWidget;
}

void TestVideoWidget::cleanup() {
    delete m_widget;
    m_widget = nullptr;
}

// The rows cover the widget's choice of matrix: undeclared SD (320x240) expects BT.601, undeclared
// HD expects BT.709, and a declared colour space overrides the size either way.
void TestVideoWidget::colourBars_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("colorspace");
    QTest::addColumn<bool>("full");
    QTest::addColumn<bool>("hdr");
    QTest::addColumn<int>("expected");   // 601, 709 or 2020
    QTest::newRow("SD, none declared: BT.601") << 320 << 240 << int(AVCOL_SPC_UNSPECIFIED) << false << false << 601;
    QTest::newRow("SD, BT.709 declared") << 320 << 240 << int(AVCOL_SPC_BT709) << false << false << 709;
    QTest::newRow("HD, none declared: BT.709") << 1280 << 720 << int(AVCOL_SPC_UNSPECIFIED) << false << false << 709;
    QTest::newRow("HD, BT.709 declared") << 1280 << 720 << int(AVCOL_SPC_BT709) << false << false << 709;
    QTest::newRow("HD, BT.601 declared") << 1280 << 720 << int(AVCOL_SPC_SMPTE170M) << false << false << 601;
    QTest::newRow("HD, full range") << 1280 << 720 << int(AVCOL_SPC_BT709) << true << false << 709;
    QTest::newRow("UHD-like 10-bit PQ, BT.2020") << 640 << 360 << int(AVCOL_SPC_BT2020_NCL) << false << true << 2020;
}

void TestVideoWidget::colourBars() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, colorspace);
    QFETCH(bool, full);
    QFETCH(bool, hdr);
    QFETCH(int, expected);
    // expected picks the reference standard; anything other than 601 or 709 means BT.2020.
    const Standard s = expected == 601 ? kBt601 : expected == 709 ? kBt709 : kBt2020;
    const int bits = hdr ? 10 : 8;
    FrameShape shape;
    shape.format = hdr ? AV_PIX_FMT_YUV420P10LE : AV_PIX_FMT_YUV420P;
    shape.width = width;
    shape.height = height;
    shape.colorspace = static_cast<AVColorSpace>(colorspace);
    shape.range = full ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    if (hdr) {
        shape.trc = AVCOL_TRC_SMPTE2084;
        shape.primaries = AVCOL_PRI_BT2020;
    }
    QVector<Yuv> codes;
    double ySum = 0;
    for (const auto& bar : kBars) {
        codes.append(Encode(bar, s, bits, full));
        // Luma is summed in 8-bit units (10-bit codes divided by 4) so the brightness check below
        // holds for both depths.
        ySum += codes.last().y / double(1 << (bits - 8));
    }
    AVFrame* f = NewFrame(shape);
    FillBars(f, codes);
    m_widget->resize(width, height);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget));
    // Init is called after the widget is exposed, then PrepareData hands over the frame; the frame
    // can be freed right after, so the widget does not keep using it.
    m_widget->Init(width, height);
    m_widget->PrepareData(f);
    av_frame_free(&f);
    const float mean = static_cast<float>(ySum / 8);
    // The widget is expected to set the brightness to eight times the mean 8-bit luma of the
    // picture, with 8 as the floor when that mean is below 1.
    QCOMPARE(g_brightness, mean < 1 ? 8.0f : mean * 8.0f);
    const QImage img = m_widget->grabFramebuffer();
    QCOMPARE(img.size(), QSize(width, height));
    for (int i = 0; i < 8; ++i) {
        double want[3];
        Decode(codes[i], s, bits, full, want);
        // The HDR reference is tone mapped with the brightness the widget itself chose as the
        // peak.
        if (hdr)
            ToneMap(want, g_brightness);
        // Samples the centre of bar i at mid height, e.g. x = 20 for bar 0 on a 320-pixel picture.
        const QColor got = Pixel(img, (2 * i + 1) * width / 16, height / 2);
        QVERIFY2(Near(got, want, hdr ? 4 : 3), qPrintable(QStringLiteral("bar %1: ").arg(i) + Describe(got, want)));
    }
}

void TestVideoWidget::colourBarsByShader() {
    // The same bars drawn by the SDR program where the CPU conversion
    // would otherwise take them.
    CYuvRenderer::SetCpuConversion(false);
    // Reuses the whole colourBars check; the _data slot feeds it the same rows.
    colourBars();
}

void TestVideoWidget::decodedBarsByShader() {
    CYuvRenderer::SetCpuConversion(false);
    decodedBars();
}

void TestVideoWidget::decodedBars_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("colorspace");
    QTest::addColumn<bool>("hdr");
    QTest::newRow("H.264 HD, BT.709 declared") << "bars_hd.mp4" << int(AV_PIX_FMT_YUV420P) << int(AVCOL_SPC_BT709)
                                               << false;
    QTest::newRow("HEVC 10-bit, PQ and BT.2020") << "hdr10_bars.mp4" << int(AV_PIX_FMT_YUV420P10LE)
                                                 << int(AVCOL_SPC_BT2020_NCL) << true;
}

void TestVideoWidget::decodedBars() {
    // Real streams: the decoded picture carries what its stream declares
    // and is drawn with it (the HDR one through the tone-mapping path).
    QFETCH(QString, name);
    QFETCH(int, format);
    QFETCH(int, colorspace);
    QFETCH(bool, hdr);
    // The reference is built from the decoded samples themselves, so only the conversion is
    // tested, not the encoder's accuracy.
    const QString path = OutputTestMedia::Path(name);
    QVERIFY(!path.isEmpty());
    AVFrame* f = DecodeFirst(path);
    QVERIFY(f);
    // The stream must decode to the declared format and colour space, so a wrong reference matrix
    // cannot pass unnoticed.
    QCOMPARE(f->format, format);
    QCOMPARE(int(f->colorspace), colorspace);
    m_widget->resize(f->width, f->height);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget));
    m_widget->Init(f->width, f->height);
    m_widget->PrepareData(f);
    const QImage img = m_widget->grabFramebuffer();
    const int bits = hdr ? 10 : 8;
    // The top row of seven bars.
    for (int i = 0; i < 7; ++i) {
        // The seven bars take the middle three quarters of the width; for a 1280-pixel picture bar
        // 0 is sampled at x = 160 + 960 / 14 = 228, with y at a quarter of the height.
        const int x = f->width / 8 + (2 * i + 1) * (f->width * 3 / 4) / 14, y = f->height / 4;
        const Yuv c{Sample(f, 0, x, y), Sample(f, 1, x / 2, y / 2), Sample(f, 2, x / 2, y / 2)};
        double want[3];
        // Both streams are treated as limited range.
        Decode(c, hdr ? kBt2020 : kBt709, bits, false, want);
        if (hdr)
            ToneMap(want, g_brightness);
        const QColor got = Pixel(img, x, y);
        QVERIFY2(Near(got, want, hdr ? 5 : 4), qPrintable(QStringLiteral("bar %1: ").arg(i) + Describe(got, want)));
    }
    av_frame_free(&f);
}

// The luma codes are in each row's own depth: 10-bit 512 is 8-bit 128, and both are expected to
// give 1024.
void TestVideoWidget::brightness_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("luma");
    QTest::addColumn<float>("expected");
    QTest::newRow("black") << 8 << 0 << 8.0f;
    QTest::newRow("mid grey") << 8 << 128 << 1024.0f;
    QTest::newRow("10-bit black") << 10 << 0 << 8.0f;
    QTest::newRow("10-bit mid grey") << 10 << 512 << 1024.0f;
}

// The widget is never shown here, so the brightness is expected to be set within PrepareData
// without any painting.
void TestVideoWidget::brightness() {
    QFETCH(int, bits);
    QFETCH(int, luma);
    QFETCH(float, expected);
    FrameShape shape;
    shape.format = bits > 8 ? AV_PIX_FMT_YUV420P10LE : AV_PIX_FMT_YUV420P;
    AVFrame* f = NewFrame(shape);
    // Neutral chroma at the sample depth, 128 or 512, so only luma varies.
    FillBars(f, {Yuv{luma, 128 << (bits - 8), 128 << (bits - 8)}});
    m_widget->Init(shape.width, shape.height);
    m_widget->PrepareData(f);
    av_frame_free(&f);
    QCOMPARE(g_brightness, expected);
}

void TestVideoWidget::roundedWidthIsCropped() {
    // 314 pixels wide, the widget sized for 320: the picture fills it to
    // its right edge; the padding behind the picture is never drawn.
    FrameShape shape;
    shape.width = 314;
    shape.height = 176;
    AVFrame* f = NewFrame(shape);
    const Yuv white = Encode(kBars[0], kBt601, 8, false), blue = Encode(kBars[6], kBt601, 8, false);
    // The left half is white and the right half blue, with the boundary at column 157 of the
    // 314-pixel picture.
    FillBars(f, {white, blue});
    m_widget->resize(320, 176);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget));
    m_widget->Init(320, 176);
    m_widget->PrepareData(f);
    av_frame_free(&f);
    const QImage img = m_widget->grabFramebuffer();
    double want[3];
    Decode(blue, kBt601, 8, false, want);
    // Columns 318 and 319 lie past the picture's 314 columns; they must still be blue, which the
    // zeroed padding columns would not decode to.
    for (int x : {200, 300, 318, 319}) {
        const QColor got = Pixel(img, x, 88);
        QVERIFY2(Near(got, want, 3), qPrintable(QStringLiteral("x %1: ").arg(x) + Describe(got, want)));
    }
}

// The first frame matches the size given to Init (the 320x180 defaults); the second does not, and
// must leave both the picture and the upload count unchanged.
void TestVideoWidget::otherSizeSkipped() {
    FrameShape small;
    AVFrame* first = NewFrame(small);
    FillBars(first, {Encode(kBars[3], kBt601, 8, false)});
    m_widget->resize(320, 180);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget));
    m_widget->Init(320, 180);
    m_widget->PrepareData(first);
    const QImage before = m_widget->grabFramebuffer();
    const int uploads = m_widget->UploadCount();
    FrameShape large;
    large.width = 1280;
    large.height = 720;
    AVFrame* other = NewFrame(large);
    m_widget->PrepareData(other);
    QCOMPARE(m_widget->grabFramebuffer(), before);
    QCOMPARE(m_widget->UploadCount(), uploads);
    av_frame_free(&first);
    av_frame_free(&other);
}

// NV12, packed RGB, 16-bit big-endian and a null frame are each expected to cause no upload at
// all.
void TestVideoWidget::unsupportedFormatRefused() {
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget));
    m_widget->Init(320, 180);
    for (AVPixelFormat format : {AV_PIX_FMT_NV12, AV_PIX_FMT_RGB24, AV_PIX_FMT_YUV420P16BE}) {
        FrameShape shape;
        shape.format = format;
        AVFrame* f = NewFrame(shape);
        m_widget->PrepareData(f);
        av_frame_free(&f);
    }
    m_widget->PrepareData(nullptr);
    m_widget->grabFramebuffer();
    QCOMPARE(m_widget->UploadCount(), 0);
}

// Repainting the same picture uploads it once; handing the same AVFrame over again counts as a new
// picture and uploads again.
void TestVideoWidget::uploadsOnlyNewPictures() {
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget));
    m_widget->Init(320, 180);
    AVFrame* f = NewFrame(FrameShape());
    m_widget->PrepareData(f);
    const int start = m_widget->UploadCount();
    for (int i = 0; i < 3; ++i)
        m_widget->grabFramebuffer();
    QCOMPARE(m_widget->UploadCount(), start + 1);
    m_widget->PrepareData(f);
    m_widget->grabFramebuffer();
    m_widget->grabFramebuffer();
    QCOMPARE(m_widget->UploadCount(), start + 2);
    av_frame_free(&f);
}

void TestVideoWidget::newPictureRepaintsAtOnce() {
    // Each picture handed over is painted on the next pass of the event
    // loop, not on the 25 ms timer: 60 pictures a second are all shown.
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget));
    m_widget->Init(320, 180);
    AVFrame* f = NewFrame(FrameShape());
    const int start = m_widget->UploadCount();
    // Delivering the posted events and then processing the rest must paint each picture before the
    // next arrives, raising the count by exactly one every time.
    for (int i = 0; i < 60; ++i) {
        m_widget->PrepareData(f);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(m_widget->UploadCount(), start + i + 1);
    }
    av_frame_free(&f);
}

void TestVideoWidget::emptyWidgetIsBlack() {
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget));
    // Before Init and before any picture, the widget paints black.
    QImage img = m_widget->grabFramebuffer();
    QCOMPARE(QColor(img.pixel(10, 10)), QColor(Qt::black));
    // And again once a picture has been cleaned away.
    m_widget->Init(320, 180);
    AVFrame* f = NewFrame(FrameShape());
    FillBars(f, {Encode(kBars[0], kBt601, 8, false)});
    m_widget->PrepareData(f);
    av_frame_free(&f);
    // CleanData after a white picture must bring back the black of an empty widget.
    m_widget->CleanData();
    img = m_widget->grabFramebuffer();
    QCOMPARE(QColor(img.pixel(10, 10)), QColor(Qt::black));
}

void TestVideoWidget::cleanWhilePainting() {
    // The render thread hands pictures over and cleans the widget while the
    // GUI thread paints and re-initialises it; AddressSanitizer watches.
    // The feeder keeps a pace of about a thousand pictures a second, far
    // above any stream: a thread spinning on the widget's lock without a
    // pause would only starve the painter (and flood its event queue with
    // the clean requests), which no render thread does.
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget));
    m_widget->Init(320, 180);
    std::atomic<bool> stop{false};
    // The feeder owns its own frame and hands the same one over each time.
    std::thread feeder([&] {
        AVFrame* f = NewFrame(FrameShape());
        FillBars(f, {Encode(kBars[1], kBt601, 8, false), Encode(kBars[4], kBt601, 8, false)});
        // Every seventh pass also cleans the widget, while the GUI thread below re-initialises it
        // on every tenth paint.
        for (int i = 0; !stop; ++i) {
            m_widget->PrepareData(f);
            if (i % 7 == 0)
                m_widget->CleanData();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        av_frame_free(&f);
    });
    for (int i = 0; i < 300; ++i) {
        m_widget->grabFramebuffer();
        if (i % 10 == 0)
            m_widget->Init(320, 180);
        // Processing events lets the requests the feeder posts be handled between paints.
        QCoreApplication::processEvents();
    }
    // The flag is atomic because the feeder reads it on another thread; joining before the checks
    // below means no feeder call overlaps them.
    stop = true;
    feeder.join();
    // The widget still works afterwards.
    const int uploads = m_widget->UploadCount();
    m_widget->Init(320, 180);
    AVFrame* f = NewFrame(FrameShape());
    const Yuv red = Encode(kBars[5], kBt601, 8, false);
    FillBars(f, {red});
    m_widget->PrepareData(f);
    av_frame_free(&f);
    const QImage img = m_widget->grabFramebuffer();
    QCOMPARE(m_widget->UploadCount(), uploads + 1);
    double want[3];
    Decode(red, kBt601, 8, false, want);
    QVERIFY2(Near(Pixel(img, 160, 90), want, 3), qPrintable(Describe(Pixel(img, 160, 90), want)));
}

QTEST_MAIN(TestVideoWidget)
#include "tst_videowidget.moc"
