// The photo viewer's disk cache and its root: only a plain decimal user id
// names a folder, the folders are private, file ids that are no plain names
// are hashed, files are replaced whole and only pictures are stored (on a
// full disk nothing is: never an empty file that reads as the mark of a
// rejected picture, nor a cut picture; data that is no picture only when
// asked to keep it), and a clean never follows a
// symbolic link out of the cache. What is a picture is told by the photo
// viewer's own header reader, which the cache is given as the program
// gives it: nothing of the data is decoded or expanded to tell it.
#include "datacenter.h"
#include "picturereader.h"
#include "pixframe/picturefiles.h"
#include "smallfs.h"
#include "thumbcache.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {
void LogIn(const QString& user) {
    CLoginInfor login;
    login.m_userId = user;
    login.m_cookie.insert(QStringLiteral("cookie"), QStringLiteral("UID=x"));
    DataCenter::getInstance()->SetLoginInfor(login);
}

QString CacheBase() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

// Every path below `dir`, relative, links not followed.
QStringList Tree(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

int Mode(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

QByteArray Png(int w = 4, int h = 3) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
// A PNG of noise, which does not compress: about 3 bytes a pixel.
QByteArray NoisePng(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator random(side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// This process's peak memory, in MiB; -1 unknown.
qint64 PeakMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
    return -1;
}

// The child: stores the file at `path` in a cache under `root` as the
// fetch thread does, then prints how far its peak memory grew and whether
// the data was stored.
int Store(const QString& path, const QString& root) {
    CThumbCache::SetPictureCheck(&CPictureReader::IsPicture);
    if (!QDir().mkpath(root))
        return 1;
    const QByteArray data = Read(path);
    const qint64 before = PeakMiB();
    const bool stored = CThumbCache(root).SaveThumb(data, QStringLiteral("1"), CThumbCache::kOriginal);
    std::printf("grew %lld MiB: %s\n", PeakMiB() - before, stored ? "stored" : "not stored");
    return 0;
}
}   // namespace

class TestThumbCache : public QObject {
    Q_OBJECT

private slots:
    void init();
    void refusedUserIds_data();
    void refusedUserIds();
    void privateRoot();
    void fileNames_data();
    void fileNames();
    void initTestCase();
    void onlyPicturesStored_data();
    void onlyPicturesStored();
    void picturesToldByTheirHeaders_data();
    void picturesToldByTheirHeaders();
    void replacedWhole();
    void zeroLengthMark();
    void fullDiskStoresNothing_data();
    void fullDiskStoresNothing();
    void cleanKeepsLinkTargets();
    void linkedRootIsRefused();
};

void TestThumbCache::initTestCase() {
    CThumbCache::SetPictureCheck(&CPictureReader::IsPicture);
}

void TestThumbCache::init() {
    QDir(CacheBase()).removeRecursively();
}

void TestThumbCache::refusedUserIds_data() {
    QTest::addColumn<QString>("user");
    QTest::newRow("empty") << "";
    QTest::newRow("parent folder") << "../x";
    QTest::newRow("separator") << "12/34";
    QTest::newRow("dot dot alone") << "..";
    QTest::newRow("space") << "12 ";
    QTest::newRow("letters") << "abc";
    QTest::newRow("full-width digits") << QString::fromUtf8("１２");
    QTest::newRow("too long") << QString(21, QLatin1Char('9'));
}

void TestThumbCache::refusedUserIds() {
    QFETCH(QString, user);
    LogIn(user);
    QCOMPARE(DataCenter::getInstance()->GetExecutePath(), QString());
    const CThumbCache cache = CThumbCache::ForCurrentUser();
    QVERIFY(!cache.IsValid());
    QCOMPARE(cache.FilePath(QStringLiteral("1"), 0), QString());
    QCOMPARE(cache.Folder(0), QString());
    QVERIFY(!cache.SaveThumb(Png(), QStringLiteral("1"), 0));
    QVERIFY(!cache.CreateEmptyPix(QStringLiteral("1"), 0));
    QVERIFY(!cache.MakeFolders());
    QVERIFY(!cache.Clean());
    qint64 size = 7;
    QVERIFY(!cache.IsExsit(QStringLiteral("1"), 0, size));
    QCOMPARE(size, qint64(0));
    // Nothing was made for it, anywhere.
    QCOMPARE(Tree(CacheBase()), QStringList());
    QVERIFY(!QFileInfo::exists(QStringLiteral("/thumb")));
}

void TestThumbCache::privateRoot() {
    LogIn(QStringLiteral("1001"));
    const QString root = DataCenter::getInstance()->GetExecutePath();
    QCOMPARE(root, CacheBase() + QStringLiteral("/1001/photo"));
    QCOMPARE(Mode(CacheBase() + QStringLiteral("/1001")), 0700);
    QCOMPARE(Mode(root), 0700);
    // A folder left open to others is made private again.
    QVERIFY(::chmod(QFile::encodeName(root).constData(), 0755) == 0);
    QCOMPARE(DataCenter::getInstance()->GetExecutePath(), root);
    QCOMPARE(Mode(root), 0700);
    const CThumbCache cache(root);
    QVERIFY(cache.MakeFolders());
    QCOMPARE(cache.Folder(0), root + QStringLiteral("/thumb/"));
    QCOMPARE(cache.Folder(1), root + QStringLiteral("/thumb_origin/"));
    QCOMPARE(cache.Folder(2), root + QStringLiteral("/thumb_origin/"));
    QCOMPARE(Mode(root + QStringLiteral("/thumb")), 0700);
    QCOMPARE(Mode(root + QStringLiteral("/thumb_origin")), 0700);
}

void TestThumbCache::fileNames_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("plain");
    QTest::newRow("digits") << "1234567890" << true;
    QTest::newRow("letters and digits") << "aB3" << true;
    QTest::newRow("64 characters") << QString(64, QLatin1Char('a')) << true;
    QTest::newRow("65 characters") << QString(65, QLatin1Char('a')) << false;
    QTest::newRow("separator") << "a/b" << false;
    QTest::newRow("parent folder") << "../../etc/passwd" << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("dot") << "a.b" << false;
    QTest::newRow("underscore") << "a_b" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("chinese") << QString::fromUtf8("图片") << false;
}

void TestThumbCache::fileNames() {
    QFETCH(QString, id);
    QFETCH(bool, plain);
    const QString name = CThumbCache::FileName(id);
    if (plain) {
        QCOMPARE(name, id);
    } else {
        const QByteArray sha1 = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha1).toHex();
        QCOMPARE(name, QStringLiteral("_") + QString::fromLatin1(sha1));
    }
    LogIn(QStringLiteral("1001"));
    const CThumbCache cache = CThumbCache::ForCurrentUser();
    QVERIFY(cache.SaveThumb(Png(), id, 0));
    qint64 size = 0;
    QVERIFY(cache.IsExsit(id, 0, size));
    QVERIFY(size > 0);
    // The file is where the window looks, and nowhere else.
    QCOMPARE(Tree(cache.Root()), (QStringList{"thumb", "thumb/" + name}));
}

