// The photo and document record codecs, and the stand-in host's record
// descriptions, script lines and output lines.
#include "common.h"
#include "docrecord.h"
#include "hostfield.h"
#include "mainrecord.h"
#include "outputline.h"
#include "photorecord.h"
#include "playerrecord.h"
#include "recorddescription.h"
#include "standincommand.h"
#include "lineprocess.h"

#include <QJsonDocument>
#include <QtTest>
#include <cstring>

namespace {

// memcpy reads a value at any offset, aligned or not. There is no bounds check, so offset plus
// sizeof(T) must lie inside `bytes`.
template <typename T>
T At(const QByteArray& bytes, int offset) {
    T v;
    std::memcpy(&v, bytes.constData() + offset, sizeof v);
    return v;
}

QString Text(const QByteArray& bytes, int offset) {
    // Reads up to the first NUL, so the text field being checked must end with a zero byte.
    return QString::fromUtf8(bytes.constData() + offset);
}

// Checks the half-open range [from, to).
bool ZeroRange(const QByteArray& bytes, int from, int to) {
    for (int i = from; i < to; ++i)
        if (bytes.at(i) != 0)
            return false;
    return true;
}

QJsonObject Json(const char* text) {
    // Text that is not valid JSON gives an empty object.
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

PhotoFileEntry Picture(const QString& id, qint64 size) {
    PhotoFileEntry e;
    e.id = id;
    // The name is stored already Base64-encoded, as the record carries it, and the tests decode it
    // back with DecodeBase64Name.
    e.name = EncodeBase64Name(QStringLiteral("照片-") + id + QStringLiteral(".jpg"));
    e.sha1 = QStringLiteral("sha-") + id;
    e.pick = QStringLiteral("pick-") + id;
    e.size = size;
    return e;
}

}   // namespace

class TestStandinRecords : public QObject {
    Q_OBJECT

private slots:
    void photoRecordLayout();
    void photoRecordCount_data();
    void photoRecordCount();
    void docRecordLayout();
    void decodeRejectsWrongSize_data();
    void decodeRejectsWrongSize();

    void describe_data();
    void describe();
    void badDescription_data();
    void badDescription();
    void summaryHidesCookie();

