// The document viewer's image set: the window buttons in the folder layout
// ":/img/x1/", ":/img/x2/" (names with "@2x"), ":/img/x3/" ("@3x"), each at
// its folder's density, and the window icon.
#include <QDir>
#include <QImage>
#include <QtTest>

class TestDocImages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Q_INIT_RESOURCE(kestu_images_doc); }
    void folders_data();
    void folders();
    void windowIcon();
};

void TestDocImages::folders_data() {
    QTest::addColumn<int>("density");
    QTest::newRow("x1") << 1;
    QTest::newRow("x2") << 2;
    QTest::newRow("x3") << 3;
}

void TestDocImages::folders() {
    QFETCH(int, density);
    const QString suffix = density == 1 ? QString() : QStringLiteral("@%1x").arg(density);
    QStringList expected;
    for (const QString& prefix : {QString(), QStringLiteral("wihte_")})
        for (const char* kind : {"chuangkouhua", "guanbi", "zuidahua", "zuixiaohua"})
            for (const char* state : {"_hover", "_normal", "_press"})
                expected << prefix + QLatin1String(kind) + QLatin1String(state) + suffix + QStringLiteral(".png");
    expected.sort();
    const QDir dir(QStringLiteral(":/img/x%1/").arg(density));
    // Every name of the folder carries the folder's density mark; the window
    // buttons are among them.
    const QStringList present = dir.entryList(QDir::Files, QDir::Name);
    for (const QString& name : present)
        QVERIFY2(name.endsWith(suffix + QStringLiteral(".png")) && (density > 1 || !name.contains(QLatin1Char('@'))),
                 qPrintable(name));
    for (const QString& name : expected) {
        QVERIFY2(present.contains(name), qPrintable(name));
        const QImage image(dir.filePath(name));
        QCOMPARE(image.size(), QSize(22, 22) * density);
    }
    // Nothing of the set lies next to the folders.
    QCOMPARE(QDir(QStringLiteral(":/img/")).entryList(QDir::Files), QStringList());
}

void TestDocImages::windowIcon() {
    QVERIFY(!QImage(QStringLiteral(":/img/icns/win/app.ico")).isNull());
}

QTEST_GUILESS_MAIN(TestDocImages)
#include "tst_docimages.moc"