void TestThumbCache::onlyPicturesStored_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("stored");
    QTest::newRow("png") << Png() << true;
    QTest::newRow("gif") << QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=") << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("html error page") << QByteArray("<html><body>502 Bad Gateway</body></html>") << false;
    QTest::newRow("json") << QByteArray(R"({"state":false,"error":"no such picture"})") << false;
    QTest::newRow("png signature only") << Png().left(8) << false;
}

void TestThumbCache::onlyPicturesStored() {
    QFETCH(QByteArray, data);
    QFETCH(bool, stored);
    LogIn(QStringLiteral("1001"));
    const CThumbCache cache = CThumbCache::ForCurrentUser();
    QCOMPARE(CThumbCache::IsPicture(data), stored);
    QCOMPARE(cache.SaveThumb(data, QStringLiteral("77"), 1), stored);
    qint64 size = 0;
    QCOMPARE(cache.IsExsit(QStringLiteral("77"), 1, size), stored);
    QCOMPARE(size, stored ? qint64(data.size()) : qint64(0));
    // Kept when asked to (a second download that is no picture either, for
    // the window to decide): as it came, empty data as the zero-length mark
    // (a picture not shown).
    const CThumbCache::Saved kept = cache.Save(data, QStringLiteral("78"), 1, true);
    QVERIFY(kept == CThumbCache::Saved::Stored);
    QVERIFY(cache.IsExsit(QStringLiteral("78"), 1, size));
    QCOMPARE(size, qint64(data.size()));
}