    void scriptLine_data();
    void scriptLine();
    void mainRecordLine();
};

void TestStandinRecords::photoRecordLayout() {
    PhotoRecord rec;
    rec.user = QStringLiteral("u1");
    rec.extendedRecycle = 1;
    rec.cookie = QStringLiteral("c=1");
    rec.parent = QStringLiteral("folder-key");
    rec.current = Picture(QStringLiteral("p2"), 1048576);
    rec.setting = SETTING_HTTPS;
    rec.version = QStringLiteral("30.1");
    rec.isNew = 1;
    rec.files = {Picture(QStringLiteral("p1"), 5), Picture(QStringLiteral("p2"), 1048576),
                 Picture(QStringLiteral("p3"), qint64(1) << 40)};
    const QByteArray bytes = rec.Encode();
    // 636848 = 4848 header bytes + 1000 entries × 632 bytes each.
    QCOMPARE(bytes.size(), 636848);
    QCOMPARE(PhotoRecord::Size(), 636848);

    QCOMPARE(bytes.at(32), char(1));
    // The parent starts at 4129. Zero bytes from 4161 to 4168 bring the current entry to offset
    // 4168.
    QCOMPARE(Text(bytes, 4129), QStringLiteral("folder-key"));
    QCOMPARE(Text(bytes, 4168), QStringLiteral("p2"));
    // Within an entry the id is at 0, the pick at 594 and the size as a qint64 at 624, in a stride
    // of 632 bytes.
    QCOMPARE(At<qint64>(bytes, 4168 + 624), qint64(1048576));
    // The setting follows the current entry: 4168 + 632 = 4800.
    QCOMPARE(At<int32_t>(bytes, 4800), int32_t(SETTING_HTTPS));
    QCOMPARE(Text(bytes, 4804), QStringLiteral("30.1"));
    // The version fills 4804 to 4836, and isNew is the single byte at 4836.
    QCOMPARE(bytes.at(4836), char(1));
    // The count is an int32 at 4840, after three zero bytes, and the entries start at 4848 after
    // four more.
    QCOMPARE(At<int32_t>(bytes, 4840), 3);
    // The third entry starts at 4848 + 2 × 632 = 6112.
    QCOMPARE(Text(bytes, 4848 + 2 * 632), QStringLiteral("p3"));
    QCOMPARE(Text(bytes, 4848 + 2 * 632 + 594), QStringLiteral("pick-p3"));
    QCOMPARE(At<qint64>(bytes, 4848 + 2 * 632 + 624), qint64(1) << 40);
    // Padding and the unused entries are zero.
    QVERIFY(ZeroRange(bytes, 4161, 4168));
    QVERIFY(ZeroRange(bytes, 4837, 4840));
    QVERIFY(ZeroRange(bytes, 4844, 4848));
    // Entries 3 to 999 are written but left all zero.
    QVERIFY(ZeroRange(bytes, 4848 + 3 * 632, bytes.size()));

    PhotoRecord back;
    QVERIFY(PhotoRecord::Decode(bytes, back));
    QCOMPARE(back.user, rec.user);
    QCOMPARE(back.extendedRecycle, 1);
    QCOMPARE(back.cookie, rec.cookie);
    QCOMPARE(back.current.pick, QStringLiteral("pick-p2"));
    QCOMPARE(back.count, 3);
    QCOMPARE(back.files.size(), 3);
    QCOMPARE(back.files[1].sha1, QStringLiteral("sha-p2"));
    QCOMPARE(DecodeBase64Name(back.files[0].name), QStringLiteral("照片-p1.jpg"));
}

void TestStandinRecords::photoRecordCount_data() {
    QTest::addColumn<int>("rawCount");
    QTest::addColumn<int>("entries");
    // Decode keeps the raw count but reads entries by the count clamped to 0..1000, even past the
    // two entries written. The unfilled ones come back as zeroed entries.
    QTest::newRow("negative reads as none") << -3 << 0;
    QTest::newRow("above the capacity reads as 1000") << 5000 << 1000;
    QTest::newRow("fewer than written") << 1 << 1;
}

void TestStandinRecords::photoRecordCount() {
    QFETCH(int, rawCount);
    QFETCH(int, entries);
    PhotoRecord rec;
    rec.user = QStringLiteral("u");
    rec.files = {Picture(QStringLiteral("a"), 1), Picture(QStringLiteral("b"), 2)};
    // With rawCount, Encode writes `count` as given instead of the number of files; without it,
    // count follows files, as the 3 in photoRecordLayout shows.
    rec.rawCount = true;
    rec.count = rawCount;
    PhotoRecord back;
    QVERIFY(PhotoRecord::Decode(rec.Encode(), back));
    QCOMPARE(back.count, rawCount);
    QCOMPARE(back.files.size(), entries);
}

void TestStandinRecords::docRecordLayout() {
    DocRecord rec;
    rec.user = QStringLiteral("u1");
    // The cookie's punctuation comes back unchanged from Decode.
    rec.cookie = QStringLiteral("c=1%$#@!%$#@!list");
    rec.id = QStringLiteral("EXITAPPEAL");
    rec.pick = QStringLiteral("pk");
    rec.name = EncodeBase64Name(QStringLiteral("文档.pdf"));
    rec.url = QString(2000, QLatin1Char('u'));   // longer than its field
    rec.setting = SETTING_TEST_ENV | SETTING_ENCRYPT;
    rec.version = QStringLiteral("30.1");
    const QByteArray bytes = rec.Encode();
    // 5540 = the version at 5508 + 32 bytes.
    QCOMPARE(bytes.size(), 5540);
    QCOMPARE(Text(bytes, 4160), QStringLiteral("EXITAPPEAL"));
    QCOMPARE(Text(bytes, 4192), QStringLiteral("pk"));
    QCOMPARE(Text(bytes, 4480).size(), 1023);   // cut to the field less its NUL
    QCOMPARE(bytes.at(4480 + 1023), char(0));
    // The setting sits right after the 1024-byte url field: 4480 + 1024 = 5504.
    QCOMPARE(At<int32_t>(bytes, 5504), int32_t(SETTING_TEST_ENV | SETTING_ENCRYPT));
    QCOMPARE(Text(bytes, 5508), QStringLiteral("30.1"));
    QVERIFY(ZeroRange(bytes, 4128, 4160));   // the unused parent

    DocRecord back;
    QVERIFY(DocRecord::Decode(bytes, back));
    QCOMPARE(back.cookie, rec.cookie);
    QCOMPARE(back.id, rec.id);
    // Only the first 1023 characters of the url survive the round trip.
    QCOMPARE(back.url, rec.url.left(1023));
    QCOMPARE(DecodeBase64Name(back.name), QStringLiteral("文档.pdf"));
    QCOMPARE(back.setting, rec.setting);
}

void TestStandinRecords::decodeRejectsWrongSize_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("delta");
    for (const char* kind : {"photo", "doc"}) {
        // Size() - 1 and Size() + 1 for each kind. Decode accepts only the exact size.
        QTest::addRow("%s one byte short", kind) << kind << -1;
        QTest::addRow("%s one byte long", kind) << kind << 1;
    }
}

