// The photo viewer's display end to end: the window on the X server, the
// stand-in host sending the lists over the local socket, the stand-in
// service checking and serving generated pictures (JPEG, PNG, an animated
// GIF, a rejected one, a picture beyond the 8192-pixel bound, hostile
// ones). What the window shows is read back from the screen. Loading state,
// the first picture, the prefetch order, page turns from the cache without
// a second request, both ends of the list, the rejected picture's
// placeholder and message, the animation's frames, the original on
// request, retired lists whose queued reports and pictures never reach the
// window, the host's records answered while a large picture decodes (icons
// whose PNG is far larger than their table says among them), the toolbar
// of a picture decoded after its list emptied, a turn that the host
// picture's late report does not undo, the remove box kept
// above the window when a new list comes, WebP and TIFF pictures at
// their true size, page turns that fetch only the rendition shown, JPEGs
// once hard to walk and a page served as a picture each decided once, and
// phone photos turned as their Exif orientation says. A report "on its way" is one the fetch thread has
// queued: the test acts when that queued call is about to reach the
// window, before it does.
#include "controlpanel.h"
#include "filethumbthread.h"
#include "imageview.h"
#include "labelbutton.h"
#include "lineprocess.h"
#include "mymessagebox.h"
#include "nodebuild.h"
#include "photofixture.h"
#include "photowindow.h"
#include "picturefiles.h"
#include "picturereader.h"
#include "requester.h"
#include "stderrcapture.h"
#include "thumbcache.h"
#include "tipwindow.h"
#include "toolbarstate.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest>

using namespace PhotoFixture;
using Button = CToolbarState::Button;

namespace {
enum Index {
    kJpeg, kPng, kGif, kRejected, kHuge, kStray, kProgressive, kWideGif, kFrames, kIcon, kIconFrames,
    kWebpLossy, kWebpLossless, kWebpAnimated, kTiffPages, kBogusLength, kStrayBytes, kComments, kNoPicture,
    kTurned3, kTurned6, kTurned8, kCount
};

const QColor kRed(220, 30, 30);
const QColor kGreen(30, 200, 30);
const QColor kBlue(30, 30, 220);
const QColor kAmber(230, 160, 20);
// The rejected picture's own colour, far from the red of the error tip
// over the view, so that a tip on the screen never counts as the picture.
const QColor kMagenta(220, 30, 220);
const int kHugeGrey = 160;
const int kGifGrey = 90;   // the animation: this grey and white

struct Sample {
    const char* name;
    qint64 size;   // the size the host sends
};
const Sample kSamples[kCount] = {{"a.jpg", 1500000}, {"b.png", 1048576},  {"c.GIF", 3000000},
                             {"d.png", 2000000}, {"e.jpg", 40000000}, {"f.png", 2000000},
                             {"g.jpg", 2000000}, {"h.gif", 2000000},   {"i.gif", 5000000},
                             {"j.png", 2000000}, {"k.gif", 2000000},   {"l.webp", 2000000},
                             {"m.webp", 2000000}, {"n.webp", 2000000}, {"o.tif", 2000000},
                             {"p.jpg", 2000000}, {"q.jpg", 2000000},   {"r.jpg", 2000000},
                             {"s.jpg", 2000000}, {"t.jpg", 2000000},   {"u.jpg", 500000},
                             {"v.jpg", 2000000}};
// The quadrants of the phone photos, top left to bottom right as stored.
const QVector<QColor> kQuadrants{kRed, kGreen, kBlue, kAmber};


bool Near(QRgb p, const QColor& c, int tolerance = 60) {
    return qAbs(qRed(p) - c.red()) + qAbs(qGreen(p) - c.green()) + qAbs(qBlue(p) - c.blue()) < tolerance;
}

// Runs `act` once, when the first queued call to the object watched that
// `due` accepts is about to be delivered: what `act` does happens while
// that call is on its way, whatever the timing of the threads.
class BeforeQueuedCall : public QObject {
public:
    BeforeQueuedCall(QObject* watched, std::function<bool()> due, std::function<void()> act)
        : m_watched(watched), m_due(std::move(due)), m_act(std::move(act)) {
        m_watched->installEventFilter(this);
    }
    ~BeforeQueuedCall() override { m_watched->removeEventFilter(this); }
    bool Fired() const { return m_fired; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_fired && watched == m_watched && event->type() == QEvent::MetaCall && m_due()) {
            m_fired = true;
            m_act();
        }
        return false;
    }

private:
    QObject* m_watched;
    std::function<bool()> m_due;
    std::function<void()> m_act;
    bool m_fired = false;
};
}   // namespace

class TestPhotoDisplay : public QObject {
    Q_OBJECT

    Service m_service;
    std::unique_ptr<LineProcess> m_host;
    std::unique_ptr<MainWindow> m_window;