void TestThumbCache::picturesToldByTheirHeaders_data() {
    QTest::addColumn<QByteArray>("data");
    using namespace PictureFiles;
    // Each text expands to 7.9 MB: 1.1 GB and more, kept several times over,
    // where a decoder reads the headers that follow them.
    const QByteArray texts = PngTexts("iTXt", 140, 7900000);
    QTest::newRow("PNG of 100 x 100 after 140 compressed texts of 7.9 MB") << ColourPng(100, 100, texts);
    // Refused by its plan (the window shows it refused): never decoded.
    QTest::newRow("PNG of 60000 x 40000 after 140 compressed texts of 7.9 MB") << ColourPng(60000, 40000, texts);
}

// A picture is told by its headers alone, read as the photo viewer reads
// them before it decodes anything: the texts of a PNG are walked past,
// never expanded, whether its plan then takes the picture or refuses it.
// Stored in a process of its own, whose peak memory is read.
void TestThumbCache::picturesToldByTheirHeaders() {
    QFETCH(QByteArray, data);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fetched"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), qint64(data.size()));
    file.close();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--store"), path, dir.filePath(QStringLiteral("cache"))});
    QVERIFY2(child.waitForFinished(240000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             "the child storing the picture failed");
    const QString line = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    qInfo("%s", qPrintable(line));
    QCOMPARE(line.section(QLatin1String(": "), 1), QStringLiteral("stored"));
    // The file itself, twice over, and the process's own growth.
    QVERIFY2(line.section(QLatin1Char(' '), 1, 1).toLongLong() <= 2 * (data.size() >> 20) + 32, qPrintable(line));
}

void TestThumbCache::replacedWhole() {
    LogIn(QStringLiteral("1001"));
    const CThumbCache cache = CThumbCache::ForCurrentUser();
    // Saving into a missing originals' folder makes it first.
    QVERIFY(!QFileInfo::exists(cache.Folder(1)));
    QVERIFY(cache.SaveThumb(Png(4, 3), QStringLiteral("9"), 1));
    const QByteArray bigger = Png(40, 30);
    QVERIFY(cache.SaveThumb(bigger, QStringLiteral("9"), 1));
    QFile file(cache.FilePath(QStringLiteral("9"), 1));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bigger);
    // No temporary file is left beside it.
    QCOMPARE(Tree(cache.Root()), (QStringList{"thumb_origin", "thumb_origin/9"}));
    QCOMPARE(Mode(cache.Root() + QStringLiteral("/thumb_origin")), 0700);
}

void TestThumbCache::zeroLengthMark() {
    LogIn(QStringLiteral("1001"));
    const CThumbCache cache = CThumbCache::ForCurrentUser();
    qint64 size = -1;
    QVERIFY(cache.SaveThumb(Png(), QStringLiteral("5"), 0));
    QVERIFY(cache.CreateEmptyPix(QStringLiteral("5"), 0));   // replaces the picture
    QVERIFY(cache.IsExsit(QStringLiteral("5"), 0, size));
    QCOMPARE(size, qint64(0));
    QVERIFY(!cache.IsExsit(QStringLiteral("5"), 1, size));
    // Mode 2 is the originals' folder.
    QVERIFY(cache.CreateEmptyPix(QStringLiteral("6"), 2));
    QVERIFY(cache.IsExsit(QStringLiteral("6"), 1, size));
    QCOMPARE(size, qint64(0));
    QVERIFY(QFileInfo(cache.Root() + QStringLiteral("/thumb_origin/6")).isFile());
}

void TestThumbCache::fullDiskStoresNothing_data() {
    QTest::addColumn<bool>("previous");   // a picture is there before
    QTest::addColumn<bool>("fill");       // no room at all, else 8 KiB
    QTest::newRow("replacing a picture, cut") << true << false;
    QTest::newRow("new picture, nothing written") << false << true;
}

