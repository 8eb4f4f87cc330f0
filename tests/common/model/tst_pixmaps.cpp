// The images and the data center's image caches: every image the windows
// name exists in the three densities with matching sizes, the cache a screen
// density selects (checked in child processes run at several scale
// factors), cache keys, file-type icons and the scroll-bar style sheets.
#include "datacenter.h"

#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QtTest>

namespace {

// Suffixes indexed by density minus one: density 1 has none, and densities 2 and 3 add @2x and @3x
// before the extension.
const char* const kDensity[] = {"", "@2x", "@3x"};

// Images named by path (":/img/NAME.png"), with their size at density 1.
const struct {
    const char* name;
    int w, h;
} kNamedImages[] = {
    {"play", 20, 20},           {"play_sel", 20, 20},         {"pause", 20, 20},
    {"pause_sel", 20, 20},      {"next", 20, 20},             {"next_sel", 20, 20},
    {"fangda", 20, 20},         {"fangda_sel", 20, 20},       {"suoxiao", 20, 20},
    {"suoxiao_sel", 20, 20},    {"audio", 20, 20},            {"audio_sel", 20, 20},
    {"mute", 20, 20},           {"mute_sel", 20, 20},         {"playbig", 120, 120},
    {"pausebig", 120, 120},     {"home", 14, 14},             {"recently", 14, 14},
    {"left", 10, 10},           {"right", 10, 10},            {"upgrade_bg", 500, 390},
    {"Close_select", 14, 14},   {"checked", 13, 13},          {"uncheck", 13, 13},
    {"icon3X/on", 34, 20},      {"icon3X/off", 34, 20},       {"pop_close_normal", 14, 14},
    {"pop_close_hover", 14, 14}, {"pop_close_white_normal", 14, 14}, {"pop_close_white_hover", 14, 14},
};

// Keys the widgets ask the caches for (GetPixmap), besides file extensions.
const char* const kCacheKeys[] = {"checked", "uncheck", "WarningY", "file_selected", "Open", "Off",
                                  "biaoqing", "gaoqing", "chaoqing", "1080P", "4K", "yuanhua"};

// The local video types of the file dialog; history entries show their icons.
const char* const kVideoTypes[] = {"mkv", "mp4", "wmv", "avi", "divx", "xvid", "rmvb", "rm", "flv", "mov",
                                   "3gp", "m4v", "ts",  "m2ts", "swf", "asf", "vob", "webm", "mpg"};

// Returns the pointer the data center hands out for key from the normal or the big cache. Tests
// compare these pointers to tell real images from the shared unknown fallback.
QPixmap* Cached(const QString& key, bool big = false) {
    QPixmap* pixmap = nullptr;
    DataCenter::getInstance()->GetPixmap(key, pixmap, big);
    return pixmap;
}

// Reads only the image header's size. An unreadable path gives an invalid QSize, which fails any
// comparison with a real size.
QSize SizeOf(const QString& path) {
    return QImageReader(path).size();
}

}   // namespace

// Each private slot is a QtTest test; screenDensity starts this same binary again to run
// childDensity under a different scale factor.
class TestPixmaps : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cacheForRatio_data();
    void cacheForRatio();
    void screenDensity_data();
    void screenDensity();
    void childDensity();
    void pixmapKey_data();
    void pixmapKey();
    void fileTypes_data();
    void fileTypes();
    void unknownKey();
    void everyImageInThreeDensities();
    void namedImages();
    void cacheKeys();
    void loadingAnimation();
    void windowIcon();
    void scrollStyles();
};

// Registers the compiled image resources so that the :/ paths resolve, then fills the caches once
// for every test.
void TestPixmaps::initTestCase() {
    Q_INIT_RESOURCE(kestu_images);
    DataCenter::getInstance()->LoadPixmap();
}

// The normal cache rounds at .5: below 1.5 gives density 1, below 2.5 gives 2, and above that 3.
// The big cache uses one density more, capped at 3, so 1.0 gives 2 and 2.5 gives 3 for both
// caches.
void TestPixmaps::cacheForRatio_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("plain");
    QTest::addColumn<int>("big");
    QTest::newRow("1.0") << 1.0 << 1 << 2;
    QTest::newRow("1.49") << 1.49 << 1 << 2;
    QTest::newRow("1.5") << 1.5 << 2 << 3;
    QTest::newRow("2.0") << 2.0 << 2 << 3;
    QTest::newRow("2.49") << 2.49 << 2 << 3;
    QTest::newRow("2.5") << 2.5 << 3 << 3;
    QTest::newRow("3.0") << 3.0 << 3 << 3;
}

