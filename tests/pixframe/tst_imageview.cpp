// The picture surface: zoom steps and limits, the fitted and natural
// layouts (also for empty views and pictures, which must never divide by
// zero), dragging within the picture's edges with real mouse events,
// quarter turns without loss, the "larger than the view" answer, a picture
// painted from the copy as sharp as the screen needs, and animations that
// play, turned, from frames decoded once (never copied or turned again),
// and refuse a canvas beyond the bounds.
#include "imageview.h"
#include "picturefiles.h"
#include "common/widgetevents.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Only the size of this pixmap matters to the tests. The solid fill gives every painted pixel a
// known colour that is not the view's black background.
QPixmap Blank(int w, int h) {
    QPixmap pixmap(w, h);
    pixmap.fill(Qt::darkGreen);
    return pixmap;
}

// The rectangle a picture of `w` x `h` takes in the view at `percent`.
QRect LayoutAt(CImageView& view, int w, int h, int percent) {
    // Both calls write the same rectangle, so only the second, zoomed result is returned.
    QRect out;
    view.GetDisplayRect(view.rect(), w, h, out);   // takes the view's size (resets zoom)
    // The first call has already taken the view's size. Setting the percent only now keeps that
    // call's zoom reset from undoing it.
    view.SetPercent(percent);
    view.GetDisplayRect(view.rect(), w, h, out);
    return out;
}

// Converts to QImage to read a pixel. Integer halving picks (20, 10) on a 40 x 20 picture and (10,
// 20) once it is turned to 20 x 40.
QRgb Centre(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    return image.pixel(image.width() / 2, image.height() / 2);
}
}   // namespace

// Each test builds its own view, so no zoom, turn or animation carries over. m_dir holds the GIF
// files the animation tests write, and QTemporaryDir deletes them with the test object. Each test
// uses its own file name; huge.gif is rewritten for each data row.
class TestImageView : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void zoomSteps_data();
    void zoomSteps();
    void layout_data();
    void layout();
    void emptyPicturesPaintBlack_data();
    void emptyPicturesPaintBlack();
    void dragStopsAtEdges_data();
    void dragStopsAtEdges();
    void resizeResetsZoomAndPan();
    void quarterTurns();
    void largerThanView_data();
    void largerThanView();
    void animationPlaysTurned();
    void framesNeverCopied();
    void loadingStaysNatural();
    void hugeCanvasRefused_data();
    void hugeCanvasRefused();
    void sharperCopyWhenZoomed();
};

// Each step moves the zoom by 10 points, clamped to 25..400. From 100, 29 steps reach 390 and the
// 30th stops at 400. Seven steps down reach 30, and one more gives 25, not 20. From 25, one step
// in gives 35, 37 steps give 395 and the 38th gives 400. A start of 150.7 becomes 150, truncated
// rather than rounded.
void TestImageView::zoomSteps_data() {
    QTest::addColumn<double>("start");
    QTest::addColumn<QString>("steps");   // "+" larger, "-" smaller, in order
    QTest::addColumn<int>("percent");
    QTest::newRow("one step in") << 100.0 << "+" << 110;
    QTest::newRow("one step out") << 100.0 << "-" << 90;
    QTest::newRow("to the top") << 100.0 << QString(29, '+') << 390;
    QTest::newRow("clamped at 400") << 100.0 << QString(30, '+') << 400;
    QTest::newRow("stays at 400") << 400.0 << "++" << 400;
    QTest::newRow("down to 30") << 100.0 << QString(7, '-') << 30;
    QTest::newRow("30 out gives 25") << 30.0 << "-" << 25;
    QTest::newRow("stays at 25") << 25.0 << "--" << 25;
    QTest::newRow("in from 25 gives 35") << 25.0 << "+" << 35;
    QTest::newRow("from 25: 395, then 400") << 25.0 << QString(38, QLatin1Char('+')) << 400;
    QTest::newRow("set above the top") << 1000.0 << "" << 400;
    QTest::newRow("set below the bottom") << -5.0 << "" << 25;
    QTest::newRow("set a fraction") << 150.7 << "" << 150;
}