    QJsonObject Entry(int i) const {
        const Picture& p = m_service.At(i);
        return {{"id", p.id}, {"name", kSamples[i].name}, {"sha1", p.hash}, {"pick", p.pick}, {"size", kSamples[i].size}};
    }
    QString Send(const QString& parent, int current, const QList<int>& files) {
        QJsonArray entries;
        for (const int i : files)
            entries.append(Entry(i));
        const QJsonObject record{{"user", kUser},       {"cookie", kCookie}, {"parent", parent},
                                 {"current", Entry(current)}, {"isNew", 1}, {"files", entries}};
        const int before = m_host->LinesOf(QStringLiteral("MAININFOR")).size();
        m_host->Write(QStringLiteral("send ") + Inline(record));
        return m_host->WaitLine(QStringLiteral("MAININFOR"), 15000, before + 1);
    }
    // The image view as it is on the screen.
    QImage Grab() const {
        CImageView* view = m_window->ImageView();
        const QPoint at = view->mapTo(m_window.get(), QPoint(0, 0));
        return m_window->windowHandle()
            ->screen()
            ->grabWindow(m_window->winId(), at.x(), at.y(), view->width(), view->height())
            .toImage();
    }
    // Pixels of the grabbed view near `colour`, sampled every fourth one.
    int Count(const QColor& colour) const {
        const QImage image = Grab().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                n += Near(image.pixel(x, y), colour) ? 1 : 0;
        return n;
    }
    bool WaitColour(const QColor& colour, int samples, int ms = 20000) const {
        return QTest::qWaitFor([&] { return Count(colour) >= samples; }, ms);
    }
    void Key(int key) { QTest::keyClick(m_window.get(), static_cast<Qt::Key>(key)); }
    // Runs `act` when a report of the list after the current one, once
    // its thread stored picture `i`'s preview, is about to reach the
    // window: the thread's first report of that list is its report of
    // that picture.
    std::unique_ptr<BeforeQueuedCall> BeforeReportOf(int i, std::function<void()> act) {
        const int list = m_window->ListId() + 1;
        return std::make_unique<BeforeQueuedCall>(
            m_window.get(),
            [this, list, i] {
                return m_window->ListId() == list && QFileInfo::exists(m_window->CacheFile(m_service.At(i).id, 0));
            },
            std::move(act));
    }
    QString TipText() const { return m_window->TipWindow()->Label()->text(); }
    bool TipShows(const QString& text) const {
        return m_window->TipWindow()->isVisible() && TipText().contains(text);
    }
    int RequestsOf(int i, int mode) { return m_service->Requests(m_service.ThumbPath(i, mode)).size(); }
    // Picture `i`'s rendition `mode` is served `ms` late.
    bool Delay(int i, int mode, int ms) {
        const Picture& p = m_service.At(i);
        const QByteArray& bytes = mode == 0 ? p.preview : p.original;
        return m_service->Script(QJsonObject{{"path", m_service.ThumbPath(i, mode)}, {"delay_ms", ms},
                                             {"body_base64", QString::fromLatin1(bytes.toBase64())}});
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void showsPicturesFromCache();
    void originOnRequest();
    void queuedReportOfRetiredListIgnored();
    void secondListRetiresThread();
    void hostAnsweredWhilePictureDecodes_data();
    void hostAnsweredWhilePictureDecodes();
    void listEmptiedWhilePictureDecodes();
    void turnedBeforeHostPictureReported();
    void removeBoxStaysAboveNewList();
    void showsWebpAndTiff_data();
    void showsWebpAndTiff();
    void turnsFetchOnlyWhatIsShown();
    void unwalkableJpegsDecidedOnce();
    void phonePhotosTurned_data();
    void phonePhotosTurned();
};

void TestPhotoDisplay::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (DISPLAY; test.sh starts one): the pictures are read back from the screen");
    Requester::SetOptions(Requester::Options::Photo());
    CThumbCache::SetPictureCheck(&CPictureReader::IsPicture);
    NodeBuild::Use(NodeBuild::Photo());
    using namespace PictureFiles;
    QList<Picture> pictures;
    for (int i = 0; i < kCount; ++i) {
        Picture p;
        p.id = QStringLiteral("f%1").arg(i);
        p.hash = HashOf(p.id);
        p.pick = QStringLiteral("pick%1").arg(i);
        pictures << p;
    }
    pictures[kJpeg].preview = Jpeg(320, 240, kRed);
    pictures[kJpeg].original = Jpeg(320, 240, kGreen);
    pictures[kPng].preview = Png(320, 240, kRed);   // never fetched: the small file's original is
    pictures[kPng].original = Png(320, 240, kBlue);
    pictures[kGif].preview = pictures[kGif].original = Gif(320, 240, {kGifGrey, 255}, 30);
    pictures[kRejected].preview = pictures[kRejected].original = Png(320, 240, kMagenta);
    pictures[kHuge].preview = pictures[kHuge].original =
        Encode(Filled(10000, 5000, QColor(kHugeGrey, kHugeGrey, kHugeGrey), QImage::Format_Grayscale8), "JPEG", 80);
    pictures[kStray].preview = pictures[kStray].original = Png(320, 240, kBlue);
    pictures[kProgressive].preview = pictures[kProgressive].original = GreyJpeg(24000, 24000, true);
    pictures[kWideGif].preview = pictures[kWideGif].original = ScreenGif(16000, 16000);
    pictures[kFrames].preview = pictures[kFrames].original = SolidGif(8000, 8000, 8);
    pictures[kIcon].preview = pictures[kIcon].original = Icon(MonoPng(16000, 16000));
    pictures[kIconFrames].preview = pictures[kIconFrames].original = Icon(MonoPng(8000, 8000), 8, 16);
    // Empty where Qt's plug-in is missing (their test then skips).
    pictures[kWebpLossy].preview = pictures[kWebpLossy].original = Webp(640, 480, kAmber, false);
    pictures[kWebpLossless].preview = pictures[kWebpLossless].original = Webp(500, 300, kAmber, true);
    pictures[kWebpAnimated].preview = pictures[kWebpAnimated].original =
        AnimatedWebp(QSize(320, 240), {{QRect(0, 0, 320, 240), kAmber, {}}, {QRect(20, 40, 100, 60), kBlue, {}}});
    pictures[kTiffPages].preview = pictures[kTiffPages].original =
        Tiff({{Filled(600, 400, kAmber), {}}, {Filled(200, 100, kBlue), {}}, {Filled(90, 700, kGreen), {}}});
    // JPEGs a sound decoder shows as they are, which the plan once could
    // not walk, and a page served in place of a picture.
    pictures[kBogusLength].preview = BogusLengthJpeg(Jpeg(320, 240, kRed));
    pictures[kStrayBytes].preview = StrayBytesJpeg(Jpeg(320, 240, kGreen), 70000);
    pictures[kComments].preview = CommentsJpeg(Jpeg(320, 240, kBlue), 5000);
    pictures[kNoPicture].preview = "<html><body>busy</body></html>";
    // Phone photos of 1200 x 800 as stored, turned by their Exif orientation.
    const QByteArray quadrants = Encode(Quadrants(1200, 800, kQuadrants), "JPEG", 95);
    for (const auto& [index, orientation] : {std::make_pair(kTurned3, 3), std::make_pair(kTurned6, 6),
                                             std::make_pair(kTurned8, 8)})
        pictures[index].preview = pictures[index].original = JpegWith(quadrants, ExifSegment(orientation));
    for (const Index index : {kBogusLength, kStrayBytes, kComments, kNoPicture})
        pictures[index].original = pictures[index].preview;
    QVERIFY2(m_service.Start(pictures, {QStringLiteral("timeout_ms=5000")}), qPrintable(m_service->Error()));