void TestPixmaps::cacheForRatio() {
    QFETCH(qreal, ratio);
    QFETCH(int, plain);
    QFETCH(int, big);
    QCOMPARE(DataCenter::CacheForRatio(ratio, false), plain);
    QCOMPARE(DataCenter::CacheForRatio(ratio, true), big);
}

void TestPixmaps::screenDensity_data() {
    cacheForRatio_data();
}

// A child process of this test, run with Qt's scale factor at `ratio`,
// loads the caches and checks which variant it is handed (childDensity).
void TestPixmaps::screenDensity() {
    QFETCH(qreal, ratio);
    QFETCH(int, plain);
    QFETCH(int, big);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_SCALE_FACTOR makes the child's screen report this device pixel ratio; the expected
    // densities travel in a second variable as "plain,big".
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(ratio));
    env.insert(QStringLiteral("KESTU_EXPECT_DENSITY"), QStringLiteral("%1,%2").arg(plain).arg(big));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child runs only the childDensity slot of this same executable.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childDensity")});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    // A skipped test also exits with 0, so the PASS line is what proves that childDensity really
    // ran its checks.
    QVERIFY2(output.contains("PASS   : TestPixmaps::childDensity()"), output.constData());
}

void TestPixmaps::childDensity() {
    const QStringList expect = qEnvironmentVariable("KESTU_EXPECT_DENSITY").split(QLatin1Char(','));
    // In an ordinary run the variable is absent, so the split yields one element and the test
    // skips.
    if (expect.size() != 2)
        QSKIP("run by screenDensity in a child process");
    // Confirms that the scale factor reached the screen before judging which cache was chosen.
    QCOMPARE(qApp->primaryScreen()->devicePixelRatio(), qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    const int plain = expect.at(0).toInt(), big = expect.at(1).toInt();
    // The play button is 20 x 20 at density 1.
    QCOMPARE(Cached(QStringLiteral("play"))->size(), QSize(20, 20) * plain);
    QCOMPARE(Cached(QStringLiteral("play"), true)->size(), QSize(20, 20) * big);
    // The mkv icon is 42 x 42 at density 1, so at density 2 it must be 84 x 84.
    QCOMPARE(Cached(QStringLiteral("mkv"))->size(), QSize(42, 42) * plain);
}

// The key is the lower-cased file name cut at its first @ or, without an @, at its last dot. @2x
// and @3x give densities 2 and 3; any other text after @ leaves density 1. A name with neither @
// nor dot gives an empty key.
void TestPixmaps::pixmapKey_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("density");
    QTest::newRow("plain") << "mp4.png" << "mp4" << 1;
    QTest::newRow("@2x") << "mp4@2x.png" << "mp4" << 2;
    QTest::newRow("@3x") << "mp4@3x.png" << "mp4" << 3;
    QTest::newRow("upper case") << "WarningY.png" << "warningy" << 1;
    QTest::newRow("two dots") << "a.b.png" << "a.b" << 1;
    QTest::newRow("other @ mark") << "x@y.png" << "x" << 1;
    QTest::newRow("@ without dot") << "x@2x" << "x" << 2;
    QTest::newRow("gif") << "loadding@3x.gif" << "loadding" << 3;
    QTest::newRow("neither @ nor dot") << "README" << "" << 1;
}

void TestPixmaps::pixmapKey() {
    QFETCH(QString, file);
    QFETCH(QString, key);
    QFETCH(int, density);
    int got = 0;
    QCOMPARE(DataCenter::PixmapKey(file, &got), key);
    QCOMPARE(got, density);
}

// IconName maps extensions onto shared icons case-insensitively: CPP, h and cmd go to code, XLSB
// and csv to xlsx, docm and wps to docx, pps and ppsm to ppt, lrc to txt, and tar to rar. Any
// other key is only lower-cased, and matching uses the whole key, so cppx and tar.gz stay as they
// are.
void TestPixmaps::fileTypes_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("icon");
    QTest::newRow("CPP") << "CPP" << "code";
    QTest::newRow("h") << "h" << "code";
    QTest::newRow("cmd") << "cmd" << "code";
    QTest::newRow("XLSB") << "XLSB" << "xlsx";
    QTest::newRow("csv") << "csv" << "xlsx";
    QTest::newRow("docm") << "docm" << "docx";
    QTest::newRow("wps") << "wps" << "docx";
    QTest::newRow("pps") << "pps" << "ppt";
    QTest::newRow("ppsm") << "ppsm" << "ppt";
    QTest::newRow("lrc") << "lrc" << "txt";
    QTest::newRow("tar") << "tar" << "rar";
    QTest::newRow("TAR") << "TAR" << "rar";
    QTest::newRow("own image") << "mp4" << "mp4";
    QTest::newRow("image name") << "WarningY" << "warningy";
    QTest::newRow("no partial match") << "cppx" << "cppx";
    QTest::newRow("tar.gz") << "tar.gz" << "tar.gz";
}