void TestStandinRecords::decodeRejectsWrongSize() {
    QFETCH(QString, kind);
    QFETCH(int, delta);
    if (kind == QLatin1String("photo")) {
        PhotoRecord out;
        out.user = QStringLiteral("kept");
        QVERIFY(!PhotoRecord::Decode(QByteArray(PhotoRecord::Size() + delta, 'x'), out));
        // A rejected decode leaves `out` as it was.
        QCOMPARE(out.user, QStringLiteral("kept"));
    } else {
        DocRecord out;
        out.user = QStringLiteral("kept");
        QVERIFY(!DocRecord::Decode(QByteArray(DocRecord::Size() + delta, 'x'), out));
        QCOMPARE(out.user, QStringLiteral("kept"));
    }
}

void TestStandinRecords::describe_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("defaultKind");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("check");   // field=value pairs checked after decoding

    // The text entry is split on '|' into positional fields, and the object entry names its fields
    // as keys; the two forms can be mixed in one list.
    QTest::newRow("player with file texts")
        << R"({"parent":"f1","id":"v2","cookie":"c","setting":3,"isNew":2,
              "files":["a.mkv|v1|pk1|s1|f1", {"name":"b.mp4","id":"v2"}]})"
        << "player" << PlayerRecord::Size() << "parent=f1 id=v2 isNew=2 count=2 file1.id=v2 file0.pick=pk1 setting=3";
    // An empty description gives user 10001, isNew 1 and count 0.
    QTest::newRow("player defaults") << "{}" << "player" << PlayerRecord::Size()
                                     << "user=10001 isNew=1 count=0";
    // "command" fills the id, and an explicit count of -5 is kept as given.
    QTest::newRow("player command and raw count") << R"({"command":"EXIT","count":-5})"
                                                  << "player" << PlayerRecord::Size() << "id=EXIT count=-5";
    // The photo text is read as id|name|…|size, as the checks on current.id, current.name and
    // file0.size show, and the name comes back through DecodeBase64Name.
    QTest::newRow("photo by target") << R"({"parent":"k","current":"p1|猫.png|s|pk|10","files":["p1|猫.png|s|pk|10"]})"
                                     << "photo" << PhotoRecord::Size()
                                     << "parent=k current.id=p1 current.name=猫.png file0.size=10 count=1";
    // "kind" in the description overrides the default kind. For a photo record the command goes
    // into the parent.
    QTest::newRow("photo by kind, command") << R"({"kind":"photo","command":"EXIT"})" << "player"
                                            << PhotoRecord::Size() << "parent=EXIT";
    // nameBase64 is stored verbatim, even though "!!" is not valid Base64.
    QTest::newRow("photo raw name") << R"({"kind":"photo","files":[{"id":"p","nameBase64":"!!"}]})"
                                    << "player" << PhotoRecord::Size() << "file0.rawname=!!";
    QTest::newRow("doc") << R"({"id":"d1","pick":"pk","name":"x","url":"/tmp/a.pdf"})" << "doc" << DocRecord::Size() << "id=d1 pick=pk url=/tmp/a.pdf name=x";
    QTest::newRow("doc command") << R"({"kind":"doc","command":"EXITAPPEAL","pick":"pk"})" << "player"
                                 << DocRecord::Size() << "id=EXITAPPEAL pick=pk";
}

