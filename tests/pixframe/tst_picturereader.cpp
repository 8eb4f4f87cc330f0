// Reading a picture for display within bounds: sizes from the header, a
// pixel cap that refuses hostile headers before anything is decoded, large
// pictures read scaled into 8192 x 8192 (by scaled decoding where the
// format has it), and files that do not decode refused without a crash.
#include "picturefiles.h"
#include "picturereader.h"

#include <QTemporaryDir>
#include <QtTest>

class TestPictureReader : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void readSize_data();
    void readSize();
    void files_data();
    void files();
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
    QTest::newRow("large PNG, read scaled") << GreyPng(10000, 5000, 90) << QSize(8192, 4096) << "";
    QTest::newRow("large JPEG, decoded scaled") << Jpeg(10000, 5000, Qt::green) << QSize(8192, 4096) << "";
    QTest::newRow("PNG claiming 60000 x 60000") << PngClaiming(60000, 60000) << QSize() << "refused";
    QTest::newRow("PNG claiming 9000 x 9000") << PngClaiming(9000, 9000) << QSize() << "refused";
    // Within the bound: read as far as its data goes, the rest blank.
    QTest::newRow("PNG claiming 5000 x 5000, data for 4 x 4") << PngClaiming(5000, 5000) << QSize(5000, 5000)
                                                               << "";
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

QTEST_GUILESS_MAIN(TestPictureReader)
#include "tst_picturereader.moc"
