// AppConfig's hex, size, checksum, image and folder helpers.
#include "appconfig.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Each slot with a _data twin runs once per row that twin adds, and QFETCH looks columns up by
// name and type, so each QFETCH must match its addColumn exactly.
class TestAppConfig : public QObject {
    Q_OBJECT

private slots:
    // These rows are checked in both directions, so the text must be the canonical form:
    // uppercase, two digits per byte, no spaces, as "\x00\x0f\xab\xff" gives "000FABFF".
    void hexText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("bytes") << QByteArray("\x00\x0f\xab\xff", 4) << "000FABFF";
    }
    void hexText() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(AppConfig::bufferToString(bytes), text);
        QCOMPARE(AppConfig::StringToBuffer(text), bytes);
    }

    // Parsing loose text does not give canonical text back, so these rows go one way only: spaces
    // are skipped, case is ignored, a lone last digit is a byte of its own ("ABC" gives AB, 0C),
    // and a pair that is not hex, or a sign, gives a zero byte.
    void stringToBuffer_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("spaces and case") << " 0a FF 1b " << QByteArray("\x0a\xff\x1b", 3);
        QTest::newRow("odd count") << "ABC" << QByteArray("\xab\x0c", 2);
        QTest::newRow("single digit") << "7" << QByteArray("\x07", 1);
        QTest::newRow("not hex") << "zz12" << QByteArray("\x00\x12", 2);
        QTest::newRow("sign") << "+1" << QByteArray("\x00", 1);
    }
    void stringToBuffer() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(AppConfig::StringToBuffer(text), bytes);
    }

    // A unit is used only once the size is above 1024 of the unit below, so exactly 1 KiB prints
    // "1024B". KB and MB cut the fraction off (2 KiB - 1 is "1KB"), while GB rounds (1.5 GiB is
    // "2GB", one byte less is "1GB"). GB is the largest unit, so 5 TiB is "5120GB".
    void sizeInfo_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("text");
        const qint64 KiB = 1024, MiB = KiB * KiB, GiB = MiB * KiB;
        QTest::newRow("zero") << qint64(0) << "0B";
        QTest::newRow("1 KiB") << KiB << "1024B";
        QTest::newRow("1 KiB + 1") << KiB + 1 << "1KB";
        QTest::newRow("below 2 KiB") << 2 * KiB - 1 << "1KB";
        QTest::newRow("1 MiB") << MiB << "1024KB";
        QTest::newRow("1 MiB + 1") << MiB + 1 << "1MB";
        QTest::newRow("below 2 MiB") << 2 * MiB - 1 << "1MB";
        QTest::newRow("1 GiB") << GiB << "1024MB";
        QTest::newRow("1 GiB + 1") << GiB + 1 << "1GB";
        QTest::newRow("1.5 GiB rounds up") << GiB + GiB / 2 << "2GB";
        QTest::newRow("below 1.5 GiB") << GiB + GiB / 2 - 1 << "1GB";
        QTest::newRow("5 TiB") << 5 * KiB * GiB << "5120GB";
    }
    void sizeInfo() {
        QFETCH(qint64, size);
        QFETCH(QString, text);
        QCOMPARE(AppConfig::getSizeInfo(size), text);
    }

    // A size of 0 or below, or above the file's length, hashes the whole file; otherwise only that
    // many leading bytes. The 10000-byte pattern i*7 makes a 5000-byte prefix hash differently
    // from the whole.
    void fileMd5_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("hashed");   // leading bytes expected in the hash
        QByteArray big(10000, '\0');
        for (int i = 0; i < big.size(); ++i)
            big[i] = char(i * 7);
        QTest::newRow("whole (0)") << QByteArray("hello world") << qint64(0) << 11;
        QTest::newRow("whole (negative)") << QByteArray("hello world") << qint64(-1) << 11;
        QTest::newRow("prefix") << QByteArray("hello world") << qint64(5) << 5;
        QTest::newRow("exact size") << QByteArray("hello world") << qint64(11) << 11;
        QTest::newRow("too large") << QByteArray("hello world") << qint64(100) << 11;
        QTest::newRow("empty file") << QByteArray() << qint64(0) << 0;
        QTest::newRow("blocks, prefix") << big << qint64(5000) << 5000;
        QTest::newRow("blocks, whole") << big << qint64(0) << 10000;
    }
    void fileMd5() {
        QFETCH(QByteArray, content);
        QFETCH(qint64, size);
        QFETCH(int, hashed);
        QTemporaryDir dir;
        QFile file(dir.filePath("f.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // The expected value is lowercase hex, as toHex gives, over the same leading bytes.
        const QString expected = QString::fromLatin1(
            QCryptographicHash::hash(content.left(hashed), QCryptographicHash::Md5).toHex());
        QCOMPARE(AppConfig::getFileMd5(file.fileName(), size), expected);
    }

    // The fixed hashes of "hello world" and "hello" check the result against known values rather
    // than against Qt alone; a missing path and a folder both give an empty string.
    void fileMd5KnownValuesAndMissing() {
        QTemporaryDir dir;
        QFile file(dir.filePath("hello.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello world");
        file.close();
        QCOMPARE(AppConfig::getFileMd5(file.fileName(), 0), QString("5eb63bbbe01eeed093cb22bb8f5acdc3"));
        QCOMPARE(AppConfig::getFileMd5(file.fileName(), 5), QString("5d41402abc4b2a76b9719d911017c592"));
        QVERIFY(AppConfig::getFileMd5(dir.filePath("missing"), 0).isEmpty());
        QVERIFY(AppConfig::getFileMd5(dir.path(), 0).isEmpty());   // a folder is no file
    }

    // The grey value is (11r + 16g + 5b) / 32, cut to an integer: white is 8160/32 = 255, and (10,
    // 20, 30) is (110 + 320 + 150)/32 = 18. Alpha plays no part, an indexed input keeps its index
    // (1), not its colour, and any other format gives black.
    void imageToGray_data() {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<int>("grey");
        auto rgb = [](QImage::Format format, QRgb pixel) {
            QImage img(3, 2, format);
            img.fill(pixel);
            return img;
        };
        QTest::newRow("white") << rgb(QImage::Format_RGB32, qRgb(255, 255, 255)) << 255;
        QTest::newRow("red") << rgb(QImage::Format_RGB32, qRgb(255, 0, 0)) << 87;     // 2805/32
        QTest::newRow("green") << rgb(QImage::Format_RGB32, qRgb(0, 255, 0)) << 127;  // 4080/32
        QTest::newRow("blue") << rgb(QImage::Format_RGB32, qRgb(0, 0, 255)) << 39;    // 1275/32
        QTest::newRow("mixed") << rgb(QImage::Format_RGB32, qRgb(10, 20, 30)) << 18;  // 580/32
        QTest::newRow("argb ignores alpha") << rgb(QImage::Format_ARGB32, qRgba(10, 20, 30, 0x40)) << 18;
        QImage indexed(3, 2, QImage::Format_Indexed8);
        indexed.setColorTable({qRgb(1, 2, 3), qRgb(200, 0, 0)});
        indexed.fill(1);
        QTest::newRow("indexed copies the index") << indexed << 1;
        QTest::newRow("other format is black") << rgb(QImage::Format_RGB888, qRgb(255, 255, 255)) << 0;
    }
    // Whatever the input, the output is an 8-bit indexed image of the same size with a 256-entry
    // grey table where entry n is (n, n, n), so a pixel's index is its grey level.
    void imageToGray() {
        QFETCH(QImage, image);
        QFETCH(int, grey);
        const QImage out = AppConfig::ImagetoGray(image);
        QCOMPARE(out.format(), QImage::Format_Indexed8);
        QCOMPARE(out.size(), image.size());
        QCOMPARE(out.colorCount(), 256);
        QCOMPARE(out.color(77), qRgb(77, 77, 77));
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                QCOMPARE(out.pixelIndex(x, y), grey);
    }

    // MakeDir creates every missing level at once; removeDirectory deletes a tree that still holds
    // a file, keeps its parent, returns false once the folder is gone, and refuses an empty path.
    void folders() {
        QTemporaryDir root;
        const QString top = root.filePath("a");
        QVERIFY(AppConfig::MakeDir(top + "/b/c"));
        QVERIFY(QDir(top + "/b/c").exists());
        QFile f(top + "/b/c/file.txt");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        QVERIFY(AppConfig::removeDirectory(top));
        QVERIFY(!QDir(top).exists());
        QVERIFY(QDir(root.path()).exists());
        QVERIFY(!AppConfig::removeDirectory(top));
        QVERIFY(!AppConfig::removeDirectory(QString()));   // never the current folder
        QVERIFY(QDir::current().exists());
    }
};

// A QCoreApplication is enough, as nothing is shown on screen; the moc include is needed because
// the Q_OBJECT class lives in this .cpp file.
QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_appconfig.moc"