    m_host = StartLockedStandin(QProcessEnvironment::systemEnvironment(), 300000);
    QVERIFY(m_host);
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_host->Write(QStringLiteral("connect pixframe"));
    QVERIFY(!m_host->WaitLine(QStringLiteral("CONNECTED")).isEmpty());
}

void TestPhotoDisplay::cleanupTestCase() {
    m_window.reset();
    m_host.reset();
}

void TestPhotoDisplay::init() {
    QVERIFY(m_service->Reset());
    QVERIFY(m_service.Verdict(m_service.At(kRejected).pick, 2003, QStringLiteral("图片违规"), "A1", "L1"));
}

void TestPhotoDisplay::showsPicturesFromCache() {
    QVERIFY(Delay(kJpeg, 0, 2000));
    const QString ack = Send(QStringLiteral("d1"), kJpeg, {kJpeg, kPng, kGif, kRejected, kHuge});
    QCOMPARE(LineProcess::Fields(ack).value("operate"), QStringLiteral("4"));
    // Loading: the animation at its natural size, the view's operations off.
    QCOMPARE(m_window->Title(), QStringLiteral("a.jpg"));
    QVERIFY(m_window->ImageView()->NaturalOnly());
    QVERIFY(!m_window->ToolbarState()->IsEnabled(CToolbarState::Larger));
    QVERIFY(m_window->ToolbarState()->IsEnabled(CToolbarState::Forward));

    // The JPEG's preview (over 1 MiB): red on the screen.
    QVERIFY2(WaitColour(kRed, 3000), "the first picture did not show");
    QCOMPARE(m_window->CurrentIndex(), 0);
    QVERIFY(m_window->ToolbarState()->IsEnabled(CToolbarState::Larger));
    QVERIFY(m_window->ToolbarState()->IsEnabled(CToolbarState::Origin));
    // Smaller than the view: natural size, the fit button offered.
    QVERIFY(m_window->ToolbarState()->IsVisible(CToolbarState::AdjustWnd));

    // Prefetch: the next (the 1 MiB PNG as its original), the one after.
    const QStringList first{m_service.ThumbPath(kJpeg, 0) + " 200", m_service.ThumbPath(kPng, 1) + " 200",
                            m_service.ThumbPath(kGif, 0) + " 200"};
    QTRY_COMPARE_WITH_TIMEOUT(m_service.ThumbRequests().mid(0, 3), first, 20000);

    // Right: the PNG's original from the cache at once, no second request.
    Key(Qt::Key_Right);
    QCOMPARE(m_window->CurrentIndex(), 1);
    QVERIFY(!m_window->Waiting());
    QCOMPARE(m_window->ShowMode(), 1);
    QCOMPARE(m_window->Title(), QStringLiteral("b.png"));
    QVERIFY2(WaitColour(kBlue, 3000, 5000), "the cached picture did not show");
    QVERIFY(!m_window->ToolbarState()->IsEnabled(CToolbarState::Origin));   // the original is on display
    QCOMPARE(RequestsOf(kPng, 1), 1);
    QCOMPARE(RequestsOf(kPng, 0), 0);

    // Right: the animation (its name ends in ".GIF"): its frames change.
    QTRY_COMPARE_WITH_TIMEOUT(RequestsOf(kGif, 0), 1, 20000);
    Key(Qt::Key_Right);
    QCOMPARE(m_window->Title(), QStringLiteral("c.GIF"));
    bool black = false, white = false;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     black = black || Count(QColor(kGifGrey, kGifGrey, kGifGrey)) > 3000;
                     white = white || Count(Qt::white) > 3000;
                     return black && white;
                 },
                 20000),
             "the animation's frames did not change on the screen");

    // Right: the rejected picture: the placeholder and its message in red.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_window->CacheFile(m_service.At(kRejected).id, 0)), 20000);
    Key(Qt::Key_Right);
    QCOMPARE(m_window->CurrentIndex(), 3);
    QCOMPARE(QFileInfo(m_window->CacheFile(m_service.At(kRejected).id, 0)).size(), 0);
    QCOMPARE(RequestsOf(kRejected, 0), 0);
    const QPixmap placeholder(QLatin1String(MainWindow::kRejectedImage));
    QVERIFY2(!placeholder.isNull(), "the image set has no placeholder picture");
    QCOMPARE(m_window->ImageView()->Source().toImage(), placeholder.toImage());
    QCOMPARE(Count(kMagenta), 0);   // the picture itself is never fetched nor shown
    QVERIFY(TipShows(QStringLiteral("图片违规")));
    QVERIFY(TipText().contains(QStringLiteral("申诉")));
    QCOMPARE(m_window->TipWindow()->Label()->styleSheet(), CTipWindow::StyleForType(2));

    // Right: 10000 x 5000, read scaled into the bound, fitted to the view.
    Key(Qt::Key_Right);
    QCOMPARE(m_window->CurrentIndex(), 4);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->ImageView()->ImageSize(), QSize(8192, 4096), 30000);
    QVERIFY(!m_window->Waiting());
    QVERIFY(!TipShows(QStringLiteral("图片违规")));   // a picture without a message hides it
    QVERIFY(m_window->ImageView()->FitToWindow());
    QVERIFY(m_window->ToolbarState()->IsVisible(CToolbarState::OriginSize));
    QVERIFY2(WaitColour(QColor(kHugeGrey, kHugeGrey, kHugeGrey), 20000, 5000), "the large picture did not show");

    // Past the end: the tip, no wrap-around.
    Key(Qt::Key_Right);
    QCOMPARE(m_window->CurrentIndex(), 4);
    QVERIFY(TipShows(QStringLiteral("已是最后一张")));
    QCOMPARE(m_window->TipWindow()->Label()->styleSheet(), CTipWindow::StyleForType(1));

    // Back to the first, from the cache, and before it.
    const QStringList thumbs = m_service.ThumbRequests();
    for (int i = 0; i < 4; ++i)
        Key(Qt::Key_Left);
    QCOMPARE(m_window->CurrentIndex(), 0);
    QVERIFY(!m_window->Waiting());
    QVERIFY2(WaitColour(kRed, 3000, 5000), "the first picture did not come back");
    Key(Qt::Key_Left);
    QCOMPARE(m_window->CurrentIndex(), 0);
    QVERIFY(TipShows(QStringLiteral("已是第一张")));
    QCOMPARE(m_service.ThumbRequests(), thumbs);
}