void TestStandinRecords::describe() {
    QFETCH(QString, description);
    QFETCH(QString, defaultKind);
    QFETCH(int, size);
    QFETCH(QString, check);
    HostRecordKind kind;
    QVERIFY(HostRecordKindFromName(defaultKind, kind));
    BuiltRecord built;
    QString error;
    QVERIFY2(BuildHostRecord(QJsonDocument::fromJson(description.toUtf8()).object(), kind, built, error),
             qPrintable(error));
    // Each kind has its own fixed size, and the branches below use the size alone to choose the
    // decoder.
    QCOMPARE(built.bytes.size(), size);

    // Everything decoded, as field=value.
    QMap<QString, QString> f;
    if (size == PlayerRecord::Size()) {
        PlayerRecord r;
        QVERIFY(PlayerRecord::Decode(built.bytes, r));
        f = {{"user", r.user}, {"parent", r.parent}, {"id", r.id}, {"isNew", QString::number(r.isNew)},
             {"count", QString::number(r.count)}, {"setting", QString::number(r.setting)}};
        for (int i = 0; i < r.files.size(); ++i) {
            f.insert(QStringLiteral("file%1.id").arg(i), r.files[i].id);
            f.insert(QStringLiteral("file%1.pick").arg(i), r.files[i].pick);
        }
    } else if (size == PhotoRecord::Size()) {
        PhotoRecord r;
        QVERIFY(PhotoRecord::Decode(built.bytes, r));
        f = {{"parent", r.parent}, {"count", QString::number(r.count)}, {"current.id", r.current.id},
             {"current.name", DecodeBase64Name(r.current.name)}};
        for (int i = 0; i < r.files.size(); ++i) {
            f.insert(QStringLiteral("file%1.size").arg(i), QString::number(r.files[i].size));
            f.insert(QStringLiteral("file%1.rawname").arg(i), r.files[i].name);
        }
    } else {
        DocRecord r;
        QVERIFY(DocRecord::Decode(built.bytes, r));
        f = {{"id", r.id}, {"pick", r.pick}, {"url", r.url}, {"name", DecodeBase64Name(r.name)}};
    }
    // section(…, 1) keeps everything after the first '=', so a value may contain '=', but values
    // with spaces cannot be checked this way.
    for (const QString& pair : check.split(QLatin1Char(' '))) {
        const QString key = pair.section(QLatin1Char('='), 0, 0);
        QVERIFY2(f.contains(key), qPrintable(key));
        QCOMPARE(f.value(key), pair.section(QLatin1Char('='), 1));
    }
}