void TestImageView::zoomSteps() {
    QFETCH(double, start);
    QFETCH(QString, steps);
    QFETCH(int, percent);
    CImageView view;
    view.resize(800, 600);
    view.SetImage(Blank(400, 300));
    view.SetPercent(start);
    // Any character other than '+' counts as a step smaller.
    for (const QChar step : steps)
        view.Scale(step == QLatin1Char('+'));
    QCOMPARE(view.Percent(), percent);
    // An open hand appears only above 100 %, where the picture can be dragged. No drag happens
    // here, so the offset must stay at zero.
    QCOMPARE(view.cursor().shape(), percent > 100 ? Qt::OpenHandCursor : Qt::ArrowCursor);
    QCOMPARE(view.Offset(), QPoint());
}

void TestImageView::layout_data() {
    QTest::addColumn<QSize>("viewSize");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("fit");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QRect>("expected");
    // 4000 x 3000 scaled by 0.2 fills 800 x 600 exactly.
    QTest::newRow("fit, same ratio") << QSize(800, 600) << QSize(4000, 3000) << true << 100 << QRect(0, 0, 800, 600);
    // Natural size, centred: (800 - 100) / 2 = 350 and (600 - 50) / 2 = 275.
    QTest::newRow("natural, centred") << QSize(800, 600) << QSize(100, 50) << false << 100
                                      << QRect(350, 275, 100, 50);
    // Width limits the scale, which is 8, giving 800 x 400. The picture is centred at y = (600 -
    // 400) / 2 = 100.
    QTest::newRow("fit, wide picture") << QSize(800, 600) << QSize(100, 50) << true << 100
                                       << QRect(0, 100, 800, 400);
    // Height limits the scale, which is 1, so the picture keeps 300 x 600 and is centred at x =
    // 250.
    QTest::newRow("fit, tall picture") << QSize(800, 600) << QSize(300, 600) << true << 100
                                       << QRect(250, 0, 300, 600);
    // 150 % of the fitted 800 x 600 is 1200 x 900, centred at (-200, -150).
    QTest::newRow("fit at 150 %") << QSize(800, 600) << QSize(4000, 3000) << true << 150
                                  << QRect(-200, -150, 1200, 900);
    // 25 % of 400 x 200 is 100 x 50, centred as in the natural row.
    QTest::newRow("natural at 25 %") << QSize(800, 600) << QSize(400, 200) << false << 25
                                     << QRect(350, 275, 100, 50);
    // Scale 1022 / 1280 makes the height 574.9, which is cut to 574. The top is (727 - 574) / 2 =
    // 76.5, which is cut to 76.
    QTest::newRow("1280 x 720 screen ratio") << QSize(1022, 727) << QSize(1280, 720) << true << 100
                                             << QRect(0, 76, 1022, 574);
}

void TestImageView::layout() {
    QFETCH(QSize, viewSize);
    QFETCH(QSize, picture);
    QFETCH(bool, fit);
    QFETCH(int, percent);
    QFETCH(QRect, expected);
    CImageView view;
    view.resize(viewSize);
    view.SetImage(Blank(picture.width(), picture.height()));
    // Chooses fitted or natural layout before the rectangle is asked for.
    view.AdjustWnd(fit);
    QCOMPARE(LayoutAt(view, picture.width(), picture.height(), percent), expected);
}