void TestPixmaps::fileTypes() {
    QFETCH(QString, key);
    QFETCH(QString, icon);
    QCOMPARE(DataCenter::IconName(key), icon);
    // The cache hands out the icon's own image, the same object each time.
    QCOMPARE(Cached(key), Cached(icon));
}

void TestPixmaps::unknownKey() {
    // Every key without an image, however often it is asked for, gets this same object; a key with
    // an image gets a different one.
    QPixmap* unknown = Cached(QStringLiteral("unknown"));
    QVERIFY(!unknown->isNull());
    QCOMPARE(Cached(QStringLiteral("no-such-image")), unknown);
    QCOMPARE(Cached(QStringLiteral("no-such-image")), unknown);
    QCOMPARE(Cached(QStringLiteral("xyz")), unknown);
    QVERIFY(Cached(QStringLiteral("mp4")) != unknown);
}

// Every image of the resources comes as NAME, NAME@2x and NAME@3x, the
// latter two with twice and three times the pixels.
void TestPixmaps::everyImageInThreeDensities() {
    QSet<QString> files;
    for (const char* root : {":/img", ":/images/a"}) {
        // Collects every file under both resource roots, subfolders included.
        QDirIterator it(QLatin1String(root), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.insert(it.next());
    }
    // Guards against an empty or unregistered resource tree passing the checks trivially.
    QVERIFY(files.size() > 200);
    int groups = 0;
    for (const QString& file : qAsConst(files)) {
        if (file.endsWith(QLatin1String(".ico")))
            continue;
        const QFileInfo info(file);
        int density = 0;
        const QString key = DataCenter::PixmapKey(info.fileName(), &density);
        QVERIFY2(!key.isEmpty(), qPrintable(file));
        // Only density-1 files start a group; their @2x and @3x partners are checked from there.
        if (density != 1)
            continue;
        // A density-1 name must not contain @, which rules out names like x@y that PixmapKey reads
        // as density 1.
        QVERIFY2(!info.fileName().contains(QLatin1Char('@')), qPrintable(file));
        ++groups;
        const QString base = file.left(file.lastIndexOf(QLatin1Char('.')));
        const QString suffix = file.mid(file.lastIndexOf(QLatin1Char('.')));
        const QSize size = SizeOf(file);
        QVERIFY2(size.isValid() && !size.isEmpty(), qPrintable(file));
        for (int d = 2; d <= 3; ++d) {
            const QString variant = base + QLatin1String(kDensity[d - 1]) + suffix;
            QVERIFY2(files.contains(variant), qPrintable(variant));
            QCOMPARE(SizeOf(variant), size * d);
        }
    }
    // This count holds only if every file outside the single skipped .ico belongs to a complete
    // group of three; a stray variant without its plain file breaks it.
    QCOMPARE(groups * 3 + 1, files.size());   // all grouped, plus the window icon
}

void TestPixmaps::namedImages() {
    for (const auto& image : kNamedImages) {
        for (int d = 1; d <= 3; ++d) {
            const QString path = QStringLiteral(":/img/") + QLatin1String(image.name) + QLatin1String(kDensity[d - 1]) +
                                 QLatin1String(".png");
            QCOMPARE(SizeOf(path), QSize(image.w, image.h) * d);
        }
    }
    // The frame buttons: plain for the dialogs, "wihte_" for the title bar.
    for (const char* prefix : {"", "wihte_"}) {
        // The two prefixes, four kinds and three states give 24 buttons, each 22 x 22 at density
        // 1.
        for (const char* kind : {"guanbi", "zuidahua", "zuixiaohua", "chuangkouhua"}) {
            for (const char* state : {"_normal", "_hover", "_press"}) {
                const QString name = QLatin1String(prefix) + QLatin1String(kind) + QLatin1String(state);
                for (int d = 1; d <= 3; ++d)
                    QCOMPARE(SizeOf(QStringLiteral(":/img/%1%2.png").arg(name, QLatin1String(kDensity[d - 1]))),
                             QSize(22, 22) * d);
            }
        }
    }
    // Some windows name images without their suffix; the reader finds them.
    QVERIFY(!QPixmap(QStringLiteral(":/img/zuidahua_normal")).isNull());
    // The title bar names the densest variant of one image directly.
    QVERIFY(!QPixmap(QStringLiteral(":/img/recently@3x.png")).isNull());
    // These are the density-1 files only; their variants are covered by
    // everyImageInThreeDensities.
    for (int i = 1; i <= 4; ++i)
        QCOMPARE(SizeOf(QStringLiteral(":/images/a/%1.png").arg(i)), QSize(9, 9));
}

// Keys of the caches, including the icon of every file type a history entry
// can name: none of them falls back to the unknown image.
void TestPixmaps::cacheKeys() {
    QStringList keys;
    for (const char* key : kCacheKeys)
        keys << QLatin1String(key);
    for (const char* type : kVideoTypes)
        keys << QLatin1String(type);
    keys << QStringLiteral("code") << QStringLiteral("xlsx") << QStringLiteral("docx") << QStringLiteral("ppt")
         << QStringLiteral("txt") << QStringLiteral("rar");
    // The normal-size unknown image, compared with every key's result below.
    QPixmap* unknown = Cached(QStringLiteral("unknown"));
    for (const QString& key : qAsConst(keys)) {
        for (bool big : {false, true}) {
            QPixmap* pixmap = Cached(key, big);
            // Checks against the fallback of both caches, the normal one and the one of this size,
            // so neither fallback counts as a found image.
            QVERIFY2(pixmap != unknown && pixmap != Cached(QStringLiteral("unknown"), big), qPrintable(key));
            QVERIFY2(!pixmap->isNull(), qPrintable(key));
        }
    }
    // The message box's icon in its larger size: 30 x 30 at density 2.
    QCOMPARE(Cached(QStringLiteral("WarningY"), true)->size(), QSize(60, 60));
}

// Each density of the animation must loop forever (loop count -1) and have 12 frames of 60 x 60
// times the density, each differing from the one before.
void TestPixmaps::loadingAnimation() {
    for (int d = 1; d <= 3; ++d) {
        QImageReader reader(QStringLiteral(":/img/loadding%1.gif").arg(QLatin1String(kDensity[d - 1])));
        QVERIFY(reader.supportsAnimation());
        QCOMPARE(reader.loopCount(), -1);
        int frames = 0;
        // Starts as a null image, so the first frame always differs from it.
        QImage previous;
        while (reader.canRead()) {
            const QImage frame = reader.read();
            QVERIFY2(!frame.isNull(), qPrintable(reader.errorString()));
            QCOMPARE(frame.size(), QSize(60, 60) * d);
            QVERIFY(frame != previous);   // it moves
            previous = frame;
            ++frames;
        }
        QCOMPARE(frames, 12);
    }
}

void TestPixmaps::windowIcon() {
    // This is the single .ico left out of the density groups; it must load and be at least 64
    // pixels wide.
    const QImage icon(QStringLiteral(":/img/icns/win/app.ico"));
    QVERIFY(!icon.isNull());
    QVERIFY(icon.width() >= 64);
}

void TestPixmaps::scrollStyles() {
    DataCenter* dc = DataCenter::getInstance();
    QString v, h;
    dc->GetVScrollStyle(v);
    dc->GetHScrollStyle(h);
    QVERIFY(v.contains(QLatin1String("QScrollBar:vertical")));
    QVERIFY(v.contains(QLatin1String("#18181a")));
    QVERIFY(h.contains(QLatin1String("QScrollBar:horizontal")));
    // The arrow images they name are there.
    const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
    int urls = 0;
    for (const QString& sheet : {v, h}) {
        // ++urls runs after each match has been checked, so urls counts the checked paths across
        // both sheets.
        for (auto it = url.globalMatch(sheet); it.hasNext(); ++urls)
            QVERIFY2(QFile::exists(it.next().captured(1)), qPrintable(sheet));
    }
    QCOMPARE(urls, 8);
}

// Unlike tst_node, this needs a full application object, since it uses pixmaps and the primary
// screen.
QTEST_MAIN(TestPixmaps)
#include "tst_pixmaps.moc"
