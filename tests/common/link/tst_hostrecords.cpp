// Text fields, the record framer and the viewer's outgoing record.
#include "common.h"
#include "docrecord.h"
#include "hostfield.h"
#include "mainrecord.h"
#include "photorecord.h"
#include "playerrecord.h"
#include "recordframer.h"

#include <QtTest>
#include <cstring>

// Checks the fixed-width text fields, a framer that cuts a byte stream into records of one size,
// and the encoding and decoding of the main, player, document and photo records. Text fields are
// read up to their first NUL or their full width. They are written with room kept for a NUL and
// without splitting a UTF-8 sequence. The framer is fed chunks with Append, hands whole records
// out through TakeRecord, and reports what still waits through Buffered. Record tests encode,
// check bytes at fixed offsets and decode back, and a 100-byte prefix of a main record must fail
// to decode.
class TestHostRecords : public QObject {
    Q_OBJECT

private slots:
    void readField_data();
    void readField();
    void writeField_data();
    void writeField();
    void framer();
    void framerDropPartial();
    void ackBytes();
    void downloadUrlIdentifier();
    void playerRecordRoundTrip();
    void playerRecordCountClamp_data();
    void playerRecordCountClamp();
    void base64Name_data();
    void base64Name();
};

void TestHostRecords::readField_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("expected");
    // Only the bytes before the first NUL count; the rest of the field is ignored.
    QTest::newRow("nul-terminated") << QByteArray("abc\0xyz", 7) << "abc";
    QTest::newRow("empty") << QByteArray("\0abc", 4) << "";
    // Eight bytes and no NUL: the whole width is the text, and the copy below makes its last byte
    // the last readable one.
    QTest::newRow("no nul: full width") << QByteArray("abcdefgh") << "abcdefgh";
    QTest::newRow("utf8") << QByteArray("\xe5\xad\x97\xe5\xb9\x95\0", 7) << QString::fromUtf8("字幕");
}

void TestHostRecords::readField() {
    QFETCH(QByteArray, field);
    QFETCH(QString, expected);
    // A copy without a trailing NUL, so that a read past the end is caught.
    QScopedArrayPointer<char> buf(new char[static_cast<size_t>(field.size())]);
    std::memcpy(buf.data(), field.constData(), static_cast<size_t>(field.size()));
    QCOMPARE(ReadHostText(buf.data(), static_cast<size_t>(field.size())), expected);
}

void TestHostRecords::writeField_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("fits") << 8 << "abc" << QByteArray("abc\0\0\0\0\0", 8);
    // A field of n bytes carries at most n-1 text bytes, so 4 bytes hold "abc" and its NUL.
    QTest::newRow("exact: size less one") << 4 << "abc" << QByteArray("abc\0", 4);
    QTest::newRow("cut ascii") << 4 << "abcdef" << QByteArray("abc\0", 4);
    // "字" is three bytes: a 5-byte field holds one of them and a NUL.
    QTest::newRow("cut inside a sequence") << 5 << QString::fromUtf8("字字") << QByteArray("\xe5\xad\x97\0\0", 5);
    QTest::newRow("cut after a sequence") << 7 << QString::fromUtf8("字字") << QByteArray("\xe5\xad\x97\xe5\xad\x97\0", 7);
    // The four-byte sequence needs four bytes but only three fit before the NUL, so it is left out
    // whole and the field is all NUL.
    QTest::newRow("four-byte sequence") << 4 << QString::fromUtf8("\xf0\x9f\x8e\xac") << QByteArray("\0\0\0\0", 4);
    QTest::newRow("empty") << 3 << "" << QByteArray("\0\0\0", 3);
}

void TestHostRecords::writeField() {
    QFETCH(int, size);
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QByteArray buf(size + 1, '\x7f');   // one guard byte behind the field
    WriteHostText(buf.data(), static_cast<size_t>(size), text);
    QCOMPARE(buf.left(size), expected);
    // The untouched guard byte shows that WriteHostText wrote no more than size bytes, its NUL
    // included.
    QCOMPARE(buf.at(size), '\x7f');
}

// The record's first byte is first and every other byte is fill; a first byte of NUL makes a
// record the framer passes over, as framer shows.
static QByteArray Record(int size, char first, char fill) {
    QByteArray r(size, fill);
    r[0] = first;
    return r;
}

