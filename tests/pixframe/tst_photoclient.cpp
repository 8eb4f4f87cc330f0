// The photo viewer's listing and client operations against the stand-in
// service: a folder page of pictures the thumbnail host renders (the query,
// the size, type and thumbnail filters, sizes sent as numbers or texts, a
// user id beyond 32 bits, failing replies), the download address with its
// cookies, and a batch of small thumbnails stored under the user's picture
// cache.
#include "dirnode.h"
#include "filenode.h"
#include "filethumbthread.h"
#include "photofixture.h"
#include "picturereader.h"
#include "requester.h"
#include "thumbcache.h"

#include <QNetworkCookie>
#include <QtTest>

using namespace PhotoFixture;

namespace {
// The user id every test logs in as; pictureQuery expects it unchanged as the user_id value of the
// listing query, so it is kept as text.
const QString kBigUser = QStringLiteral("30000000001");   // beyond 32 bits

// Builds one listing entry for the service's state. The size is a QJsonValue so that a test can
// send it as a number, as numeric text, as non-numeric text or as a double. The pick code is "pk"
// plus the id and the hash is HashOf(id), so entry 5 carries "pk5" and HashOf("5").
QJsonObject File(const QString& id, const QString& name, const QJsonValue& size, const QString& thumb = "t.jpg",
                 const QString& parent = "d1") {
    QJsonObject f{{"id", id}, {"name", name}, {"size", size}, {"parent", parent}, {"pick", "pk" + id},
                  {"sha1", HashOf(id)}};
    // An empty thumb leaves the "thumb" key out altogether, which is how entry 8 of picturePage
    // comes to have no thumbnail.
    if (!thumb.isEmpty())
        f.insert("thumb", thumb);
    return f;
}

// Collects the child ids in the folder's own order, so a comparison checks both which entries were
// taken and the order they were taken in.
QStringList Ids(const CDirNode& dir) {
    QStringList ids;
    for (const CNode* child : dir.Children())
        ids << child->GetId();
    return ids;
}
}   // namespace

class TestPhotoClient : public QObject {
    Q_OBJECT

    Service m_service;

    // Replaces the service's whole state with these files and two fixed folders: d1 under "0", and
    // d9 under d1 for entries that belong to a subfolder. It returns the reply's "ok" flag, which
    // reads false when the flag is absent.
    bool UseFiles(const QJsonArray& files) {
        const QJsonArray folders{QJsonObject{{"id", "d1"}, {"name", "pictures"}, {"parent", "0"}},
                                 QJsonObject{{"id", "d9"}, {"name", "sub"}, {"parent", "d1"}}};
        return m_service->Admin(QStringLiteral("state"), "POST", QJsonObject{{"files", files}, {"folders", folders}})
            .value(QLatin1String("ok"))
            .toBool();
    }
    // The requests the service logged on the listing path since the last reset; tests count them
    // to prove there was one attempt and no retry.
    QJsonArray Listings() { return m_service->Requests(QStringLiteral("/pc/ufile/files")); }

private slots:
    void initTestCase() {
        Requester::SetOptions(Requester::Options::Photo());
        CThumbCache::SetPictureCheck(&CPictureReader::IsPicture);
        QVERIFY2(m_service.Start(3), qPrintable(m_service->Error()));
    }
    // Runs before each test. The reset clears scripted replies and request logs, so request counts
    // start at zero. Cleaning the user's cache keeps a thumbnail stored by an earlier test from
    // being taken as already cached.
    void init() {
        QVERIFY(m_service->Reset());
        LogIn(kBigUser);
        CThumbCache::ForCurrentUser().Clean();
    }

    void picturePage();
    void pictureQuery();
    void picturePageFailures_data();
    void picturePageFailures();
    void noLoginNoRequest();
    void downloadAddress_data();
    void downloadAddress();
    void smallThumbnails();
    void shortTailsRefused();
};