void TestImageView::emptyPicturesPaintBlack_data() {
    QTest::addColumn<QSize>("viewSize");
    QTest::addColumn<QSize>("picture");   // (0, 0): a null pixmap
    QTest::addColumn<bool>("fit");
    QTest::newRow("null picture, fit") << QSize(200, 100) << QSize(0, 0) << true;
    QTest::newRow("null picture, natural") << QSize(200, 100) << QSize(0, 0) << false;
    QTest::newRow("picture without height") << QSize(200, 100) << QSize(50, 0) << true;
    QTest::newRow("picture without width") << QSize(200, 100) << QSize(0, 50) << true;
    QTest::newRow("view without height") << QSize(200, 0) << QSize(50, 50) << true;
    QTest::newRow("view without width") << QSize(0, 100) << QSize(50, 50) << true;
    QTest::newRow("empty view") << QSize(0, 0) << QSize(50, 50) << true;
}

void TestImageView::emptyPicturesPaintBlack() {
    QFETCH(QSize, viewSize);
    QFETCH(QSize, picture);
    QFETCH(bool, fit);
    CImageView view;
    view.resize(viewSize);
    // The pixmap is null whenever either side is zero, but GetDisplayRect below still receives the
    // non-zero side.
    view.SetImage(picture.isEmpty() ? QPixmap() : Blank(picture.width(), picture.height()));
    view.AdjustWnd(fit);
    // The loop covers 100 % and both zoom limits.
    for (const int percent : {100, 400, 25}) {
        // Starts non-empty, so a call that leaves `out` untouched fails the check.
        QRect out(1, 2, 3, 4);
        view.GetDisplayRect(view.rect(), picture.width(), picture.height(), out);
        view.SetPercent(percent);
        view.GetDisplayRect(view.rect(), picture.width(), picture.height(), out);
        QVERIFY(out.isEmpty());
    }
    // A widget with a zero side has no centre pixel to read, so painting is checked only for views
    // with area.
    if (!viewSize.isEmpty()) {
        const QImage painted = widgetevents::Painted(&view);
        QCOMPARE(painted.pixel(viewSize.width() / 2, viewSize.height() / 2), qRgb(0, 0, 0));
    }
}

void TestImageView::dragStopsAtEdges_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<QPoint>("drag");
    QTest::addColumn<QPoint>("topLeft");   // of the painted picture afterwards
    // A 4000 x 3000 picture fitted into 800 x 600: 1200 x 900 at 150 %.
    QTest::newRow("right, stopped at the left edge") << 150 << QPoint(300, 0) << QPoint(0, -150);
    QTest::newRow("a little right") << 150 << QPoint(50, 0) << QPoint(-150, -150);
    QTest::newRow("far left") << 150 << QPoint(-1000, 0) << QPoint(-400, -150);
    QTest::newRow("down, stopped at the top edge") << 150 << QPoint(0, 500) << QPoint(-200, 0);
    QTest::newRow("up and left") << 150 << QPoint(-30, -40) << QPoint(-230, -190);
    QTest::newRow("fitted picture stays") << 100 << QPoint(120, 80) << QPoint(0, 0);
    // At 50 % the picture is 400 x 300, centred at (200, 150). Like the fitted row, it cannot be
    // dragged.
    QTest::newRow("smaller picture stays centred") << 50 << QPoint(-120, 80) << QPoint(200, 150);
}

void TestImageView::dragStopsAtEdges() {
    QFETCH(int, percent);
    QFETCH(QPoint, drag);
    QFETCH(QPoint, topLeft);
    CImageView view;
    view.resize(800, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // A 4000 x 3000 picture is larger than the view, so SetImage returns true and the view fits
    // it.
    view.AdjustWnd(view.SetImage(Blank(4000, 3000)));
    widgetevents::Painted(&view);   // the view's size taken
    view.SetPercent(percent);
    const QPoint from(400, 300);
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, from);
    // The hand closes only when the zoom allows a drag.
    QCOMPARE(view.cursor().shape(), percent > 100 ? Qt::ClosedHandCursor : Qt::ArrowCursor);
    // The drag is split over two move events, so the result depends on their movements adding up.
    // The picture starts at (-200, -150). A drag of 300 right would reach +100 but stops at 0, and
    // -1000 stops at 800 - 1200 = -400.
    widgetevents::Move(&view, from + drag / 2);
    widgetevents::Move(&view, from + drag);
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, from + drag);
    QCOMPARE(view.cursor().shape(), percent > 100 ? Qt::OpenHandCursor : Qt::ArrowCursor);
    widgetevents::Painted(&view);
    QCOMPARE(view.PaintedRect().topLeft(), topLeft);
    QCOMPARE(view.Percent(), percent);
    // Moves without the button held do not drag.
    widgetevents::Move(&view, from - drag, Qt::NoButton);
    widgetevents::Painted(&view);
    // The top-left is unchanged, so a move without the button pressed does not drag.
    QCOMPARE(view.PaintedRect().topLeft(), topLeft);
}