void TestHostRecords::framer() {
    const int S = 100;
    CRecordFramer f(S);
    QByteArray out;
    const QByteArray a = Record(S, 'a', '1');
    const QByteArray b = Record(S, 'b', '2');
    const QByteArray empty = Record(S, '\0', '3');

    // One record in three chunks: nothing until the last.
    f.Append(a.left(30));
    QVERIFY(!f.TakeRecord(out));
    f.Append(a.mid(30, 30));
    QVERIFY(!f.TakeRecord(out));
    f.Append(a.mid(60));
    QVERIFY(f.TakeRecord(out));
    QCOMPARE(out, a);
    QVERIFY(!f.TakeRecord(out));

    // Two in one chunk with a void one between and half of a fourth.
    f.Append(a + empty + b + a.left(50));
    QVERIFY(f.TakeRecord(out));
    QCOMPARE(out, a);
    QVERIFY(f.TakeRecord(out));
    QCOMPARE(out, b);
    QVERIFY(!f.TakeRecord(out));
    // The record starting with NUL was dropped, not returned, and the 50-byte half of the fourth
    // record waits in the buffer.
    QCOMPARE(f.Buffered(), 50);
    f.Append(a.mid(50));
    QVERIFY(f.TakeRecord(out));
    QCOMPARE(out, a);
    QCOMPARE(f.Buffered(), 0);
}

void TestHostRecords::framerDropPartial() {
    CRecordFramer f(10);
    f.Append(Record(10, 'a', 'x') + QByteArray(4, 'y'));
    // Fourteen bytes are buffered: one whole 10-byte record and a 4-byte tail, and only the tail
    // is discarded.
    f.DropPartial();
    QCOMPARE(f.Buffered(), 10);   // the whole record stays
    QByteArray out;
    QVERIFY(f.TakeRecord(out));
    f.Append(Record(10, 'b', 'z'));
    QVERIFY(f.TakeRecord(out));
    QCOMPARE(out, Record(10, 'b', 'z'));   // no stale bytes in front
}

void TestHostRecords::ackBytes() {
    MainRecord ack;
    ack.operate = OPERATE_PLAY_ACK;
    ack.parent = QString(40, QLatin1Char('7'));   // longer than the field
    ack.appId = QStringLiteral("5f55d085272e07b0a62637e16697397ca4a4bcf2");
    const QByteArray bytes = ack.Encode();
    // The record has this fixed size whatever its fields hold, so every offset checked below is
    // absolute.
    QCOMPARE(bytes.size(), 64828);

    QByteArray expected(64828, '\0');
    expected.replace(0, 31, QByteArray(31, '7'));   // cut to 31 bytes and a NUL
    expected.replace(2084, 4, QByteArray("\x04\0\0\0", 4));   // operate 4, little-endian
    expected.replace(2088, 40, ack.appId.toLatin1());
    QCOMPARE(bytes, expected);

    MainRecord back;
    QVERIFY(MainRecord::Decode(bytes, back));
    QCOMPARE(back.operate, 4);
    QCOMPARE(back.parent, QString(31, QLatin1Char('7')));
    QCOMPARE(back.appId, ack.appId);
    QVERIFY(back.list.isEmpty());
    // A 100-byte prefix is far short of 64828 bytes and must be refused.
    QVERIFY(!MainRecord::Decode(bytes.left(100), back));
}

void TestHostRecords::downloadUrlIdentifier() {
    const QString ident = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    MainRecord r;
    r.operate = OPERATE_DOWNLOAD_URL;
    r.count = 1;
    r.list = {{QStringLiteral("a.pdf!@@@!12"), ident, false}, {QStringLiteral("b"), ident, true}};
    const QByteArray bytes = r.Encode();
    // List entries begin at byte 2152 and lie 545 bytes apart: the identifier sits at +512 and
    // takes 32 bytes, then the dir byte at +544 (512+32+1 = 545).
    const int first = 2152, second = 2152 + 545;
    // The identifier fills all 32 bytes of the first entry, the dir byte follows.
    QCOMPARE(bytes.mid(first + 512, 32), ident.toLatin1());
    // The first entry's identifier has no closing NUL, and its dir byte is 0 because that entry's
    // flag is false.
    QCOMPARE(bytes.at(first + 544), '\0');
    // Other entries follow the ordinary rule: 31 bytes and a NUL.
    QCOMPARE(bytes.mid(second + 512, 32), ident.toLatin1().left(31) + QByteArray(1, '\0'));
    QCOMPARE(bytes.at(second + 544), '\1');
}