void TestPhotoDisplay::originOnRequest() {
    Send(QStringLiteral("d2"), kJpeg, {kJpeg, kPng});
    QVERIFY2(WaitColour(kRed, 3000), "the preview did not show");
    QVERIFY(QTest::qWaitFor([&] { return m_window->CurrentIndex() == 0; }, 10000));
    // The original is not cached yet: loading until a retry finds it.
    QVERIFY(Delay(kJpeg, 1, 1500));
    m_window->OnViewOrigin();
    QVERIFY(m_window->Waiting());
    QVERIFY(m_window->ImageView()->NaturalOnly());   // the loading animation
    QVERIFY(!m_window->ToolbarState()->IsEnabled(CToolbarState::Origin));
    QVERIFY2(WaitColour(kGreen, 3000), "the original did not show");
    QVERIFY(!m_window->Waiting());
    QCOMPARE(m_window->ShowMode(), 1);
    QVERIFY(!m_window->ToolbarState()->IsEnabled(CToolbarState::Origin));
    QCOMPARE(RequestsOf(kJpeg, 1), 1);
}

// The first list's thread has queued its report of the list's picture
// when the next list's record comes: the report is ignored. Its picture
// never shows, though a file of that name is in the new list's cache and
// the new list has no place yet (its host picture is none of its list),
// so that only the list the report came from tells it apart.
void TestPhotoDisplay::queuedReportOfRetiredListIgnored() {
    QVERIFY(Delay(kJpeg, 0, 4000));   // the new list's own picture comes later
    QString strayFile;
    int listOfReport = 0;
    const auto hook = BeforeReportOf(kStray, [&] {
        listOfReport = m_window->ListId();
        // The report may come before the first list's record is answered:
        // the answer waited for may be that one, so the window's taking
        // the next list is waited for.
        Send(QStringLiteral("d4"), kJpeg, {kPng, kGif});
        (void)QTest::qWaitFor([&] { return m_window->ListId() != listOfReport; }, LineProcess::kWaitMs);
        strayFile = m_window->CacheFile(m_service.At(kStray).id, 0);
        PictureFiles::Write(strayFile, m_service.At(kStray).preview);
    });
    Send(QStringLiteral("d3"), kStray, {kStray, kJpeg});
    QVERIFY2(QTest::qWaitFor([&] { return hook->Fired(); }, 30000), "the first list's picture was never reported");
    // The report has reached the window now.
    QVERIFY2(m_window->ListId() != listOfReport, "the next list was not taken");
    QCOMPARE(m_window->FolderKey(), QStringLiteral("d4"));
    QVERIFY(QFileInfo::exists(strayFile));
    // A report taken would name its own picture at once.
    QCOMPARE(m_window->Title(), QStringLiteral("a.jpg"));
    QCOMPARE(m_window->CurrentIndex(), -1);
    QCOMPARE(Count(kBlue), 0);
    QVERIFY2(WaitColour(kRed, 3000), "the new list's picture did not show");
    QCOMPARE(m_window->Title(), QStringLiteral("a.jpg"));
    QCOMPARE(Count(kBlue), 0);
}