void TestImageView::resizeResetsZoomAndPan() {
    CImageView view;
    view.resize(800, 600);
    view.AdjustWnd(view.SetImage(Blank(4000, 3000)));
    widgetevents::Painted(&view);
    view.SetPercent(200);
    // 200 % gives 1600 x 1200 centred at (-400, -300). This shift moves it to (-300, -200).
    view.SetViewPort(100, 100);
    widgetevents::Painted(&view);
    QCOMPARE(view.PaintedRect(), QRect(-300, -200, 1600, 1200));
    // Even a one-pixel resize resets zoom and pan. In the 801-wide view the fitted picture is 800
    // wide, and (801 - 800) / 2 rounds down to 0.
    view.resize(801, 600);
    widgetevents::Painted(&view);
    QCOMPARE(view.Percent(), 100);
    QCOMPARE(view.Offset(), QPoint());
    QCOMPARE(view.PaintedRect(), QRect(0, 0, 800, 600));
}

void TestImageView::quarterTurns() {
    // Left half red, right half blue.
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter(&image).fillRect(20, 0, 20, 20, Qt::blue);
    const QPixmap source = QPixmap::fromImage(image);
    CImageView view;
    view.resize(300, 300);
    view.SetImage(source);
    view.SetPercent(200);
    // A turn to the right puts the left edge of the picture on top. The 40 x 20 picture becomes 20
    // x 40, red above and blue below.
    view.Rotate(true);
    QCOMPARE(view.ImageSize(), QSize(20, 40));
    QCOMPARE(view.Percent(), 100);   // a turn starts again at 100 %
    QCOMPARE(view.Angle(), 90.0f);
    const QImage turned = view.Display().toImage();
    QCOMPARE(turned.pixelColor(10, 5), QColor(Qt::red));    // the left side is on top
    QCOMPARE(turned.pixelColor(10, 35), QColor(Qt::blue));
    view.Rotate(false);
    view.Rotate(false);
    // The angle adds up and does not wrap: 90 after one turn right, then 0 and -90 after two turns
    // left.
    QCOMPARE(view.Angle(), -90.0f);
    QCOMPARE(view.Display().toImage().pixelColor(10, 5), QColor(Qt::blue));
    view.Rotate(false);
    view.Rotate(false);
    view.Rotate(false);   // -360: the picture as it came, without loss
    QCOMPARE(view.Angle(), -360.0f);
    // Both pictures are converted to one format so that only pixels are compared. Four quarter
    // turns must give back every pixel of the original.
    QCOMPARE(view.Display().toImage().convertToFormat(QImage::Format_RGB32), image);
    // Turning leaves the source picture unchanged.
    QCOMPARE(view.Source().toImage().convertToFormat(QImage::Format_RGB32), image);
    view.SetImage(source);   // the next picture starts unturned
    QCOMPARE(view.Angle(), 0.0f);
}

void TestImageView::largerThanView_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("larger");
    // Only a side strictly larger than the 640 x 480 view counts. Equal sizes and a null pixmap
    // answer false.
    QTest::newRow("same size") << QSize(640, 480) << false;
    QTest::newRow("one pixel wider") << QSize(641, 10) << true;
    QTest::newRow("one pixel taller") << QSize(10, 481) << true;
    QTest::newRow("smaller") << QSize(100, 100) << false;
    QTest::newRow("no picture") << QSize() << false;
}

