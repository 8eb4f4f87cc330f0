// The music player's options of the client operations against the stand-in
// service: the transcoding routes (id list with its trailing comma, any
// non-zero state), the listing pages (offsets, a refused page, odd entries,
// a user id beyond 32 bits), the play-reply parser without the login
// cookie, and the encoding library fed UTF-8.
#include "clientfixture.h"
#include "dirnode.h"
#include "eckestu.h"
#include "filenode.h"
#include "requester.h"
#include "tools/standinlib.h"

#include <QJsonDocument>
#include <QtTest>

using namespace ClientFixture;

namespace {
// Shorthand for the shared Requester instance that every slot calls through.
Requester* R() {
    return Requester::getInstance();
}

// Builds one scripted answer: requests to path get body with the HTTP status, for the given number
// of requests. The defaults are a single 200 reply.
QJsonObject Script(const QString& path, const QJsonValue& body, int status = 200, int times = 1) {
    return {{"path", path}, {"body", body}, {"status", status}, {"times", times}};
}

// One song for the service's file table, all under folder "77". For example, i = 7 gives id
// "5007", pick code "mp7", hash "M7", and a name whose number is zero-padded to three digits,
// "007".
QJsonObject Song(int i) {
    return {{"id", QString::number(5000 + i)}, {"pick", QStringLiteral("mp%1").arg(i)},
            {"sha1", QStringLiteral("M%1").arg(i)}, {"name", QStringLiteral("歌%1.mp3").arg(i, 3, 10, QChar('0'))},
            {"parent", "77"}};
}
}   // namespace

class TestMusicClientOps : public QObject {
    Q_OBJECT

    StandinService m_service;

private slots:
    // 350 songs in folder 77 split into three pages of 100 and one of 50. The extra user's id
    // 4294967297 is 2^32 + 1, and the one transcode record belongs to hash M1. The music options
    // stay set for the whole run until cleanupTestCase restores the video set.
    void initTestCase() {
        QJsonArray files;
        for (int i = 0; i < 350; ++i)
            files.append(Song(i));
        QJsonArray users = Users();
        users.append(QJsonObject{{"user_id", "4294967297"}, {"cookie", "UID=big"}});
        const QJsonObject state{{"users", users},
                                {"files", files},
                                {"folders", QJsonArray{QJsonObject{{"id", "77"}, {"name", "歌单"}, {"parent", "0"}}}},
                                {"transcode", QJsonObject{{"M1", QJsonObject{{"status", 2}, {"count", 4}, {"time", 30},
                                                                            {"priority", 1}, {"result", 0}}}}}};
        QVERIFY2(m_service.Start(state), qPrintable(m_service.Error()));
        // The client is pointed at this service with a 3000 ms time-out.
        QVERIFY(m_service.UseForClient({QStringLiteral("timeout_ms=3000")}));
        Requester::SetOptions(Requester::Options::Music());
    }

    // Before each slot the service goes back to its initial state and logs in again, so scripts
    // and recorded requests of one slot are not seen by the next.
    void init() {
        QVERIFY(m_service.Reset());
        Login();
    }

    void cleanupTestCase() { Requester::SetOptions(Requester::Options::Video()); }

    // GetVideoTransCode returns 0 and fills its out-parameters from the M1 record: status 2, count
    // 4 and priority 1. PushTranscode then posts a form carrying op and the pick code.
    void transcodeJob() {
        int count = -1, time = -1, priority = -1, status = -1, result = -1;
        QCOMPARE(R()->GetVideoTransCode(QStringLiteral("M1"), count, time, priority, status, result), 0);
        QCOMPARE(status, 2);
        QCOMPARE(count, 4);
        QCOMPARE(priority, 1);
        QVERIFY(R()->PushTranscode(QStringLiteral("mp1")));
        QCOMPARE(Form(Last(m_service, "/pc/ufile/video_push"), "op"), QStringLiteral("vip_push"));
        QCOMPARE(Form(Last(m_service, "/pc/ufile/video_push"), "pickcode"), QStringLiteral("mp1"));
    }