void TestPhotoDisplay::secondListRetiresThread() {
    // The first list's picture hangs; the second list replaces it.
    QVERIFY(Delay(kStray, 0, 4000));
    Send(QStringLiteral("d5"), kStray, {kStray, kPng});
    QTRY_COMPARE_WITH_TIMEOUT(RequestsOf(kStray, 0), 1, 20000);
    QPointer<CFileThumbThread> old = m_window->FetchThread();
    QVERIFY(old);
    Send(QStringLiteral("d6"), kJpeg, {kJpeg, kPng});
    QVERIFY(m_window->FetchThread() != old.data());
    QVERIFY(old.isNull() || old->Stopping());
    // It finishes, and a later clean tick deletes it.
    QTRY_VERIFY_WITH_TIMEOUT(old.isNull() || old->isFinished(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(old.isNull(), 3 * MainWindow::kCleanMs);
    QCOMPARE(m_window->RetiredThreads(), 0);
    QVERIFY2(WaitColour(kRed, 3000), "the new list's picture did not show");
    // The old list's picture never lands in the new list's cache nor shows.
    QTest::qWait(4500);
    QVERIFY(!QFileInfo::exists(m_window->CacheFile(m_service.At(kStray).id, 0)));
    QCOMPARE(m_window->Title(), QStringLiteral("a.jpg"));
    QCOMPARE(Count(kBlue), 0);
}

void TestPhotoDisplay::hostAnsweredWhilePictureDecodes_data() {
    QTest::addColumn<int>("picture");
    QTest::addColumn<QSize>("size");   // as shown; invalid: refused
    QTest::newRow("progressive JPEG of 24000 x 24000") << int(kProgressive) << QSize();
    QTest::newRow("GIF of 35 bytes on a canvas of 16000 x 16000") << int(kWideGif) << QSize();
    QTest::newRow("8 frames of 8000 x 8000") << int(kFrames) << QSize(8000, 8000);
    QTest::newRow("icon of a 16000 x 16000 PNG named as a PNG") << int(kIcon) << QSize();
    QTest::newRow("icon of 8 entries on one 8000 x 8000 PNG named as a GIF") << int(kIconFrames)
                                                                             << QSize(8000, 8000);
}

// A hostile or merely large picture as the current one: the window goes on
// reading the host's records and answering them while it decodes (the
// acknowledgement comes back while the loading state still shows), and the
// picture is refused or shown within the decode budget.
void TestPhotoDisplay::hostAnsweredWhilePictureDecodes() {
    QFETCH(int, picture);
    QFETCH(QSize, size);
    const QString parent = QStringLiteral("big%1").arg(picture);
    Send(parent, picture, {picture});
    const QString file = m_window->CacheFile(m_service.At(picture).id, 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > 0, 30000);
    QCOMPARE(m_window->Title(), QLatin1String(kSamples[picture].name));
    // A record of another folder, answered at once.
    const QJsonObject other{{"user", kUser}, {"cookie", kCookie}, {"parent", "zz"}, {"isNew", 0},
                            {"files", QJsonArray{Entry(kJpeg)}}};
    const int acks = m_host->LinesOf(QStringLiteral("MAININFOR")).size();
    m_host->Write(QStringLiteral("send ") + Inline(other));
    QVERIFY(QTest::qWaitFor([&] { return m_host->LinesOf(QStringLiteral("MAININFOR")).size() > acks; }, 15000));
    if (size.isValid())
        QVERIFY2(m_window->ImageView()->NaturalOnly(), "the acknowledgement came only after the picture was decoded");
    QCOMPARE(LineProcess::Fields(m_host->LinesOf(QStringLiteral("MAININFOR")).at(acks)).value("parent"),
             QStringLiteral("zz"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->Decoding(), 360000);
    QCOMPARE(m_window->FolderKey(), parent);
    if (!size.isValid()) {
        QVERIFY(m_window->ImageView()->Source().isNull());
        QVERIFY(m_window->ToolbarState()->IsEnabled(CToolbarState::Forward));
        return;
    }
    QCOMPARE(m_window->ImageView()->ImageSize(), size);
    QVERIFY(m_window->ImageView()->MoviePlaying());
    QVERIFY(m_window->ImageView()->FitToWindow());
}

// The host empties the list while its picture decodes: the picture shows
// when it is decoded, but is no place of the list any more, so download,
// remove and "原图" stay disabled and a click sends nothing.
void TestPhotoDisplay::listEmptiedWhilePictureDecodes() {
    Send(QStringLiteral("e1"), kFrames, {kFrames});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_window->CacheFile(m_service.At(kFrames).id, 0)).size() > 0, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->CurrentIndex() == 0 && m_window->Decoding(), 30000);
    const auto requests = [this] { return m_host->LinesOf(QStringLiteral("MAININFOR")).size(); };
    const QJsonObject emptied{{"user", kUser}, {"cookie", kCookie}, {"parent", "e1"}, {"isNew", 2},
                              {"files", QJsonArray()}};
    const int before = requests();
    m_host->Write(QStringLiteral("send ") + Inline(emptied));
    QVERIFY(QTest::qWaitFor([&] { return requests() > before; }, 15000));
    QVERIFY2(m_window->Decoding(), "the list was emptied only after the picture was decoded");
    QCOMPARE(m_window->Pictures().size(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->Decoding(), 360000);
    QCOMPARE(m_window->ImageView()->ImageSize(), QSize(8000, 8000));
    CControlPanel* toolbar = m_window->ControlPanel();
    for (const char* name : {"download", "remove", "origin"}) {
        QVERIFY2(!toolbar->Button(QLatin1String(name))->isEnabled(), name);
        QTest::mouseClick(toolbar->Button(QLatin1String(name)), Qt::LeftButton);
    }
    QTest::qWait(500);
    QCOMPARE(requests(), before + 1);
}

// The remove box is modal to the window; a new list that comes while it is
// open brings the window up but leaves the box above it, in reach of the
// user, and what the box confirms removes nothing of the new list.
// The host's picture is no place of the list; the user turns to the list's
// first picture after the fetch thread queued its report of the host's
// picture but before the window saw it. The turn holds: the report comes
// too late, the first picture is what shows and what the buttons act on.
void TestPhotoDisplay::turnedBeforeHostPictureReported() {
    QVERIFY(Delay(kJpeg, 0, 4000));
    int placeBefore = -2;
    const auto hook = BeforeReportOf(kStray, [&] {
        placeBefore = m_window->CurrentIndex();
        Key(Qt::Key_Right);
    });
    Send(QStringLiteral("d8"), kStray, {kJpeg, kPng});
    QVERIFY2(QTest::qWaitFor([&] { return hook->Fired(); }, 30000), "the host's picture was never reported");
    QCOMPARE(placeBefore, -1);
    QCOMPARE(m_window->CurrentIndex(), 0);
    // While the first picture is on its way the host's never shows (with
    // remove and download acting on the first): a report taken would name
    // its picture at once.
    QCOMPARE(m_window->Title(), QStringLiteral("a.jpg"));
    QCOMPARE(Count(kBlue), 0);
    QVERIFY2(WaitColour(kRed, 3000), "the first picture did not show");
    QCOMPARE(m_window->CurrentIndex(), 0);
    QCOMPARE(m_window->Title(), QStringLiteral("a.jpg"));
    QVERIFY(m_window->ToolbarState()->IsEnabled(CToolbarState::Remove));
}

void TestPhotoDisplay::removeBoxStaysAboveNewList() {
    Send(QStringLiteral("d20"), kJpeg, {kJpeg, kPng});
    QVERIFY2(WaitColour(kRed, 3000), "the picture did not show");
    const auto removals = [this] {
        return m_host->LinesOf(QStringLiteral("MAININFOR")).filter(QStringLiteral("operate=2 ")).size();
    };
    const int before = removals();
    int white = -1, samples = 0;
    QTimer::singleShot(0, this, [&] {
        MyMessageBox* box = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* b = qobject_cast<MyMessageBox*>(w); b && b->isVisible())
                        box = b;
                return box && box->windowHandle() && box->windowHandle()->isExposed();
            },
            10000));
        QVERIFY(m_window->geometry().contains(box->geometry()));
        Send(QStringLiteral("d21"), kPng, {kPng, kJpeg});
        QTest::qWait(500);
        // The box's own white, not the window's picture, at its middle.
        const QRect area = box->geometry().adjusted(40, 60, -40, -60);
        const QImage shot =
            QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
        white = 0;
        for (int y = 0; y < shot.height(); y += 4) {
            for (int x = 0; x < shot.width(); x += 4) {
                ++samples;
                white += Near(shot.pixel(x, y), Qt::white, 30) ? 1 : 0;
            }
        }
        QTest::mouseClick(box->CancelButton(), Qt::LeftButton);
    });
    m_window->OnRemove();
    QVERIFY2(white * 2 > samples, qPrintable(QStringLiteral("%1 of %2 samples white").arg(white).arg(samples)));
    QCOMPARE(m_window->FolderKey(), QStringLiteral("d21"));
    QCOMPARE(removals(), before);
}