// Which entries of a folder become picture nodes, and what they carry.
void TestPhotoClient::picturePage() {
    // Traced against the 50 MiB bound of 52428800 bytes: entry 2 is exactly that size and is kept.
    // Entries 3 and 4 are one byte over, as a number and as text, and are dropped. Entry 6's
    // 60000000.0 is dropped. Entry 5's "2048" reads as 2048 and entry 12's "x" as 0, so both are
    // kept. Entry 8 lacks a thumbnail, entries 7, 9, 10 and 11 fail the type check, and entry 13
    // lives in d9.
    QVERIFY(UseFiles({File("1", "a.jpg", 100), File("2", "b.png", 52428800), File("3", "c.png", 52428801),
                      File("4", "d.png", "52428801"), File("5", "e.jpg", "2048"), File("6", "f.png", 60000000.0),
                      File("7", "g.svg", 10), File("8", "h.png", 10, ""), File("9", "i.raw", 10),
                      File("10", "j.img", 10), File("11", "k.txt", 10), File("12", "l.gif", "x"),
                      File("13", "other.jpg", 10, "t.jpg", "d9")}));
    CDirNode dir;
    // A result of 1 means success; page 0 is the first page.
    QCOMPARE(Requester::getInstance()->LoadPicturePage(QStringLiteral("d1"), 0, dir), 1);
    // Taken: at most 50 MiB (sizes as numbers or texts; a text that is no
    // number reads as 0), with a thumbnail, of a type the host renders.
    QCOMPARE(Ids(dir), (QStringList{"1", "2", "5", "12"}));
    QCOMPARE(dir.GetId(), QStringLiteral("d1"));
    QCOMPARE(dir.GetTotal(), 11);   // the service's count: pictures of the folder itself, no folders
    QCOMPARE(dir.GetPage(), 0);
    // Index 2 is entry 5, since the kept order is 1, 2, 5, 12.
    const auto* file = qobject_cast<const CFileNode*>(dir.Children().at(2));
    QVERIFY(file);
    QCOMPARE(file->GetName(), QStringLiteral("e.jpg"));
    QCOMPARE(file->GetParent(), QStringLiteral("d1"));
    QCOMPARE(file->GetHash(), HashOf("5"));
    QCOMPARE(file->GetPickCode(), QStringLiteral("pk5"));
    QCOMPARE(file->GetSize(), qint64(2048));
    QCOMPARE(file->GetThumbUrl(), QStringLiteral("t.jpg"));
    QCOMPARE(file->GetPage(), 0);
}

void TestPhotoClient::pictureQuery() {
    QVERIFY(UseFiles({File("1", "a.jpg", 100)}));
    CDirNode dir;
    // Page 2 at a limit of 100 gives offset=200 in the query. With a single file that page is
    // empty, yet the total still reports 1.
    QCOMPARE(Requester::getInstance()->LoadPicturePage(QStringLiteral("d1"), 2, dir), 1);
    const QJsonArray listings = Listings();
    QCOMPARE(listings.size(), 1);   // one attempt
    const QJsonObject request = listings.first().toObject();
    QCOMPARE(request.value("query").toString(),
             QStringLiteral("user_id=%1&show_dir=0&cur=1&type=2&limit=100&offset=200&aid=1&cid=d1&asc=1"
                            "&o=file_name&record_open_time=1&custom_order=1")
                 .arg(kBigUser));
    QCOMPARE(request.value("headers").toObject().value("cookie").toString(), kCookie);
    QCOMPARE(dir.GetPage(), 2);
    QCOMPARE(Ids(dir), QStringList());   // the page past the end
    QCOMPARE(dir.GetTotal(), 1);
}

void TestPhotoClient::picturePageFailures_data() {
    QTest::addColumn<QJsonObject>("script");   // the listing's reply
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("ids");      // the folder afterwards (it held "old")
    QTest::addColumn<int>("total");
    // An entry in the service's raw short keys, with fc given as the text "1".
    const QJsonArray one{QJsonObject{{"fc", "1"}, {"fid", "n1"}, {"fn", "n.png"}, {"thumb", "t"}, {"fs", 5}}};
    // On success the new entries are appended after "old" and the total comes from "count". Every
    // failing row expects -1 and a folder left exactly as it was prepared: only "old", a total of
    // 3, id "before" and page 4.
    QTest::newRow("no errno: read") << QJsonObject{{"body", QJsonObject{{"count", 7}, {"data", one}}}} << 1
                                    << QStringList{"old", "n1"} << 7;
    QTest::newRow("errno 0, no entries") << QJsonObject{{"body", QJsonObject{{"errno", 0}, {"count", 0}}}} << 1
                                         << QStringList{"old"} << 0;
    QTest::newRow("errno not 0") << QJsonObject{{"body", QJsonObject{{"errno", 20130827}, {"count", 7}, {"data", one}}}}
                                 << -1 << QStringList{"old"} << 3;
    QTest::newRow("not JSON") << QJsonObject{{"body", "<html>"}} << -1 << QStringList{"old"} << 3;
    QTest::newRow("server error") << QJsonObject{{"status", 500}, {"body", QJsonObject{{"errno", 0}}}} << -1
                                  << QStringList{"old"} << 3;
    QTest::newRow("numeric fc is no file") << QJsonObject{{"body", QJsonObject{{"errno", 0}, {"count", 1},
                                                                                {"data", QJsonArray{QJsonObject{
                                                                                    {"fc", 1}, {"fid", "n2"},
                                                                                    {"thumb", "t"}, {"fs", 5}}}}}}}
                                           << 1 << QStringList{"old", "n2"} << 1;
    // Numbers out of range are absent fields: a size too large for any
    // integer is no size (read as 0), a total out of range none.
    QTest::newRow("numbers out of range") << QJsonObject{{"body", QJsonObject{{"errno", 0}, {"count", 1e30},
                                                                               {"data", QJsonArray{QJsonObject{
                                                                                   {"fc", "1"}, {"fid", "n3"},
                                                                                   {"thumb", "t"}, {"fs", 1e121}}}}}}}
                                          << 1 << QStringList{"old", "n3"} << 0;
}