void TestThumbCache::fullDiskStoresNothing() {
    QFETCH(bool, previous);
    QFETCH(bool, fill);
    LogIn(QStringLiteral("1001"));
    const CThumbCache cache = CThumbCache::ForCurrentUser();
    SmallFs fs(cache.Root(), 12288);
    if (!fs.IsMounted())
        QSKIP(qPrintable(fs.Reason()));
    const QString id = QStringLiteral("8");
    const QByteArray old = Png();
    if (previous)
        QVERIFY(cache.SaveThumb(old, id, 0));
    if (fill)
        QVERIFY(fs.Fill());
    // Larger than the room left, and small enough to wait in the writer's
    // buffer until the end.
    const QByteArray picture = fill ? Png(40, 30) : NoisePng(64);
    QVERIFY(picture.size() > fs.Free() && picture.size() <= 16384);

    QVERIFY(!cache.SaveThumb(picture, id, 0));
    qint64 size = -1;
    if (previous) {
        QVERIFY(cache.IsExsit(id, 0, size));
        QCOMPARE(Read(cache.FilePath(id, 0)), old);
    } else {
        // Neither a rejected picture nor one to show: it is fetched again.
        QVERIFY(!cache.IsExsit(id, 0, size));
    }
    QCOMPARE(QDir(cache.Folder(0)).entryList(QDir::Files), previous ? QStringList{id} : QStringList());
    // The mark of a rejected picture takes no room.
    QVERIFY(cache.CreateEmptyPix(QStringLiteral("9"), 0));
    QVERIFY(cache.IsExsit(QStringLiteral("9"), 0, size));
    QCOMPARE(size, qint64(0));

    if (fill) {
        QVERIFY(fs.Unfill());
        QVERIFY(cache.SaveThumb(picture, id, 0));
        QCOMPARE(Read(cache.FilePath(id, 0)), picture);
    }
}

void TestThumbCache::cleanKeepsLinkTargets() {
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    QFile precious(outside.filePath(QStringLiteral("precious.txt")));
    QVERIFY(precious.open(QIODevice::WriteOnly));
    precious.write("keep me");
    precious.close();
    QVERIFY(QDir().mkpath(outside.filePath(QStringLiteral("sub"))));

    LogIn(QStringLiteral("1001"));
    const CThumbCache cache = CThumbCache::ForCurrentUser();
    QVERIFY(cache.SaveThumb(Png(), QStringLiteral("1"), 0));
    QVERIFY(QFile::link(outside.path(), cache.Root() + QStringLiteral("/thumb/dirlink")));
    QVERIFY(QFile::link(precious.fileName(), cache.Root() + QStringLiteral("/filelink")));
    QVERIFY(QFile::link(outside.path(), cache.Root() + QStringLiteral("/thumb_origin")));

    QVERIFY(cache.Clean());
    QVERIFY(!QFileInfo::exists(cache.Root()));
    QVERIFY(!QFileInfo(cache.Root()).isSymLink());
    QVERIFY(precious.open(QIODevice::ReadOnly));
    QCOMPARE(precious.readAll(), QByteArray("keep me"));
    QVERIFY(QFileInfo(outside.filePath(QStringLiteral("sub"))).isDir());
    // The user's folder stays; the next list makes a new root in it.
    QVERIFY(QFileInfo(CacheBase() + QStringLiteral("/1001")).isDir());
    QCOMPARE(DataCenter::getInstance()->GetExecutePath(), cache.Root());
}

void TestThumbCache::linkedRootIsRefused() {
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    QFile precious(outside.filePath(QStringLiteral("precious.txt")));
    QVERIFY(precious.open(QIODevice::WriteOnly));
    precious.close();
    // The user's folder or the root itself replaced by a link out of the cache.
    QVERIFY(QDir().mkpath(CacheBase() + QStringLiteral("/1001")));
    QVERIFY(QFile::link(outside.path(), CacheBase() + QStringLiteral("/1001/photo")));
    QVERIFY(QFile::link(outside.path(), CacheBase() + QStringLiteral("/1002")));
    for (const QString& user : {QStringLiteral("1001"), QStringLiteral("1002")}) {
        LogIn(user);
        QCOMPARE(DataCenter::getInstance()->GetExecutePath(), QString());
        QVERIFY(!CThumbCache::ForCurrentUser().Clean());
    }
    QVERIFY(precious.exists());
    QCOMPARE(Tree(outside.path()), QStringList{"precious.txt"});
}

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--store") == 0)
        return Store(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestThumbCache test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_thumbcache.moc"