void TestPhotoDisplay::showsWebpAndTiff_data() {
    QTest::addColumn<int>("picture");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");   // as shown
    QTest::newRow("lossy WebP") << int(kWebpLossy) << QByteArray("webp") << QSize(640, 480);
    QTest::newRow("lossless WebP") << int(kWebpLossless) << QByteArray("webp") << QSize(500, 300);
    QTest::newRow("animated WebP: its first frame on its canvas") << int(kWebpAnimated) << QByteArray("webp")
                                                                  << QSize(320, 240);
    QTest::newRow("TIFF of three pages: its first") << int(kTiffPages) << QByteArray("tiff") << QSize(600, 400);
}

// A WebP or TIFF as the one picture of a list, fetched and shown at its
// true size, where Qt's plug-in decodes the format.
void TestPhotoDisplay::showsWebpAndTiff() {
    QFETCH(int, picture);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    if (!QImageReader::supportedImageFormats().contains(format))
        QSKIP(qPrintable(QStringLiteral("no %1 decoder: Qt's image-formats plug-in (qt5-image-formats-plugins) "
                                        "is not installed").arg(QString::fromLatin1(format))));
    Send(QStringLiteral("w%1").arg(picture), picture, {picture});
    QTRY_COMPARE_WITH_TIMEOUT(m_window->ImageView()->ImageSize(), size, 30000);
    QCOMPARE(m_window->Title(), QLatin1String(kSamples[picture].name));
    QCOMPARE(m_window->CurrentIndex(), 0);
    QVERIFY2(WaitColour(kAmber, 3000), "the picture did not show");
}