    // Ids are joined with a comma after every id, so a single id still ends in a comma. An empty
    // list sends an empty string.
    void idList_data() {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("sent");
        QTest::newRow("two") << QStringList{"a", "b"} << "a,b,";
        QTest::newRow("one") << QStringList{"5001"} << "5001,";
        QTest::newRow("none") << QStringList() << "";
    }
    void idList() {
        QFETCH(QStringList, ids);
        QFETCH(QString, sent);
        QVERIFY(R()->PushToTranscodeQueue(ids));
        QCOMPARE(Form(Last(m_service, "/pc/video/batch_push"), "file_ids"), sent);
    }

    // Any non-zero number counts as filled, -1 included, while 0, false or a missing key leave the
    // outputs alone. The "missing" row uses a null QJsonValue, which the slot reads as "insert no
    // state key".
    void untranscodedState_data() {
        QTest::addColumn<QJsonValue>("state");
        QTest::addColumn<bool>("filled");
        QTest::newRow("1") << QJsonValue(1) << true;
        QTest::newRow("2") << QJsonValue(2) << true;
        QTest::newRow("-1") << QJsonValue(-1) << true;
        QTest::newRow("0") << QJsonValue(0) << false;
        QTest::newRow("false") << QJsonValue(false) << false;
        QTest::newRow("missing") << QJsonValue() << false;
    }
    // total starts at -7 and ids at {"kept"}, so untouched outputs can be told apart from written
    // ones. When filled, the reply's ids are appended after "kept" rather than replacing it, and
    // total takes the reply's count of 2.
    void untranscodedState() {
        QFETCH(QJsonValue, state);
        QFETCH(bool, filled);
        QJsonObject body{{"count", 2}, {"data", QJsonArray{"x1", "x2"}}};
        if (!state.isNull())
            body.insert("state", state);
        QVERIFY(m_service.Script(Script("/pc/video/is_transcoded", body)));
        int total = -7;
        QStringList ids{"kept"};
        QCOMPARE(R()->GetNoTranscodedIds(QStringLiteral("5001"), total, ids), 0);
        QCOMPARE(total, filled ? 2 : -7);
        QCOMPARE(ids, filled ? (QStringList{"kept", "x1", "x2"}) : QStringList{"kept"});
    }