// The script replaces the listing's reply for this row only. The folder is filled beforehand so
// that a failure can be shown to leave every field untouched.
void TestPhotoClient::picturePageFailures() {
    QFETCH(QJsonObject, script);
    QFETCH(int, result);
    QFETCH(QStringList, ids);
    QFETCH(int, total);
    script.insert("path", "/pc/ufile/files");
    QVERIFY(m_service->Script(script));
    CDirNode dir;
    dir.SetId(QStringLiteral("before"));
    dir.SetTotal(3);
    dir.SetPage(4);
    CFileNode old;
    old.SetId(QStringLiteral("old"));
    dir.AppendChild(&old);
    QCOMPARE(Requester::getInstance()->LoadPicturePage(QStringLiteral("d1"), 1, dir), result);
    QCOMPARE(Ids(dir), ids);
    QCOMPARE(dir.GetTotal(), total);
    QCOMPARE(dir.GetId(), result > 0 ? QStringLiteral("d1") : QStringLiteral("before"));
    QCOMPARE(dir.GetPage(), result > 0 ? 1 : 4);
    QCOMPARE(Listings().size(), 1);   // no retry
}

void TestPhotoClient::noLoginNoRequest() {
    // Logged in with an empty second argument, the load returns -1 without sending anything; the
    // count of 0 at the end covers this call as well.
    DataCenter::getInstance()->SetHostLogin(kBigUser, QString(), 0, QStringLiteral("30.2.0"));
    CDirNode dir;
    QCOMPARE(Requester::getInstance()->LoadPicturePage(QStringLiteral("d1"), 0, dir), -1);
    LogIn(kBigUser);
    // A retired fetch thread lists nothing either.
    Receiver window;
    CFileThumbThread thread(&window);
    // The thread is quit before it loads, so it returns -1 even though LogIn has just restored a
    // full login.
    thread.Quit();
    QCOMPARE(thread.LoadPage(QStringLiteral("d1"), 0, dir), -1);
    QCOMPARE(Listings().size(), 0);
}

void TestPhotoClient::downloadAddress_data() {
    QTest::addColumn<QJsonObject>("script");   // instead of the service's answer; none: the route
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("url");          // "{base}" is the service's address
    QTest::addColumn<QStringList>("cookies");  // the cookies' names the caller then holds
    // With no script, the service's own route answers with its base address plus /media/a.jpg and
    // the dl_token cookie. Success replaces the caller's cookies, so "kept" is gone; in the next
    // row the reply sets none and the list ends empty. Every failing row leaves both the address
    // and the cookies as they were.
    QTest::newRow("the file's address and cookie") << QJsonObject() << 1 << "{base}/media/a.jpg" << QStringList{"dl_token"};
    QTest::newRow("no errno") << QJsonObject{{"body", QJsonObject{{"data", "http://x/y"}}}} << 1 << "http://x/y"
                              << QStringList();   // the reply set none
    QTest::newRow("data is no text") << QJsonObject{{"body", QJsonObject{{"errno", 0}, {"data", QJsonObject{{"url", "u"}}}}}}
                                     << -1 << "(kept)" << QStringList{"kept"};
    QTest::newRow("no data") << QJsonObject{{"body", QJsonObject{{"errno", 0}}}} << -1 << "(kept)" << QStringList{"kept"};
    QTest::newRow("errno not 0") << QJsonObject{{"body", QJsonObject{{"errno", 50028}, {"data", "http://x/y"}}}}
                                 << -1 << "(kept)" << QStringList{"kept"};
    QTest::newRow("not JSON") << QJsonObject{{"body", "<html>"}} << -1 << "(kept)" << QStringList{"kept"};
    QTest::newRow("server error") << QJsonObject{{"status", 502}, {"body", QJsonObject{{"data", "http://x/y"}}}} << -1
                                  << "(kept)" << QStringList{"kept"};
}