// Turning between a picture shown as its preview and a small one shown as
// its original tells the fetch thread the place and its rendition at once:
// it never fetches the picture turned from in the other's rendition (an
// original nobody asked for, often megabytes), however fast it wakes.
void TestPhotoDisplay::turnsFetchOnlyWhatIsShown() {
    Send(QStringLiteral("t1"), kJpeg, {kJpeg, kPng});
    QVERIFY2(WaitColour(kRed, 3000), "the first picture did not show");
    QTRY_COMPARE_WITH_TIMEOUT(RequestsOf(kPng, 1), 1, 20000);   // prefetched, as its original
    for (int i = 0; i < 20; ++i) {
        Key(Qt::Key_Right);
        QVERIFY2(WaitColour(kBlue, 3000), "the original did not show");
        Key(Qt::Key_Left);
        QVERIFY2(WaitColour(kRed, 3000), "the preview did not show");
    }
    QCOMPARE(RequestsOf(kJpeg, 1), 0);
    QCOMPARE(RequestsOf(kPng, 0), 0);
    QCOMPARE(RequestsOf(kJpeg, 0), 1);
    QCOMPARE(RequestsOf(kPng, 1), 1);
}

// A list of JPEGs that the plan once could not walk (an APP1 whose length
// says 1, 70,000 stray bytes after the JFIF segment, 5,000 comments before
// the frame), a page served in place of a picture and a picture its plan
// refuses, turned through by the user: each is decided (shown as a sound
// decoder shows it, or refused, its reason in the log) within seconds, and
// not downloaded again: in 40 s the pictures once each, the page twice (a
// download that is no picture is fetched once more, then kept as it came
// and shown refused).
void TestPhotoDisplay::unwalkableJpegsDecidedOnce() {
    StderrCapture log;
    QVERIFY(log.IsActive());
    QElapsedTimer clock;
    clock.start();
    Send(QStringLiteral("u1"), kBogusLength, {kBogusLength, kStrayBytes, kComments, kNoPicture, kProgressive});
    const QList<QColor> colours{kRed, kGreen, kBlue};
    for (int i = 0; i < colours.size(); ++i) {
        if (i > 0)
            Key(Qt::Key_Right);
        QCOMPARE(m_window->CurrentIndex(), i);
        QVERIFY2(WaitColour(colours.at(i), 3000),
                 qPrintable(QStringLiteral("%1 did not show").arg(m_window->Title())));
        qInfo("%s shown %lld ms after the list", qPrintable(m_window->Title()), clock.elapsed());
    }
    const auto refused = [this] {
        return !m_window->Waiting() && !m_window->Decoding() && m_window->ImageView()->Source().isNull();
    };
    for (const QString& why : {QStringLiteral("no picture size"), QStringLiteral("progressive JPEG of 24000")}) {
        Key(Qt::Key_Right);
        QVERIFY2(QTest::qWaitFor(refused, 20000), qPrintable(m_window->Title() + " was not decided"));
        QVERIFY2(log.Text().contains(why), qPrintable(log.Text()));
        qInfo("%s refused %lld ms after the list", qPrintable(m_window->Title()), clock.elapsed());
    }
    QTest::qWait(int(qMax<qint64>(0, 40000 - clock.elapsed())));
    for (const Index picture : {kBogusLength, kStrayBytes, kComments, kProgressive})
        QCOMPARE(RequestsOf(picture, 0), 1);
    QCOMPARE(RequestsOf(kNoPicture, 0), 2);
    // Still decided: the refusal stays shown.
    QVERIFY(refused());
    QCOMPARE(m_window->CurrentIndex(), 4);
}