void TestStandinRecords::badDescription_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("error");
    QTest::newRow("misspelt key") << R"({"parnet":"f"})" << "parnet: unknown key";
    QTest::newRow("text expected") << R"({"user":5})" << "user: expected a text";
    QTest::newRow("fraction") << R"({"setting":1.5})" << "setting: expected a whole number";
    // isNew is a single byte, so 256 is the first value refused.
    QTest::newRow("isNew beyond a byte") << R"({"isNew":256})" << "isNew: 256 is outside 0..255";
    QTest::newRow("files not a list") << R"({"files":"a"})" << "files: expected a list";
    QTest::newRow("entry of wrong type") << R"({"files":[7]})" << "files[0]: expected an object or a text";
    // Six '|' fields where a text entry allows at most five.
    QTest::newRow("too many fields") << R"({"files":["a|b|c|d|e|f"]})" << "files[0]: at most 5 fields";
    QTest::newRow("entry key misspelt") << R"({"files":[{"nmae":"a"}]})" << "files[0].nmae: unknown key";
    QTest::newRow("photo size not a number") << R"({"kind":"photo","files":["p|n|s|k|big"]})"
                                             << "files[0].size: expected a whole number";
    QTest::newRow("id and command") << R"({"id":"a","command":"EXIT"})" << "give either \"id\" or \"command\"";
    QTest::newRow("name twice") << R"({"kind":"doc","name":"a","nameBase64":"YQ=="})"
                                << "give either \"name\" or \"nameBase64\"";
    QTest::newRow("bad kind") << R"({"kind":"video"})" << "kind: expected";
    // Keys are checked against the record's kind, so a player key is unknown on a doc record.
    QTest::newRow("player key on a doc") << R"({"kind":"doc","files":[]})" << "files: unknown key";
    QString many = QStringLiteral(R"({"files":[)");
    // 1001 entries, one above the 1000 that a record holds.
    for (int i = 0; i < 1001; ++i)
        many += (i ? QStringLiteral(",\"x\"") : QStringLiteral("\"x\""));
    QTest::newRow("more than 1000 entries") << many + QStringLiteral("]}") << "files: at most 1000 entries";
}

void TestStandinRecords::badDescription() {
    QFETCH(QString, description);
    QFETCH(QString, error);
    const QJsonObject object = QJsonDocument::fromJson(description.toUtf8()).object();
    // Guards against a row whose JSON failed to parse and would test nothing.
    QVERIFY(!object.isEmpty());
    BuiltRecord built;
    QString message;
    // Player is only the default kind; a "kind" key in the description still chooses another.
    QVERIFY(!BuildHostRecord(object, HostRecordKind::Player, built, message));
    QVERIFY2(message.contains(error), qPrintable(message));
    // A failed build leaves no bytes behind.
    QVERIFY(built.bytes.isEmpty());
}

void TestStandinRecords::summaryHidesCookie() {
    for (const char* kind : {"player", "photo", "doc"}) {
        // The cookie is 23 bytes: "UID=secret-value" is 16, "; " is 2 and "CID=x" is 5.
        QJsonObject d = Json(R"({"cookie":"UID=secret-value; CID=x","parent":"a b"})");
        d.insert(QStringLiteral("kind"), QLatin1String(kind));
        BuiltRecord built;
        QString error;
        QVERIFY2(BuildHostRecord(d, HostRecordKind::Player, built, error), qPrintable(error));
        QVERIFY2(built.summary.contains(QStringLiteral("cookie=<23 bytes>")), qPrintable(built.summary));
        QVERIFY(!built.summary.contains(QStringLiteral("secret")));
        QVERIFY(!built.summary.contains(QLatin1Char('\n')));
    }
}

void TestStandinRecords::scriptLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected");   // verb|target|ms|sources|chunks|oneWrite, or the error
    QTest::newRow("connect") << "connect cinedeck" << true << "0|cinedeck|10000||1|0";
    // Leading and trailing spaces are trimmed, and the 2500 replaces connect's default of 10000
    // ms.
    QTest::newRow("connect with time") << "  connect srv 2500 " << true << "0|srv|2500||1|0";
    QTest::newRow("send file") << "send /tmp/a.json" << true << "2||0|/tmp/a.json|1|0";
    // The inline JSON is kept whole although it contains spaces and a '}' inside a string, so the
    // split follows JSON strings and braces, not spaces.
    QTest::newRow("send inline with spaces") << R"(send {"parent":"a b","files":[{"id":"}"}]})" << true
                                             << R"(2||0|{"parent":"a b","files":[{"id":"}"}]}|1|0)";
    QTest::newRow("send-split") << "send-split 3 a.json" << true << "2||0|a.json|3|0";
    QTest::newRow("send-twice one") << "send-twice a.json" << true << "2||0|a.json|1|1";
    // Sources are joined with ',' in the expected text. One inline source and one file name are
    // given here.
    QTest::newRow("send-twice two") << R"(send-twice {"parent":"x"} b.json)" << true
                                    << R"(2||0|{"parent":"x"},b.json|1|1)";
    QTest::newRow("wait") << "wait 250" << true << "3||250||1|0";
    QTest::newRow("quit") << "quit" << true << "6||0||1|0";
    // Comments and blank lines return false with an empty error: they are skipped, not rejected.
    QTest::newRow("comment") << "# connect x" << false << "";
    QTest::newRow("empty") << "   " << false << "";
    QTest::newRow("unknown") << "frobnicate" << false << "unknown command";
    QTest::newRow("missing source") << "send" << false << "wrong number of arguments";
    QTest::newRow("split zero") << "send-split 0 a.json" << false << "from 1 to 64";
    QTest::newRow("split not a number") << "send-split x a.json" << false << "from 1 to 64";
    QTest::newRow("unterminated inline") << R"(send {"parent":"a")" << false << "unterminated";
    QTest::newRow("quit with argument") << "quit now" << false << "wrong number of arguments";
    QTest::newRow("negative wait") << "wait -1" << false << "from 0 to";
}