void TestImageView::largerThanView() {
    QFETCH(QSize, picture);
    QFETCH(bool, larger);
    CImageView view;
    view.resize(640, 480);
    QCOMPARE(view.SetImage(picture.isValid() ? Blank(picture.width(), picture.height()) : QPixmap()), larger);
    // A still picture never limits the view to natural size.
    QVERIFY(!view.NaturalOnly());
}

void TestImageView::animationPlaysTurned() {
    const QString path = m_dir.filePath(QStringLiteral("flash.gif"));
    QVERIFY(PictureFiles::Write(path, PictureFiles::Gif(40, 20, {0, 255}, 10)));
    CImageView view;
    view.resize(400, 300);
    // A 40 x 20 animation is not larger than the 400 x 300 view, so SetMovie returns false.
    QVERIFY(!view.SetMovie(path, false));
    QCOMPARE(view.ImageSize(), QSize(40, 20));
    QVERIFY(!view.NaturalOnly());
    view.OnPlayMovie();
    QVERIFY(view.MoviePlaying());
    view.Rotate(true);
    // Both frames come by, each shown turned.
    bool black = false, white = false;
    QVERIFY(QTest::qWaitFor(
        [&] {
            // The loose grey thresholds accept slight colour shifts in decoding. The size check
            // proves that the turn holds for the frames that follow.
            const int grey = qGray(Centre(view.Display()));
            black = black || grey < 30;
            white = white || grey > 225;
            return black && white && view.ImageSize() == QSize(20, 40);
        },
        10000));
    // A still picture stops it.
    view.SetImage(Blank(10, 10));
    QVERIFY(!view.MoviePlaying());
    // The view waits three frame periods. The still picture keeps its size, so no frame from the
    // stopped animation replaces it.
    QTest::qWait(3 * CImageView::kFrameMs);
    QCOMPARE(view.ImageSize(), QSize(10, 10));
}

void TestImageView::loadingStaysNatural() {
    const QString path = m_dir.filePath(QStringLiteral("loading.gif"));
    QVERIFY(PictureFiles::Write(path, PictureFiles::Gif(40, 20, {128})));
    CImageView view;
    view.resize(400, 300);
    view.AdjustWnd(true);
    // With true as the second argument, the animation stays at natural size even though fitting
    // was asked for. That puts 40 x 20 centred at (180, 140) instead of stretching it to 400 x
    // 200.
    view.SetMovie(path, true);
    view.OnPlayMovie();
    widgetevents::Painted(&view);
    QCOMPARE(view.PaintedRect(), QRect(180, 140, 40, 20));
}

// While an animation plays, turned or not, the picture painted is one of
// its frames as decoded: a sample that finds the same frame changes
// nothing, and a new frame is neither copied nor turned.
void TestImageView::framesNeverCopied() {
    const QString path = m_dir.filePath(QStringLiteral("three.gif"));
    QVERIFY(PictureFiles::Write(path, PictureFiles::Gif(40, 20, {0, 128, 255}, 5)));
    CImageView view;
    view.resize(400, 300);
    view.SetMovie(path, false);
    view.OnPlayMovie();
    QSet<qint64> seen;
    QSet<int> greys;
    for (const bool turned : {false, true}) {
        if (turned)
            view.Rotate(true);
        QElapsedTimer clock;
        clock.start();
        // Several rounds of three frames: at least 2 s, and on a slow
        // machine until all three were shown (at most 20 s).
        while ((clock.elapsed() < 2000 || greys.size() < 3) && clock.elapsed() < 20000) {
            // Sampling at half the frame period catches each frame at least once.
            QTest::qWait(CImageView::kFrameMs / 2);
            // The cache key changes whenever the pixmap data is copied or turned. At most three
            // keys across both phases therefore means each frame is decoded once and reused,
            // turned or not.
            seen.insert(view.Source().cacheKey());
            // Dividing by 60 puts nearby greys in one group, so small decoding differences do not
            // count as new frames.
            greys.insert(qGray(Centre(view.Source())) / 60);
        }
    }
    QCOMPARE(greys.size(), 3);   // it played
    QVERIFY2(seen.size() <= 3, qPrintable(QString::number(seen.size())));
    // The view reports the turned size while Source stays in the frames' own orientation.
    QCOMPARE(view.ImageSize(), QSize(20, 40));
}