void TestPhotoDisplay::phonePhotosTurned_data() {
    QTest::addColumn<int>("picture");
    QTest::addColumn<bool>("origin");   // asked for its full size after its preview showed
    QTest::newRow("orientation 3: half round") << int(kTurned3) << false;
    QTest::newRow("orientation 6: a quarter clockwise, a small file shown whole") << int(kTurned6) << false;
    QTest::newRow("orientation 8: a quarter anticlockwise, preview and full size") << int(kTurned8) << true;
}

// Phone photos of 1200 x 800 as stored, whose Exif orientation says how
// the camera was held, show turned as the system's decoder turns them when
// asked to (the reference): each quadrant's colour on the screen where the
// reference's turned picture has it, the preview and the full-size picture
// alike.
void TestPhotoDisplay::phonePhotosTurned() {
    QFETCH(int, picture);
    QFETCH(bool, origin);
    QByteArray bytes = m_service.At(picture).preview;
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QImageReader reference(&buffer);
    reference.setAutoTransform(true);
    const QImage expected = reference.read();
    QVERIFY(!expected.isNull());
    const auto quadrantsShown = [&](QString& seen) {
        const QRect painted = m_window->ImageView()->PaintedRect();
        const QImage screen = Grab();
        seen.clear();
        bool all = !painted.isEmpty();
        for (const QPoint& q : {QPoint(1, 1), QPoint(3, 1), QPoint(1, 3), QPoint(3, 3)}) {
            const QPoint on(painted.x() + painted.width() * q.x() / 4, painted.y() + painted.height() * q.y() / 4);
            const QRgb want = expected.pixel(expected.width() * q.x() / 4, expected.height() * q.y() / 4);
            const QRgb got = screen.rect().contains(on) ? screen.pixel(on) : 0;
            seen += QColor(got).name() + QLatin1Char('/') + QColor(want).name() + QLatin1Char(' ');
            all = all && Near(got, QColor(want));
        }
        return all;
    };
    Send(QStringLiteral("o%1").arg(picture), picture, {picture});
    QString seen;
    QVERIFY2(QTest::qWaitFor([&] { return !m_window->Decoding() && quadrantsShown(seen); }, 20000),
             qPrintable(QStringLiteral("shown / expected: ") + seen));
    QCOMPARE(m_window->ImageView()->ImageSize(), expected.size());
    if (!origin)
        return;
    QCOMPARE(m_window->ShowMode(), 0);
    m_window->OnViewOrigin();
    QTRY_COMPARE_WITH_TIMEOUT(m_window->ShowMode(), 1, 20000);
    QVERIFY2(QTest::qWaitFor([&] { return !m_window->Waiting() && !m_window->Decoding() && quadrantsShown(seen); },
                             20000),
             qPrintable(QStringLiteral("full size shown / expected: ") + seen));
    QCOMPARE(RequestsOf(picture, 1), 1);
}

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(kestu_images_photo);
    TestPhotoDisplay test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_photodisplay.moc"