void TestHostRecords::playerRecordRoundTrip() {
    PlayerRecord r;
    r.user = QStringLiteral("10001");
    r.cookie = QStringLiteral("UID=1; CID=2");
    r.parent = QStringLiteral("dir1");
    r.id = QStringLiteral("f2");
    r.setting = SETTING_HTTPS | SETTING_TEST_ENV;
    r.version = QStringLiteral("30.1.0");
    r.isNew = 1;
    for (int i = 0; i < 1000; ++i)
        r.files.append({QStringLiteral("视频%1.mp4").arg(i), QStringLiteral("f%1").arg(i),
                        QStringLiteral("p%1").arg(i), QString(40, QLatin1Char('a')), QStringLiteral("dir1")});
    const QByteArray bytes = r.Encode();
    QCOMPARE(bytes.size(), 676268);
    PlayerRecord back;
    QVERIFY(PlayerRecord::Decode(bytes, back));
    QCOMPARE(back.user, r.user);
    QCOMPARE(back.cookie, r.cookie);
    QCOMPARE(back.parent, r.parent);
    QCOMPARE(back.id, r.id);
    QCOMPARE(back.setting, r.setting);
    QCOMPARE(back.version, r.version);
    QCOMPARE(back.isNew, 1);
    // With 1000 entries, the capacity the clamp test also uses, the last entry's UTF-8 name shows
    // every entry was decoded in its own place.
    QCOMPARE(back.files.size(), 1000);
    QCOMPARE(back.files[999].name, QStringLiteral("视频999.mp4"));
    QCOMPARE(back.files[999].pick, QStringLiteral("p999"));
}

void TestHostRecords::playerRecordCountClamp_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("taken");
    QTest::newRow("negative") << -5 << 0;
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("some") << 3 << 3;
    // Decode takes at most 1000 entries, and none for a negative count.
    QTest::newRow("over the capacity") << 5000 << 1000;
}

void TestHostRecords::playerRecordCountClamp() {
    QFETCH(int, count);
    QFETCH(int, taken);
    PlayerRecord r;
    r.user = QStringLiteral("u");
    r.count = count;
    // The count goes in without any files behind it, so only Decode's clamp decides how many
    // entries come back.
    r.rawCount = true;
    PlayerRecord back;
    QVERIFY(PlayerRecord::Decode(r.Encode(), back));
    QCOMPARE(back.files.size(), taken);
}

void TestHostRecords::base64Name_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("name");
    const QString chinese = EncodeBase64Name(QStringLiteral("照片 2024.jpg"));
    QTest::newRow("chinese") << chinese << QStringLiteral("照片 2024.jpg");
    QString noisy = chinese;
    // The noise goes in after the first four characters, one whole base64 group, so the groups on
    // both sides still decode once the noise is skipped.
    noisy.insert(4, QStringLiteral("!*\n -_"));   // outside the standard alphabet
    QTest::newRow("invalid characters skipped") << noisy << QStringLiteral("照片 2024.jpg");
    QTest::newRow("cut at the first NUL")
        << QString::fromLatin1(QByteArrayLiteral("文档\0.pdf\0x").toBase64()) << QStringLiteral("文档");
    QTest::newRow("NUL first") << QString::fromLatin1(QByteArray("\0abc", 4).toBase64()) << QString();
    QTest::newRow("empty") << QString() << QString();
    // Input with nothing decodable gives an empty name rather than an error.
    QTest::newRow("no base64 at all") << QStringLiteral("!!!") << QString();
}

void TestHostRecords::base64Name() {
    QFETCH(QString, field);
    QFETCH(QString, name);
    QCOMPARE(DecodeBase64Name(field), name);
    // Both records that carry such names read them so.
    DocRecord doc;
    doc.name = field;
    QCOMPARE(doc.DecodedName(), name);
    PhotoFileEntry photo;
    photo.name = field;
    QCOMPARE(photo.DecodedName(), name);
}

// Runs with a non-GUI application object, since no test here shows a window.
QTEST_GUILESS_MAIN(TestHostRecords)
#include "tst_hostrecords.moc"
