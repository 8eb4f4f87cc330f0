// Files stored whole or not at all: a store replaces the file whole, and on
// a file system with less room than the data (a small tmpfs of the test's
// own) it fails, says why, and leaves the previous file and no temporary
// file behind; once there is room again it stores.
#include "smallfs.h"
#include "wholefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The files in `dir` (the filling file of SmallFs is hidden).
QStringList Files(const QString& dir) {
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}
}   // namespace

class TestWholeFile : public QObject {
    Q_OBJECT

private slots:
    void replacesWhole();
    void failsWithoutRoom_data();
    void failsWithoutRoom();
};

void TestWholeFile::replacesWhole() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("target"));
    QString error;
    for (const QByteArray& data : {QByteArray(40000, 'a'), QByteArray("short"), QByteArray()}) {
        QVERIFY2(WriteWholeFile(path, data, error), qPrintable(error));
        QCOMPARE(Read(path), data);
        QCOMPARE(Files(dir.path()), QStringList{"target"});
    }
    // A folder that is not there stores nothing.
    QVERIFY(!WriteWholeFile(dir.filePath(QStringLiteral("none/target")), "x", error));
    QVERIFY(!error.isEmpty());
}

void TestWholeFile::failsWithoutRoom_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("fill");   // no room at all, else one 4-KiB page
    // Up to 16 KiB the data waits in a buffer until the commit.
    QTest::newRow("buffered, cut") << 10000 << false;
    QTest::newRow("buffered, nothing written") << 100 << true;
    QTest::newRow("written at once, cut") << 40000 << false;
    QTest::newRow("written at once, nothing written") << 40000 << true;
}

void TestWholeFile::failsWithoutRoom() {
    QFETCH(int, size);
    QFETCH(bool, fill);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SmallFs fs(dir.filePath(QStringLiteral("small")), 8192);
    if (!fs.IsMounted())
        QSKIP(qPrintable(fs.Reason()));
    const QString path = fs.Path() + QStringLiteral("/target");
    const QByteArray previous(100, 'p');
    QString error;
    QVERIFY2(WriteWholeFile(path, previous, error), qPrintable(error));
    if (fill)
        QVERIFY(fs.Fill());
    else
        QCOMPARE(fs.Free(), qint64(4096));

    error.clear();
    QVERIFY(!WriteWholeFile(path, QByteArray(size, 'n'), error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(Read(path), previous);
    QCOMPARE(Files(fs.Path()), QStringList{"target"});

    // With room again (a page for the new file beside the old one).
    if (fill)
        QVERIFY(fs.Unfill());
    const QByteArray fits(4000, 'f');
    QVERIFY2(WriteWholeFile(path, fits, error), qPrintable(error));
    QCOMPARE(Read(path), fits);
    QCOMPARE(Files(fs.Path()), QStringList{"target"});
}

QTEST_GUILESS_MAIN(TestWholeFile)
#include "tst_wholefile.moc"