void TestStandinRecords::scriptLine() {
    QFETCH(QString, line);
    QFETCH(bool, ok);
    QFETCH(QString, expected);
    StandinCommand cmd;
    QString error;
    QCOMPARE(ParseStandinCommand(line, cmd, error), ok);
    if (!ok) {
        QVERIFY2(expected.isEmpty() ? error.isEmpty() : error.contains(expected), qPrintable(error));
        return;
    }
    // The verb is printed as its number: 0 for connect, 2 for every send form, 3 for wait and 6
    // for quit.
    const QString got = QStringList{QString::number(cmd.verb), cmd.target, QString::number(cmd.ms),
                                    cmd.sources.join(QLatin1Char(',')), QString::number(cmd.chunks),
                                    QString::number(cmd.oneWrite ? 1 : 0)}
                            .join(QLatin1Char('|'));
    QCOMPARE(got, expected);
}

void TestStandinRecords::mainRecordLine() {
    MainRecord rec;
    rec.operate = OPERATE_DOWNLOAD;
    rec.parent = QStringLiteral("a b%c");
    rec.ids = QStringLiteral("字幕|x,y\n");
    rec.count = 2;
    rec.appId = QStringLiteral("5f55d085272e07b0a62637e16697397ca4a4bcf2");
    rec.list = {{QStringLiteral("n 1"), QStringLiteral("p1"), true}, {QStringLiteral("[n2]"), QStringLiteral("p2"), false}};
    MainRecord sent;
    QVERIFY(MainRecord::Decode(rec.Encode(), sent));
    const QString line = FormatMainRecordLine(3, sent);
    QVERIFY(!line.contains(QLatin1Char('\n')));
    // Eight space-separated fields: the tag, conn, operate, parent, ids, count, appId and list.
    QCOMPARE(line.split(QLatin1Char(' ')).size(), 8);
    // Values are percent-encoded so they cannot break the line: a space becomes %20 and '%'
    // becomes %25.
    QCOMPARE(line.section(QLatin1Char(' '), 0, 3), QStringLiteral("MAININFOR conn=3 operate=1 parent=a%20b%25c"));
    const auto f = LineProcess::Fields(line);
    QCOMPARE(f.value(QStringLiteral("parent")), rec.parent);
    // The newline, '|' and ',' in ids come back exactly after Fields decodes the line.
    QCOMPARE(f.value(QStringLiteral("ids")), rec.ids);
    QCOMPARE(f.value(QStringLiteral("count")), QStringLiteral("2"));
    QCOMPARE(f.value(QStringLiteral("appId")), rec.appId);
    // Brackets inside a name are encoded as %5B and %5D so that they do not clash with the list's
    // own brackets, and false prints as 0.
    QVERIFY(line.endsWith(QStringLiteral("list=[n%201|p1|1,%5Bn2%5D|p2|0]")));
}

QTEST_GUILESS_MAIN(TestStandinRecords)
#include "tst_standinrecords.moc"