    // With 100 entries a page, page 3 starts at offset 300 and holds the last 50 of the 350 songs.
    // Page 5 asks at offset 500 and gets no children.
    void listingPages_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("children");
        QTest::newRow("first") << 0 << 100;
        QTest::newRow("third") << 2 << 100;
        QTest::newRow("fourth, short") << 3 << 50;
        QTest::newRow("beyond") << 5 << 0;
    }
    // LoadPage returns the folder's total of 350 whichever page is asked. The request carries
    // offset page*100 and the fixed limit 100. The first child's id is 5000 + page*100; page 2,
    // for example, gives offset 200 and id "5200". Each child records its parent folder and the
    // page it came from.
    void listingPages() {
        QFETCH(int, page);
        QFETCH(int, children);
        CDirNode dir;
        QCOMPARE(R()->LoadPage(QStringLiteral("77"), page, dir), 350);
        QCOMPARE(dir.Children().size(), children);
        const QJsonObject asked = Last(m_service, "/pc/ufile/files");
        QCOMPARE(Arg(asked, "offset"), QString::number(page * 100));
        QCOMPARE(Arg(asked, "limit"), QStringLiteral("100"));
        QCOMPARE(Arg(asked, "cid"), QStringLiteral("77"));
        QCOMPARE(Arg(asked, "show_dir"), QStringLiteral("1"));
        QCOMPARE(Arg(asked, "record_open_time"), QStringLiteral("1"));
        if (children) {
            const CNode* first = dir.Children().first();
            QCOMPARE(first->GetId(), QString::number(5000 + page * 100));
            QCOMPARE(first->GetParent(), QStringLiteral("77"));
            QCOMPARE(first->GetPage(), page);
        }
    }

    // A user id past 32 bits goes out whole.
    void wideUserId() {
        // The stored login is replaced by the wide user's record. The query must carry the full
        // decimal string, which would not survive a narrowing to 32 bits.
        CLoginInfor login;
        login.m_cookie.insert(QStringLiteral("cookie"), QStringLiteral("UID=big"));
        login.m_userId = QStringLiteral("4294967297");
        DataCenter::getInstance()->SetLoginInfor(login);
        CDirNode dir;
        QCOMPARE(R()->LoadPage(QStringLiteral("77"), 0, dir), 350);
        QCOMPARE(Arg(Last(m_service, "/pc/ufile/files"), "user_id"), QStringLiteral("4294967297"));
    }

    // A refused listing leaves the folder as it was, and the total comes
    // back unchanged after both attempts.
    void refusedListing() {
        // After one good page the folder holds 100 children from page 0. The errno reply returns
        // 350 rather than its own count 9. The 503 script answers two requests, and the count of 4
        // shows the third call sent the listing twice. ParseDir on text that is not JSON returns
        // -1, and the total stays 350.
        CDirNode dir;
        QCOMPARE(R()->LoadPage(QStringLiteral("77"), 0, dir), 350);
        QVERIFY(m_service.Script(Script("/pc/ufile/files", QJsonObject{{"errno", 1}, {"count", 9}})));
        QCOMPARE(R()->LoadPage(QStringLiteral("77"), 1, dir), 350);
        QCOMPARE(dir.Children().size(), 100);
        QCOMPARE(dir.GetPage(), 0);
        QVERIFY(m_service.Script(Script("/pc/ufile/files", "x", 503, 2)));
        QCOMPARE(R()->LoadPage(QStringLiteral("77"), 1, dir), 350);
        QCOMPARE(dir.Children().size(), 100);
        QCOMPARE(Count(m_service, "/pc/ufile/files"), 4);   // one page, one refusal, two failed tries
        QCOMPARE(R()->ParseDir("<html>", QStringLiteral("77"), 1, dir), -1);
        QCOMPARE(dir.GetTotal(), 350);
    }

    // Entries: a folder keeps its pick code, an unknown kind is skipped,
    // size and thumbnail only when given.
    void listingEntries() {
        // Four entries: a folder with fc "0", one of kind "2", a file whose size 12345678901 needs
        // more than 32 bits and whose thumb is empty, and one giving fc and fid as JSON numbers
        // with no size. ParseDir returns 1 and takes the total 3 from count, and three children
        // remain.
        const QJsonObject reply{
            {"errno", 0},
            {"count", 3},
            {"data", QJsonArray{QJsonObject{{"fc", "0"}, {"fn", "子"}, {"fid", "8"}, {"pc", "fp8"}, {"uet", "1700"}},
                                QJsonObject{{"fc", "2"}, {"fn", "怪"}, {"fid", "9"}},
                                QJsonObject{{"fc", "1"}, {"fn", "歌.mp3"}, {"fid", "10"}, {"pc", "p10"},
                                            {"sha1", "H10"}, {"fs", "12345678901"}, {"thumb", ""}},
                                QJsonObject{{"fc", 1}, {"fn", "无大小.mp3"}, {"fid", 11}, {"pc", "p11"}}}}};
        CDirNode dir;
        QCOMPARE(R()->ParseDir(QJsonDocument(reply).toJson(), QStringLiteral("77"), 2, dir), 1);
        QCOMPARE(dir.GetTotal(), 3);
        QCOMPARE(dir.Children().size(), 3);
        const CNode* folder = dir.Children().at(0);
        QCOMPARE(folder->GetType(), 0);
        QCOMPARE(folder->GetPickCode(), QStringLiteral("fp8"));
        QCOMPARE(folder->GetPage(), 2);
        auto* song = qobject_cast<const CFileNode*>(dir.Children().at(1));
        QVERIFY(song);
        QCOMPARE(song->GetSize(), 12345678901LL);
        QCOMPARE(song->GetHash(), QStringLiteral("H10"));
        // With fs absent, the bare file's size and size text equal those of a default CFileNode.
        // Its numeric fid 11 is read as the text "11".
        auto* bare = qobject_cast<const CFileNode*>(dir.Children().at(2));
        QCOMPARE(bare->GetId(), QStringLiteral("11"));
        QCOMPARE(bare->GetSize(), CFileNode().GetSize());
        QCOMPARE(bare->GetSizeText(), CFileNode().GetSizeText());
    }

    // The play reply: the parameter never carries the login cookie.
    void parsePlay_data() {
        // ParsePlay returns 1 for any JSON reply, accepted or refused, and -1 for text that is not
        // JSON, leaving both strings as they were. On acceptance only param changes, to "decode="
        // plus the data percent-encoded, so "&" and "=" become %26 and %3D. On refusal only
        // message changes, to the error text.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("message");
        QTest::newRow("accepted") << QByteArray(R"({"state":true,"data":"P1"})") << 1 << "decode=P1" << "old";
        QTest::newRow("data with separators") << QByteArray(R"({"state":true,"data":"a&cookie=x"})") << 1
                                              << "decode=a%26cookie%3Dx" << "old";
        QTest::newRow("refused") << QByteArray(R"({"state":false,"error":"无权限"})") << 1 << "old" << "无权限";
        QTest::newRow("not JSON") << QByteArray("<html>") << -1 << "old" << "old";
    }
    void parsePlay() {
        QFETCH(QByteArray, reply);
        QFETCH(int, result);
        QFETCH(QString, param);
        QFETCH(QString, message);
        // Both outputs start as "old", so each row shows which of them the parser wrote.
        QString p = QStringLiteral("old"), m = QStringLiteral("old");
        QCOMPARE(R()->ParsePlay(reply, p, m), result);
        QCOMPARE(p, param);
        QCOMPARE(m, message);
        QVERIFY(!p.contains(kCookie));
    }

    // Text reaches the encoding library as UTF-8: the service side decodes
    // the very characters.
    void encodeUtf8() {
        // Round trip: the text is encoded by get_mkestu_encode, then decoded by the loaded
        // library's requestDecode with its two keys. The decoded bytes, read as UTF-8, must equal
        // the original text, which mixes CJK and accented Latin characters. The encoded string is
        // passed as Latin-1 bytes. out is sized to the input length, and outlen goes in as that
        // capacity and comes back as the decoded length.
        StandinLib lib;
        QVERIFY2(lib.Load(), qPrintable(lib.lib.errorString()));
        QString text = QStringLiteral("{\"name\":\"示例歌手 - 雾中小镇.mp3\",\"ü\":\"é\"}");
        const QString encoded = get_mkestu_encode(text);
        QVERIFY(!encoded.isEmpty());
        const QByteArray in = encoded.toLatin1();
        QByteArray k1 = StandinLib::Key1(), k2 = StandinLib::Key2();
        uint32_t outlen = uint32_t(in.size());
        QByteArray out(in.size(), '\0');
        QVERIFY(lib.requestDecode(StandinLib::Bytes(in), uint32_t(in.size()), StandinLib::Bytes(out), &outlen,
                                  StandinLib::Bytes(k1), StandinLib::Bytes(k2)) >= 0);
        QCOMPARE(QString::fromUtf8(out.left(int(outlen))), text);
    }
};

QTEST_MAIN(TestMusicClientOps)
#include "tst_musicclientops.moc"