void TestImageView::hugeCanvasRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    // These files claim a screen far beyond their frames. At 4 bytes a pixel, 16000 x 16000 alone
    // would be about 1 GB.
    QTest::newRow("frames of 4 x 4 on 60000 x 60000") << PictureFiles::GifClaiming(60000, 60000);
    QTest::newRow("frames of 4 x 4 on 16000 x 16000") << PictureFiles::GifClaiming(16000, 16000);
    QTest::newRow("one pixel on 16000 x 16000") << PictureFiles::ScreenGif(16000, 16000);
}

void TestImageView::hugeCanvasRefused() {
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath(QStringLiteral("huge.gif"));
    QVERIFY(PictureFiles::Write(path, bytes));
    CImageView view;
    view.resize(400, 300);
    // The claimed canvas is refused while loading, so no picture is set.
    QVERIFY(!view.SetMovie(path, false));
    QVERIFY(view.Source().isNull());
    view.OnPlayMovie();
    // Three frame periods give any frame timer time to fire. Source stays null and the view paints
    // only black.
    QTest::qWait(3 * CImageView::kFrameMs);
    QVERIFY(view.Source().isNull());
    QCOMPARE(widgetevents::Painted(&view).pixel(200, 150), qRgb(0, 0, 0));
}

// A large picture first shown from a copy the size of the view, then given
// whole: each paint draws the smallest copy as sharp as the screen needs,
// so zooming past the first copy paints the whole picture.
void TestImageView::sharperCopyWhenZoomed() {
    CImageView view;
    view.resize(400, 300);
    const QSize whole(4000, 3000);
    // The 400 x 300 copy stands in for a 4000 x 3000 picture. The whole size is larger than the
    // view, so the call returns true.
    QVERIFY(view.SetImage(Blank(400, 300), whole));
    view.AdjustWnd(true);
    QCOMPARE(view.ImageSize(), whole);
    widgetevents::Painted(&view);
    QCOMPARE(view.PaintedCopy(), QSize(400, 300));
    view.AddCopy(Blank(4000, 3000));
    widgetevents::Painted(&view);
    // Fitted at 100 % on screen is 400 x 300, which the small copy already matches.
    QCOMPARE(view.PaintedCopy(), QSize(400, 300));   // fitted: the small one is as sharp
    view.SetPercent(150);
    widgetevents::Painted(&view);
    // 150 % needs 600 x 450, more than the small copy holds, so the whole picture is drawn. It is
    // centred at ((400 - 600) / 2, (300 - 450) / 2) = (-100, -75).
    QCOMPARE(view.PaintedCopy(), QSize(4000, 3000));
    QCOMPARE(view.PaintedRect(), QRect(-100, -75, 600, 450));
    view.Rotate(true);   // turned: the same layout rules, on the turned size
    QCOMPARE(view.ImageSize(), QSize(3000, 4000));
    widgetevents::Painted(&view);
    // The turn resets the zoom to 100 %. 3000 x 4000 fitted by height gives 225 x 300, and x =
    // (400 - 225) / 2 = 87.5 is cut to 87.
    QCOMPARE(view.PaintedRect(), QRect(87, 0, 225, 300));
    QCOMPARE(view.Source().size(), QSize(4000, 3000));
}

// Creates the application object Qt widgets need and runs every private slot as a test. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestImageView)
#include "tst_imageview.moc"