void TestPhotoClient::downloadAddress() {
    QFETCH(QJsonObject, script);
    QFETCH(int, result);
    QFETCH(QString, url);
    QFETCH(QStringList, cookies);
    QVERIFY(UseFiles({File("1", "a.jpg", 100)}));
    if (!script.isEmpty()) {
        script.insert("path", "/pc/ufile/downurl");
        QVERIFY(m_service->Script(script));
    }
    // Preset so that each failing row can check that both come back unchanged.
    QString address = QStringLiteral("(kept)");
    QList<QNetworkCookie> held{QNetworkCookie("kept", "1")};
    QCOMPARE(Requester::getInstance()->GetDownloadAddr(0, QStringLiteral("pickcode=pk1"), address, held), result);
    // "{base}" is swapped for the running service's address, so the expected value follows
    // whatever port it listens on.
    QCOMPARE(address, QString(url).replace(QLatin1String("{base}"), m_service->Base()));
    QStringList names;
    for (const QNetworkCookie& c : held)
        names << QString::fromLatin1(c.name());
    QCOMPARE(names, cookies);
    // Exactly one POST, whatever the reply, with the pickcode text passed in as its body and the
    // login cookie in its headers.
    const QJsonArray posts = m_service->Requests(QStringLiteral("/pc/ufile/downurl"));
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.first().toObject().value("method").toString(), QStringLiteral("POST"));
    QCOMPARE(posts.first().toObject().value("body").toString(), QStringLiteral("pickcode=pk1"));
    QCOMPARE(posts.first().toObject().value("headers").toObject().value("cookie").toString(), kCookie);
}

// Thumbnails land in the user's picture cache, whole, only when they are
// pictures; a cached one is not asked for, a failed one does not stop the
// rest, and names that are no content hash are never made into paths.
void TestPhotoClient::smallThumbnails() {
    // The cache and the requester must name the same root, or the files checked below would be
    // looked for in a directory the download never writes to.
    const CThumbCache cache = CThumbCache::ForCurrentUser();
    QCOMPARE(Requester::getInstance()->ThumbRoot(), cache.Root());
    const QString h0 = m_service.At(0).hash, h1 = m_service.At(1).hash, h2 = m_service.At(2).hash;
    const QString hNo = HashOf(QStringLiteral("no picture"));
    // Builds the path from the hash: its first character, the next two, the next two, then the
    // whole hash followed by "_100" and the tail. A hash "abcdef…" with ".jpg" gives
    // /thumb/a/bc/de/abcdef…_100.jpg.
    const auto small = [](const QString& h, const QString& tail) {
        return QStringLiteral("/thumb/%1/%2/%3/%4_100%5").arg(h.left(1), h.mid(1, 2), h.mid(3, 2), h, tail);
    };
    // h1 is stored beforehand (from its original bytes), so GetThumb must skip it. It is absent
    // from the requests and its file still holds the original.
    QVERIFY(cache.SaveThumb(m_service.At(1).original, h1, CThumbCache::kPreview));
    // h2 answers 500 and so is never stored, but hNo, asked for after it, is still requested,
    // which shows that one failure does not stop the rest.
    QVERIFY(m_service->Script(QJsonObject{{"path", small(h2, ".jpg")}, {"status", 500}}));
    // hNo answers 200 with HTML, which the picture check refuses, so nothing is stored for it.
    QVERIFY(m_service->Script(QJsonObject{{"path", small(hNo, "")}, {"body", "<html>"}}));
    // The third name is not a hash and has an empty tail; it produces no request and no file.
    Requester::getInstance()->GetThumb({h0, h1, QStringLiteral("../../etc"), h2, hNo},
                                       {QStringLiteral(".jpg"), QStringLiteral(".jpg"), QString(),
                                        QStringLiteral(".jpg"), QString()});
    QCOMPARE(m_service.ThumbRequests(),
             (QStringList{small(h0, ".jpg") + " 200", small(h2, ".jpg") + " 500", small(hNo, "") + " 200"}));
    const auto stored = [&cache](const QString& h) {
        QFile f(cache.FilePath(h, CThumbCache::kPreview));
        // Reads "(missing)" when no file exists at the cache path.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    };
    QCOMPARE(stored(h0), m_service.At(0).preview);
    QCOMPARE(stored(h1), m_service.At(1).original);   // untouched
    QCOMPARE(stored(h2), QByteArray("(missing)"));
    QCOMPARE(stored(hNo), QByteArray("(missing)"));
}

void TestPhotoClient::shortTailsRefused() {
    // Two hashes but only one tail: the lists differ in length, and nothing at all is requested.
    Requester::getInstance()->GetThumb({m_service.At(0).hash, m_service.At(1).hash}, {QStringLiteral(".jpg")});
    QCOMPARE(m_service.ThumbRequests(), QStringList());
}

QTEST_GUILESS_MAIN(TestPhotoClient)
#include "tst_photoclient.moc"
