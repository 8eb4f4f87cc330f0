// The subtitle, history, file, content-check and reachability operations of
// the service client against the stand-in service: the requests they send,
// what they return and store, and their failures.
#include "clientfixture.h"
#include "dirnode.h"
#include "filenode.h"
#include "requester.h"
#include "smallfs.h"
#include "utility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace ClientFixture;

namespace {
// Drives the Requester singleton, reached through R(), against m_service, a local service that
// starts from the JSON state built in initTestCase and can be given scripted replies per path.
// Each test calls one Requester method, checks its return value and output arguments, and then
// reads the service's request log to check the method, headers, query arguments and form fields
// that were sent. Before every test, init restores the service with Reset, sets the video options
// and logs in again. The file tests work inside the subtitle folder under the application's local
// data location. kUrlForm and kTypedForm are the two expected content types, without and with a
// charset.
const QString kUrlForm = QStringLiteral("application/x-www-form-urlencoded");
const QString kTypedForm = QStringLiteral("application/x-www-form-urlencoded;charset=UTF-8");
const QString kSrt = QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n你好\n");
const QString kAss = QStringLiteral("[Script Info]\nTitle: b\n");

QJsonObject File(const QString& id, const QString& parent, const QString& name) {
    // Builds a file record for the service state. The pick code and hash come from the id, so
    // File("12", "8", "b.mp4") gets pick "pk12" and sha1 "S12", and later checks look for exactly
    // those values.
    return {{"id", id}, {"pick", "pk" + id}, {"sha1", "S" + id}, {"name", name}, {"parent", parent}};
}

QJsonObject Script(const QString& path, const QJsonValue& body, int status = 200) {
    // Wraps one scripted reply. The body may be a JSON object or raw text such as "<html>", and
    // the status defaults to 200, so most failure rows only need to change the body.
    return {{"path", path}, {"body", body}, {"status", status}};
}

Requester* R() {
    // Short accessor for the singleton. destroyInstance checks that fetching it again after the
    // old instance is destroyed still gives a working object.
    return Requester::getInstance();
}
}   // namespace

// Qt Test runs these private slots in declaration order. Each data-driven slot takes its rows from
// the matching _data slot, and init runs before every row.
class TestRequesterOps : public QObject {
    Q_OBJECT

    StandinService m_service;

    // Adds the row's script unless it is empty.
    void Scripted(const QJsonObject& script) {
        // Rows with an empty object keep the answers driven by the service state. If the service
        // refuses a script, the row fails at once.
        if (!script.isEmpty())
            QVERIFY(m_service.Script(script));
    }
    // The folder SaveSubtitle is expected to write into. Only the path is built here; nothing is
    // created.
    QString SubtitleFolder() const {
        return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/subtitles";
    }

private slots:
    void initTestCase();
    void init();

    void subtitleList();
    void subtitleReplies_data();
    void subtitleReplies();
    void attachSubtitle_data();
    void attachSubtitle();
    void setSubtitle_data();
    void setSubtitle();
    void saveSubtitle_data();
    void saveSubtitle();
    void subtitleFolderSafety();
    void saveSubtitleFullDisk_data();
    void saveSubtitleFullDisk();

    void historyList();
    void historyEntries_data();
    void historyEntries();
    void historyFailures();
    void watchProcess_data();
    void watchProcess();
    void watchRoundTrip();

    void detailInfor_data();
    void detailInfor();
    void detailWithoutLogin();
    void deleteFiles_data();
    void deleteFiles();
    void forbidden_data();
    void forbidden();
    void online();

    void listing();
    void smallHelpers();
    void destroyInstance();
};

// Builds the starting state once. Folder 5 holds files 11, 13, 31 and 32, and folder 8 inside it
// holds file 12. Folder 9 holds subfolder 91 plus 150 generated files, which is enough to need two
// pages in listing.
void TestRequesterOps::initTestCase() {
    QJsonArray files{File("11", "5", "a.mp4"), File("12", "8", "b.mp4"), File("13", "5", "c.mp4"),
                     File("31", "5", "d.mp4"), File("32", "5", "e.mp4")};
    // Ids 1000 to 1149 give hashes S1000 to S1149 and names v000.mp4 to v149.mp4. The zero padding
    // keeps name order equal to index order, so the last child in listing is v149.mp4.
    for (int i = 0; i < 150; ++i) {
        QJsonObject f = File(QString::number(1000 + i), "9", QStringLiteral("v%1.mp4").arg(i, 3, 10, QLatin1Char('0')));
        // Sizes start at 5000000000, beyond the 32-bit range, so listing's check of 5000000149
        // shows the size is kept as a 64-bit number.
        f.insert("size", 5000000000LL + i);
        // The {base} prefix is filled in by the service: listing sees this thumb come back as
        // Base() + "/thumb/149".
        f.insert("thumb", "{base}/thumb/" + QString::number(i));
        files.append(f);
    }
    // Only folders 8 and 91 carry a pick code. detailInfor expects fpk8 for folder 8, and listing
    // expects fpk91 for the subfolder.
    const QJsonArray folders{QJsonObject{{"id", "5"}, {"name", "电影"}, {"parent", "0"}},
                             QJsonObject{{"id", "8"}, {"name", "剧集"}, {"parent", "5"}, {"pick", "fpk8"}},
                             QJsonObject{{"id", "9"}, {"name", "多"}, {"parent", "0"}},
                             QJsonObject{{"id", "91"}, {"name", "子目录"}, {"parent", "9"}, {"pick", "fpk91"}}};
    // s1 gives its offset as text and s2 as a number, so subtitleList covers both forms. Both
    // subtitles sit under pick code pk12, with s2 as the service's automatic choice, and their
    // files are 901 and 902.
    const QJsonArray subtitles{
        QJsonObject{{"sid", "s1"}, {"language", "chi"}, {"title", "简体"}, {"url", "{base}/subtitle/a.srt"},
                    {"type", "srt"}, {"file_id", "901"}, {"sync_time", "-1500"}},
        QJsonObject{{"sid", "s2"}, {"language", "eng"}, {"title", "English"}, {"url", "{base}/subtitle/b.ass?x=1"},
                    {"type", "ass"}, {"file_id", "902"}, {"sync_time", 800}}};
    // Entry 12 has position 300 and play_long 300.9, so historyList sees a length of 300 and a
    // finished watch even though watch_end is 0. Entry 13 carries a negative position.
    const QJsonArray history{
        QJsonObject{{"file_id", "12"}, {"file_name", "b.mp4"}, {"pick_code", "pk12"}, {"sha1", "S12"}, {"vdi", 2},
                    {"time", 300}, {"play_long", 300.9}, {"watch_end", 0}},
        QJsonObject{{"file_id", "13"}, {"file_name", "c.mp4"}, {"pick_code", "pk13"}, {"sha1", "S13"}, {"vdi", 100},
                    {"time", -5}, {"play_long", 100}, {"watch_end", 0}}};
    // The supervision entry for pk13 is what the 2003 row of forbidden reads back: code, message,
    // appeal ids and label.
    const QJsonObject state{
        {"users", Users()},
        {"files", files},
        {"folders", folders},
        {"subtitles", QJsonObject{{"pk12", QJsonObject{{"autoload", "s2"}, {"list", subtitles}}}}},
        {"subtitle_files", QJsonObject{{"a.srt", kSrt}, {"b.ass", kAss}, {"c", kSrt}, {"C.SRT", kAss}}},
        {"history", history},
        {"supervision", QJsonObject{{"pk13", QJsonObject{{"code", 2003}, {"msg", "违规"}, {"appeal_unique_ids", "A1"},
                                                          {"label", "L1"}}}}}};
    // If the service fails to start, the whole run stops with its error text.
    QVERIFY2(m_service.Start(state), qPrintable(m_service.Error()));
    // Points the client at the service and passes a 3000 ms timeout option.
    QVERIFY(m_service.UseForClient({QStringLiteral("timeout_ms=3000")}));
    Login();
}

// Several tests change shared state: forbidden switches the client's options, and others log out
// or add scripts. So the options, the service state and the login are all set again before each
// test.
void TestRequesterOps::init() {
    Requester::SetOptions(Requester::Options::Video());
    QVERIFY(m_service.Reset());
    Login();
}

// ---- subtitles ----

void TestRequesterOps::subtitleList() {
    // GetSubtitle returns 1 for a parsed reply and fills the list in the order the service gives.
    QList<Subtitle> subs;
    QCOMPARE(R()->GetSubtitle(QStringLiteral("pk12"), subs), 1);
    QCOMPARE(subs.size(), 2);
    const Subtitle& a = subs.at(0);
    QCOMPARE(a.id, QStringLiteral("s1"));
    QCOMPARE(a.language, QStringLiteral("chi"));
    QCOMPARE(a.title, QStringLiteral("简体"));
    QCOMPARE(a.url, m_service.Base() + "/subtitle/a.srt");
    QCOMPARE(a.type, QStringLiteral("srt"));
    QCOMPARE(a.fileid, QStringLiteral("901"));
    QCOMPARE(a.sync, -1500);   // a text
    QVERIFY(!a.autoLoad);
    QCOMPARE(subs.at(1).sync, 800);   // a number
    QVERIFY(subs.at(1).autoLoad);     // the service's choice, alone

    // The lookup is a GET that carries the pick code as pickcode together with the login cookie.
    const QJsonObject logged = Last(m_service, QStringLiteral("/pc/video/subtitle"));
    QCOMPARE(logged.value("method").toString(), QStringLiteral("GET"));
    QCOMPARE(Arg(logged, "pickcode"), QStringLiteral("pk12"));
    QCOMPARE(Header(logged, "cookie"), kCookie);
}

// Each row gives a raw reply and its status, the expected return value, and the offsets and
// automatic-choice flags of the entries that should replace the list. kept marks the rows where
// the list passed in must come back untouched.
void TestRequesterOps::subtitleReplies_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("result");
    QTest::addColumn<QList<int>>("syncs");
    QTest::addColumn<QList<bool>>("chosen");
    QTest::addColumn<bool>("kept");
    // Wraps one list item in a successful reply. autoload is spliced in ahead of the list, so
    // passing "" leaves that field out.
    auto one = [](const QString& item, const QString& autoload) {
        return QStringLiteral(R"({"state":true,"data":{%1"list":[%2]}})").arg(autoload, item);
    };
    // A refused reply still returns 1 but empties the list: kept is false and no entries are
    // expected.
    QTest::newRow("state false") << R"({"state":false,"error":"x"})" << 200 << 1 << QList<int>{} << QList<bool>{}
                                 << false;
    // A missing sync_time reads as 0. With no autoload field, no entry is chosen.
    QTest::newRow("sync absent") << one(R"({"sid":"a"})", "") << 200 << 1 << QList<int>{0} << QList<bool>{false}
                                 << false;
    // Text that isn't a number reads as 0. The autoload sid "a" still marks the single entry as
    // chosen.
    QTest::newRow("sync text not a number") << one(R"({"sid":"a","sync_time":"abc"})", R"("autoload":{"sid":"a"},)")
                                            << 200 << 1 << QList<int>{0} << QList<bool>{true} << false;
    QTest::newRow("sync empty text") << one(R"({"sid":"a","sync_time":""})", "") << 200 << 1 << QList<int>{0}
                                     << QList<bool>{false} << false;
    // Numbers out of an int's range count as absent.
    QTest::newRow("sync out of range") << one(R"({"sid":"a","sync_time":1e40},{"sid":"b","sync_time":-3000000000})", "")
                                       << 200 << 1 << QList<int>{0, 0} << QList<bool>{false, false} << false;
    // An empty autoload object chooses nothing, and an item without a sid is still kept as an
    // entry.
    QTest::newRow("no choice, entry without id") << one(R"({"title":"t"})", R"("autoload":{},)") << 200 << 1
                                                 << QList<int>{0} << QList<bool>{false} << false;
    // Text that isn't JSON returns -1, yet kept is false: the old entry is dropped and the list
    // ends up empty.
    QTest::newRow("not json") << "<html>" << 200 << -1 << QList<int>{} << QList<bool>{} << false;
    // Only the HTTP 500 row returns -1 with the caller's old entry still in the list.
    QTest::newRow("server error") << R"({"state":true})" << 500 << -1 << QList<int>{} << QList<bool>{} << true;
}

void TestRequesterOps::subtitleReplies() {
    QFETCH(QString, body);
    QFETCH(int, status);
    QFETCH(int, result);
    QFETCH(QList<int>, syncs);
    QFETCH(QList<bool>, chosen);
    QFETCH(bool, kept);
    Scripted(Script("/pc/video/subtitle", body, status));
    // The list starts with one entry, so each row can tell a replaced list from one left alone.
    Subtitle old;
    old.id = QStringLiteral("old");
    QList<Subtitle> subs{old};
    QCOMPARE(R()->GetSubtitle(QStringLiteral("pk12"), subs), result);
    if (kept) {
        QCOMPARE(subs.size(), 1);
        QCOMPARE(subs.at(0).id, QStringLiteral("old"));
        return;
    }
    QCOMPARE(subs.size(), syncs.size());
    for (int i = 0; i < subs.size(); ++i) {
        QCOMPARE(subs.at(i).sync, syncs.at(i));
        QCOMPARE(subs.at(i).autoLoad, chosen.at(i));
    }
}

void TestRequesterOps::attachSubtitle_data() {
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("sid");
    QTest::addColumn<QJsonObject>("script");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("chosen");   // the choice afterwards
    // The service starts with s2 as pk12's choice. chosen is the id GetSubtitle flags afterwards,
    // so "s2" in a failing row means the choice did not change.
    QTest::newRow("choose") << "pk12" << "s1" << QJsonObject() << 1 << "" << "s1";
    // An empty sid clears the choice, leaving no entry flagged.
    QTest::newRow("clear") << "pk12" << "" << QJsonObject() << 1 << "" << "";
    // The service's refusal text comes back in the output string along with -1.
    QTest::newRow("unknown subtitle") << "pk12" << "s9" << QJsonObject() << -1 << "字幕不存在" << "s2";
    // An empty pick code returns 0 and sends no request, as the log check below expects.
    QTest::newRow("empty pick code") << "" << "s1" << QJsonObject() << 0 << "" << "s2";
    QTest::newRow("not json") << "pk12" << "s1" << Script("/pc/video/user_subtitle", "<html>") << -1 << "" << "s2";
    QTest::newRow("server error") << "pk12" << "s1"
                                  << Script("/pc/video/user_subtitle", QJsonObject{{"state", true}}, 500) << -1 << ""
                                  << "s2";
}

void TestRequesterOps::attachSubtitle() {
    QFETCH(QString, pick);
    QFETCH(QString, sid);
    QFETCH(QJsonObject, script);
    QFETCH(int, result);
    QFETCH(QString, message);
    QFETCH(QString, chosen);
    Scripted(script);
    QString out;
    QCOMPARE(R()->AttachSubtitle(pick, sid, out), result);
    QCOMPARE(out, message);

    const QJsonArray logged = m_service.Requests(QStringLiteral("/pc/video/user_subtitle"));
    // Each call sends one POST, and an empty pick code sends none.
    QCOMPARE(logged.size(), pick.isEmpty() ? 0 : 1);
    if (!pick.isEmpty()) {
        const QJsonObject req = logged.first().toObject();
        QCOMPARE(req.value("method").toString(), QStringLiteral("POST"));
        // This request's content type carries the UTF-8 charset, unlike the supervision request in
        // forbidden.
        QCOMPARE(Header(req, "content-type"), kTypedForm);
        QCOMPARE(Header(req, "cookie"), kCookie);
        QCOMPARE(Form(req, "pickcode"), pick);
        QCOMPARE(Form(req, "sid"), sid);
        QCOMPARE(Form(req, "user_id"), kUser);
        QCOMPARE(Form(req, "action"), QStringLiteral("set"));
    }
    // Reads the choice back from the service to show whether the call changed it.
    QList<Subtitle> subs;
    QCOMPARE(R()->GetSubtitle(QStringLiteral("pk12"), subs), 1);
    QString now;
    for (const Subtitle& s : subs)
        if (s.autoLoad)
            now = s.id;
    QCOMPARE(now, chosen);
}

void TestRequesterOps::setSubtitle_data() {
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("fileid");
    QTest::addColumn<int>("sync");
    QTest::addColumn<QJsonObject>("script");
    QTest::addColumn<int>("result");
    QTest::addColumn<QList<int>>("syncs");   // stored offsets afterwards
    // syncs holds the stored offsets of s1 (file 901) and s2 (file 902) afterwards. They start at
    // -1500 and 800.
    QTest::newRow("store offset") << "pk12" << "901" << 2500 << QJsonObject() << 1 << QList<int>{2500, 800};
    // Setting -300 on file 902 replaces s2's 800 and leaves s1's -1500 as it was.
    QTest::newRow("negative offset") << "pk12" << "902" << -300 << QJsonObject() << 1 << QList<int>{-1500, -300};
    // An unknown subtitle file returns -1, and both offsets stay as they were.
    QTest::newRow("unknown subtitle") << "pk12" << "999" << 1 << QJsonObject() << -1 << QList<int>{-1500, 800};
    QTest::newRow("empty pick code") << "" << "901" << 1 << QJsonObject() << 0 << QList<int>{-1500, 800};
    QTest::newRow("not json") << "pk12" << "901" << 1 << Script("/pc/video/user_subtitle_set", "x") << -1
                              << QList<int>{-1500, 800};
}

void TestRequesterOps::setSubtitle() {
    QFETCH(QString, pick);
    QFETCH(QString, fileid);
    QFETCH(int, sync);
    QFETCH(QJsonObject, script);
    QFETCH(int, result);
    QFETCH(QList<int>, syncs);
    Scripted(script);
    // The last argument is passed empty. Only the pick code, file id, user id and offset are
    // checked in the form.
    QCOMPARE(R()->SetSubtitle(pick, fileid, sync, QString()), result);
    const QJsonArray logged = m_service.Requests(QStringLiteral("/pc/video/user_subtitle_set"));
    QCOMPARE(logged.size(), pick.isEmpty() ? 0 : 1);
    if (!pick.isEmpty()) {
        const QJsonObject req = logged.first().toObject();
        QCOMPARE(Header(req, "content-type"), kTypedForm);
        QCOMPARE(Form(req, "pick_code"), pick);
        QCOMPARE(Form(req, "subtitle_file_id"), fileid);
        QCOMPARE(Form(req, "user_id"), kUser);
        // The offset is sent as decimal text, so the negative row sends "-300".
        QCOMPARE(Form(req, "sync_time"), QString::number(sync));
    }
    QList<Subtitle> subs;
    R()->GetSubtitle(QStringLiteral("pk12"), subs);
    QCOMPARE(subs.size(), 2);
    QCOMPARE(subs.at(0).sync, syncs.at(0));
    QCOMPARE(subs.at(1).sync, syncs.at(1));
}

void TestRequesterOps::saveSubtitle_data() {
    QTest::addColumn<QString>("url");      // "{base}" and "{foreign}" are filled in
    QTest::addColumn<QString>("name");     // "" when the download fails
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("cookie");      // the login went along
    // The saved name is fixed and only its extension varies. It is .srt when the path ends in .srt
    // or the query has type=srt, and .ass otherwise.
    QTest::newRow(".srt path") << "{base}/subtitle/a.srt" << "kestusubtile.srt" << kSrt << true;
    QTest::newRow("type=srt query") << "{base}/subtitle/c?type=srt" << "kestusubtile.srt" << kSrt << true;
    QTest::newRow("other") << "{base}/subtitle/b.ass?x=1" << "kestusubtile.ass" << kAss << true;
    // C.SRT is saved as .ass, so an upper-case extension does not count as .srt.
    QTest::newRow("capital SRT") << "{base}/subtitle/C.SRT" << "kestusubtile.ass" << kAss << true;
    // Same port but with the host written as localhost. The download still succeeds, but the login
    // cookie is not sent along.
    QTest::newRow("foreign host") << "{foreign}/subtitle/a.srt" << "kestusubtile.srt" << kSrt << false;
    // A path the service has no file for gives an empty path.
    QTest::newRow("missing file") << "{base}/subtitle/none.srt" << "" << "" << true;
    // An empty URL gives an empty path and sends nothing.
    QTest::newRow("empty url") << "" << "" << "" << false;
}

void TestRequesterOps::saveSubtitle() {
    QFETCH(QString, url);
    QFETCH(QString, name);
    QFETCH(QString, content);
    QFETCH(bool, cookie);
    // The placeholders are replaced here because the base URL and its port are known only once the
    // service runs.
    url.replace("{base}", m_service.Base());
    url.replace("{foreign}", QStringLiteral("http://localhost:%1").arg(QUrl(m_service.Base()).port()));
    const QString path = R()->SaveSubtitle(url);
    if (name.isEmpty()) {
        QVERIFY(path.isEmpty());
    } else {
        QCOMPARE(path, SubtitleFolder() + "/" + name);
        // The file must land in the subtitle folder, not in the system temp folder.
        QVERIFY(!path.startsWith(QDir::tempPath()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), content);
        // These are all the group and other bits. The folder must be fully open to its owner and
        // have none of these.
        const QFile::Permissions loose = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                         QFile::WriteOther | QFile::ExeOther;
        const QFileInfo folder(SubtitleFolder());
        QVERIFY(folder.permission(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(!(folder.permissions() & loose));
    }
    // Finds the request by the URL's path alone, so the foreign-host row is found too. It expects
    // one request unless the URL was empty.
    const QJsonArray logged = m_service.Requests(QUrl(url).path());
    QCOMPARE(logged.size(), url.isEmpty() ? 0 : 1);
    if (!url.isEmpty())
        QCOMPARE(HasHeader(logged.first().toObject(), "cookie"), cookie);
}

void TestRequesterOps::subtitleFolderSafety() {
    const QString url = m_service.Base() + "/subtitle/a.srt";
    const QString folder = SubtitleFolder();
    // The folder is created ahead of the save so its permissions can be loosened first.
    QVERIFY(QDir().mkpath(folder));

    // A folder left open to others is made private before use.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                              QFile::ExeOther));
    QVERIFY(!R()->SaveSubtitle(url).isEmpty());
    QVERIFY(!(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther)));

    // A link put in its place is not followed.
    QTemporaryDir elsewhere;
    // Replaces the folder with a symbolic link of the same name pointing to another directory.
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QFile::link(elsewhere.path(), folder));
    // The save fails with an empty path, and the link's target still has no files.
    QVERIFY(R()->SaveSubtitle(url).isEmpty());
    QVERIFY(QDir(elsewhere.path()).entryList(QDir::Files).isEmpty());
    // Removes the link itself, so later tests do not start with it in place.
    QVERIFY(QFile::remove(folder));
}

void TestRequesterOps::saveSubtitleFullDisk_data() {
    QTest::addColumn<bool>("fill");   // no room at all, else one 4-KiB page
    QTest::newRow("cut") << false;
    QTest::newRow("nothing written") << true;
}

void TestRequesterOps::saveSubtitleFullDisk() {
    QFETCH(bool, fill);
    const QString folder = SubtitleFolder();
    QVERIFY(QDir().mkpath(folder));
    // Mounts an 8192-byte file system over the subtitle folder. Where that cannot be done, the
    // test is skipped with the reason given.
    SmallFs fs(folder, 8192);
    if (!fs.IsMounted())
        QSKIP(qPrintable(fs.Reason()));
    // This first, small save must succeed, so there is an earlier file to protect.
    const QString path = R()->SaveSubtitle(m_service.Base() + "/subtitle/a.srt");
    QCOMPARE(path, folder + "/kestusubtile.srt");
    // Fill runs only after the first save, so the earlier file is already in place when the room
    // runs out.
    if (fill)
        QVERIFY(fs.Fill());
    // 35 cues in about 10 KB: more than the room, little enough to wait in
    // the writer's buffer until the end.
    QString big;
    // Each cue is its number and a newline, a 30-character timing line, 250 x's and two newlines.
    // That is 282 characters plus 2 or 3 for the number, so 35 cues make 35 × 282 + 9 × 2 + 26 × 3
    // = 9966 ASCII characters.
    for (int i = 1; i <= 35; ++i)
        big += QStringLiteral("%1\n00:00:%2,000 --> 00:00:%2,900\n%3\n\n").arg(i).arg(i, 2, 10, QLatin1Char('0'))
                   .arg(QString(250, QLatin1Char('x')));
    // 9966 lies inside the range checked here.
    QVERIFY(big.size() > 8192 && big.size() <= 16384);
    // The big reply is scripted under a new path, so the earlier a.srt reply is not touched.
    Scripted(Script("/subtitle/big.srt", big));

    // A failed download: the previous file stays as it was, and nothing else
    // is left beside it.
    QVERIFY(R()->SaveSubtitle(m_service.Base() + "/subtitle/big.srt").isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), kSrt);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"kestusubtile.srt"});
}

// ---- history and watch progress ----

void TestRequesterOps::historyList() {
    // The list starts with one node of its own. LoadHisotryList appends the two history entries
    // after it, so 1 + 2 = 3 and the first loaded entry sits at index 1.
    QList<CNode*> list{new CFileNode};
    QCOMPARE(R()->LoadHisotryList(list), 0);
    QCOMPARE(list.size(), 3);   // the node already there stays
    auto* first = qobject_cast<CFileNode*>(list.at(1));
    QVERIFY(first);
    QCOMPARE(first->GetName(), QStringLiteral("b.mp4"));
    QCOMPARE(first->GetPickCode(), QStringLiteral("pk12"));
    QCOMPARE(first->GetHash(), QStringLiteral("S12"));
    QCOMPARE(first->GetId(), QStringLiteral("12"));
    QCOMPARE(first->GetVideoType(), 2);
    // With position 300 and play_long 300.9, the length is cut to 300. The position reaches it, so
    // the watch counts as ended.
    QCOMPARE(first->GetPlayLong(), 300);
    QCOMPARE(first->GetDuration(), 300);
    QVERIFY(first->GetWatchEnd());
    // The caller owns every node in the list, including those LoadHisotryList created.
    qDeleteAll(list);

    const QJsonObject logged = Last(m_service, QStringLiteral("/pc/history"));
    QCOMPARE(logged.value("method").toString(), QStringLiteral("GET"));
    QCOMPARE(Header(logged, "cookie"), kCookie);
    QCOMPARE(Arg(logged, "user_id"), kUser);
    QCOMPARE(Arg(logged, "action"), QStringLiteral("list"));
    QCOMPARE(Arg(logged, "category"), QStringLiteral("1"));
    QCOMPARE(Arg(logged, "offset"), QStringLiteral("0"));
    // The request asks for 115 entries starting at offset 0.
    QCOMPARE(Arg(logged, "len"), QStringLiteral("115"));
}

void TestRequesterOps::historyEntries_data() {
    QTest::addColumn<QJsonValue>("time");
    QTest::addColumn<double>("length");
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("watched");
    QTest::addColumn<int>("duration");
    QTest::addColumn<bool>("end");
    QTest::newRow("watched to the cut length") << QJsonValue(300) << 300.9 << 0 << 300 << 300 << true;
    // A negative position reads as 0 and does not end the watch.
    QTest::newRow("negative position") << QJsonValue(-5) << 100.0 << 0 << 0 << 100 << false;
    // A watch_end of 1 ends the watch at position 50 of 100, while 2 does not.
    QTest::newRow("end flag") << QJsonValue(50) << 100.0 << 1 << 50 << 100 << true;
    QTest::newRow("other flag") << QJsonValue(50) << 100.0 << 2 << 50 << 100 << false;
    // Without a time field, the position is 0.
    QTest::newRow("position absent") << QJsonValue() << 100.0 << 0 << 0 << 100 << false;
    // Numbers beyond an int count as absent: never converted.
    QTest::newRow("length out of range") << QJsonValue(300) << 1e121 << 0 << 300 << 0 << false;
    // A position of 1e300 reads as 0 rather than as a converted value.
    QTest::newRow("position out of range") << QJsonValue(1e300) << 100.0 << 0 << 0 << 100 << false;
}

void TestRequesterOps::historyEntries() {
    QFETCH(QJsonValue, time);
    QFETCH(double, length);
    QFETCH(int, flag);
    QFETCH(int, watched);
    QFETCH(int, duration);
    QFETCH(bool, end);
    // Each row builds one history entry. time is inserted only when the row gives one, so a null
    // QJsonValue leaves the field out.
    QJsonObject entry{{"file_id", "7"}, {"play_long", length}, {"watch_end", flag}};
    if (!time.isNull())
        entry.insert("time", time);
    // A scripted reply returns this single entry in place of the service's own history.
    Scripted(Script("/pc/history", QJsonObject{{"state", true}, {"data", QJsonArray{entry}}}));
    QList<CNode*> list;
    QCOMPARE(R()->LoadHisotryList(list), 0);
    QCOMPARE(list.size(), 1);
    auto* node = qobject_cast<CFileNode*>(list.first());
    QVERIFY(node);
    QCOMPARE(node->GetPlayLong(), watched);
    QCOMPARE(node->GetDuration(), duration);
    QCOMPARE(node->GetWatchEnd(), end);
    qDeleteAll(list);
}

void TestRequesterOps::historyFailures() {
    QList<CNode*> list;
    // Without a login, LoadHisotryList returns -1 before sending anything.
    Logout();
    QCOMPARE(R()->LoadHisotryList(list), -1);
    QCOMPARE(Count(m_service, QStringLiteral("/pc/history")), 0);
    Login();

    // A refused reply and text that isn't JSON both return 0. Only the HTTP 500 returns -1.
    const struct {
        const char* body;
        int status;
        int result;
    } cases[] = {{R"({"state":false,"data":[{"file_id":"1"}]})", 200, 0},
                 {"<html>", 200, 0},
                 {R"({"state":true,"data":[{"file_id":"1"}]})", 500, -1}};
    for (const auto& c : cases) {
        QVERIFY(m_service.Script({{"path", "/pc/history"}, {"body", c.body}, {"status", c.status}, {"times", 1}}));
        QCOMPARE(R()->LoadHisotryList(list), c.result);
        // The list stays empty in every case, so no entry is taken even from the refused reply
        // that carries one.
        QVERIFY(list.isEmpty());
    }
}

void TestRequesterOps::watchProcess_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("end");
    auto data = [](const char* inner) { return QStringLiteral(R"({"state":true,"data":{%1}})").arg(inner); };
    // The caller starts with 77 seconds and the end flag set.
    QTest::newRow("position and flag") << data(R"("time":120,"watch_end":false)") << 200 << 0 << 120 << false;
    // A null time leaves the caller's 77, but the flag is still read.
    QTest::newRow("time null") << data(R"("time":null,"watch_end":false)") << 200 << 0 << 77 << false;
    // An absent time sets -1, and a null flag leaves the caller's true.
    QTest::newRow("time absent, flag null") << data(R"("watch_end":null)") << 200 << 0 << -1 << true;
    // A position that isn't whole, or doesn't fit an int, also gives -1, while the true flag is
    // still taken.
    QTest::newRow("time not whole") << data(R"("time":12.5,"watch_end":true)") << 200 << 0 << -1 << true;
    QTest::newRow("time past an int") << data(R"("time":3000000000,"watch_end":true)") << 200 << 0 << -1 << true;
    QTest::newRow("time out of every range") << data(R"("time":1e121,"watch_end":true)") << 200 << 0 << -1 << true;
    // A flag that isn't a boolean reads as false, and the position 3 is taken.
    QTest::newRow("flag not a boolean") << data(R"("time":3,"watch_end":"yes")") << 200 << 0 << 3 << false;
    // A refused reply or text that isn't JSON returns 0 and leaves both outputs as the caller set
    // them.
    QTest::newRow("state false") << R"({"state":false,"data":{"time":5}})" << 200 << 0 << 77 << true;
    QTest::newRow("not json") << "<html>" << 200 << 0 << 77 << true;
    // Only the HTTP 500 returns -1.
    QTest::newRow("server error") << data(R"("time":5)") << 500 << -1 << 77 << true;
}

void TestRequesterOps::watchProcess() {
    QFETCH(QString, body);
    QFETCH(int, status);
    QFETCH(int, result);
    QFETCH(int, seconds);
    QFETCH(bool, end);
    Scripted(Script("/pc/history", body, status));
    int outSeconds = 77;
    bool outEnd = true;
    // The pick code holds a space and an ampersand. The log shows it arriving whole as pick_code,
    // so it is encoded in the query.
    QCOMPARE(R()->GetWatchProcess(QStringLiteral("pk 12&x"), outSeconds, outEnd), result);
    QCOMPARE(outSeconds, seconds);
    QCOMPARE(outEnd, end);
    const QJsonObject logged = Last(m_service, QStringLiteral("/pc/history"));
    QCOMPARE(Arg(logged, "action"), QStringLiteral("get_one"));
    QCOMPARE(Arg(logged, "pick_code"), QStringLiteral("pk 12&x"));
    QCOMPARE(Arg(logged, "user_id"), kUser);
}

void TestRequesterOps::watchRoundTrip() {
    // pk11 has no history entry at the start, so this writes progress that the next two reads must
    // find.
    QCOMPARE(R()->UpdateWatchProcess(QStringLiteral("pk11"), 95, false), 0);
    int seconds = -1;
    bool end = true;
    QCOMPARE(R()->GetWatchProcess(QStringLiteral("pk11"), seconds, end), 0);
    QCOMPARE(seconds, 95);
    QVERIFY(!end);
    QList<CNode*> list;
    QCOMPARE(R()->LoadHisotryList(list), 0);
    // The two seeded entries plus pk11 make 3.
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.first()->GetPickCode(), QStringLiteral("pk11"));   // newest first
    qDeleteAll(list);
    list.clear();

    QCOMPARE(R()->DeleteHistory(QStringLiteral("pk11")), 0);
    QCOMPARE(Arg(Last(m_service, QStringLiteral("/pc/history")), "action"), QStringLiteral("delete_one"));
    QCOMPARE(Arg(Last(m_service, QStringLiteral("/pc/history")), "pick_code"), QStringLiteral("pk11"));
    // seconds is set to 7, so a value left untouched shows the entry is gone.
    seconds = 7;
    QCOMPARE(R()->GetWatchProcess(QStringLiteral("pk11"), seconds, end), 0);
    QCOMPARE(seconds, 7);   // no entry any more

    // ClearHistory sends action delete_all, and the list then loads empty.
    QCOMPARE(R()->ClearHistory(), 0);
    QCOMPARE(Arg(Last(m_service, QStringLiteral("/pc/history")), "action"), QStringLiteral("delete_all"));
    QCOMPARE(R()->LoadHisotryList(list), 0);
    QVERIFY(list.isEmpty());

    // With a 500 scripted for the history path, delete, clear and update each return -1.
    QVERIFY(m_service.Script(Script("/pc/history", QJsonObject{{"state", true}}, 500)));
    QCOMPARE(R()->DeleteHistory(QStringLiteral("pk12")), -1);
    QCOMPARE(R()->ClearHistory(), -1);
    QCOMPARE(R()->UpdateWatchProcess(QStringLiteral("pk12"), 1, true), -1);
}

// ---- files, content check, reachability ----

void TestRequesterOps::detailInfor_data() {
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("before");   // name, pick code, hash, parent
    QTest::addColumn<QJsonObject>("script");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("after");
    const QStringList empty{"", "", "", ""};
    // The paths end in an empty file id after "0", and the parent comes out as "0".
    const QJsonObject odd{{"state", true}, {"file_name", "x"}, {"pick_code", "p"}, {"sha1", "h"},
                          {"paths", QJsonArray{QJsonObject{{"file_id", "0"}}, QJsonObject{{"file_id", ""}}}}};
    // A reply with no paths leaves the parent empty.
    const QJsonObject noPaths{{"state", true}, {"file_name", "x"}, {"pick_code", "p"}, {"sha1", "h"}};
    // An empty node takes the name, pick code, hash and parent 8 from file 12's record.
    QTest::newRow("unnamed file") << false << "12" << empty << QJsonObject() << 1
                                  << QStringList{"b.mp4", "pk12", "S12", "8"};
    // A node that already has a name keeps its own name, pick code and hash. Only its empty parent
    // is filled.
    QTest::newRow("named file keeps its data") << false << "12" << QStringList{"mine", "p0", "h0", ""}
                                               << QJsonObject() << 1 << QStringList{"mine", "p0", "h0", "8"};
    // A parent that is already set is kept, but a parent of "a_b" is replaced by 8.
    QTest::newRow("parent kept") << false << "12" << QStringList{"", "", "", "7"} << QJsonObject() << 1
                                 << QStringList{"b.mp4", "pk12", "S12", "7"};
    QTest::newRow("placeholder parent replaced") << false << "12" << QStringList{"", "", "", "a_b"} << QJsonObject()
                                                 << 1 << QStringList{"b.mp4", "pk12", "S12", "8"};
    // Folder 8 gets its name, pick code fpk8 and parent 5. No hash is filled for a folder.
    QTest::newRow("folder has no hash") << true << "8" << empty << QJsonObject() << 1
                                        << QStringList{"剧集", "fpk8", "", "5"};
    QTest::newRow("empty last path id") << false << "12" << empty << Script("/pc/category/get", odd) << 1
                                        << QStringList{"x", "p", "h", "0"};
    QTest::newRow("no paths") << false << "12" << empty << Script("/pc/category/get", noPaths) << 1
                              << QStringList{"x", "p", "h", ""};
    const QStringList known{"", "pk404", "", ""};
    // Id 404 is in no record, so the service refuses it. known holds only a pick code, to show
    // that -1 does not clear the node.
    QTest::newRow("refusal keeps the node") << false << "404" << known << QJsonObject() << -1 << known;
    QTest::newRow("not json") << false << "12" << known << Script("/pc/category/get", "<html>") << -1 << known;
    QTest::newRow("server error") << false << "12" << known << Script("/pc/category/get", noPaths, 500) << -1
                                  << known;
}

void TestRequesterOps::detailInfor() {
    QFETCH(bool, folder);
    QFETCH(QString, id);
    QFETCH(QStringList, before);
    QFETCH(QJsonObject, script);
    QFETCH(int, result);
    QFETCH(QStringList, after);
    Scripted(script);
    // Both nodes exist in every row. The hash is set and read on the file node only, so in a
    // folder row it must stay as it was set.
    CDirNode dir;
    CFileNode file;
    CNode* node = folder ? static_cast<CNode*>(&dir) : &file;
    node->SetId(id);
    node->SetName(before.at(0));
    node->SetPickCode(before.at(1));
    file.SetHash(before.at(2));
    node->SetParent(before.at(3));
    QCOMPARE(R()->GetDetailInfor(node), result);
    QCOMPARE(node->GetName(), after.at(0));
    QCOMPARE(node->GetPickCode(), after.at(1));
    QCOMPARE(file.GetHash(), folder ? before.at(2) : after.at(2));
    QCOMPARE(node->GetParent(), after.at(3));
    const QJsonObject logged = Last(m_service, QStringLiteral("/pc/category/get"));
    QCOMPARE(logged.value("method").toString(), QStringLiteral("GET"));
    QCOMPARE(Arg(logged, "cid"), id);
    QCOMPARE(Header(logged, "cookie"), kCookie);
}

void TestRequesterOps::detailWithoutLogin() {
    // Without a login, both a real node and a null pointer return -1, and nothing is sent.
    Logout();
    CFileNode file;
    file.SetId(QStringLiteral("12"));
    QCOMPARE(R()->GetDetailInfor(&file), -1);
    QCOMPARE(R()->GetDetailInfor(nullptr), -1);
    QVERIFY(file.GetName().isEmpty());
    QCOMPARE(Count(m_service, QStringLiteral("/pc/category/get")), 0);
}

void TestRequesterOps::deleteFiles_data() {
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QJsonObject>("script");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("sent");
    // thousand holds file 31 and 999 ids that no record has, 1000 in all. The 1001 row appends 32
    // to it only after the 1000 row has taken its copy.
    QStringList thousand{QStringLiteral("31")};
    for (int i = 1; i < 1000; ++i)
        thousand << QStringLiteral("x%1").arg(i);
    // An empty list returns true without a request and leaves the message as "before".
    QTest::newRow("none") << QStringList() << QJsonObject() << true << "before" << false;
    QTest::newRow("two") << QStringList{"31", "32"} << QJsonObject() << true << "" << true;
    // An unknown id returns false with the service's message.
    QTest::newRow("unknown") << QStringList{"nope"} << QJsonObject() << false << "文件不存在" << true;
    QTest::newRow("exactly 1000") << thousand << QJsonObject() << true << "" << true;
    // 1001 ids are refused before anything is sent, with a message set by the client.
    QTest::newRow("1001") << (thousand << QStringLiteral("32")) << QJsonObject() << false
                          << "删除文件(夹)个数不能超过1000!" << false;
    // Failures other than a refusal return false and leave the message as "before".
    QTest::newRow("not json") << QStringList{"31"} << Script("/pc/rb/delete", "<html>") << false << "before" << true;
    QTest::newRow("server error") << QStringList{"31"}
                                  << Script("/pc/rb/delete", QJsonObject{{"state", true}}, 500) << false << "before"
                                  << true;
}

void TestRequesterOps::deleteFiles() {
    QFETCH(QStringList, ids);
    QFETCH(QJsonObject, script);
    QFETCH(bool, result);
    QFETCH(QString, message);
    QFETCH(bool, sent);
    Scripted(script);
    QString out = QStringLiteral("before");
    QCOMPARE(R()->DeleteFiles(ids, out), result);
    QCOMPARE(out, message);
    const QJsonArray logged = m_service.Requests(QStringLiteral("/pc/rb/delete"));
    QCOMPARE(logged.size(), sent ? 1 : 0);
    if (!sent)
        return;
    const QJsonObject req = logged.first().toObject();
    QCOMPARE(req.value("method").toString(), QStringLiteral("POST"));
    QCOMPARE(Header(req, "content-type"), kTypedForm);
    QCOMPARE(Form(req, "user_id"), kUser);
    // All the ids go in one file_ids field, joined by commas.
    QCOMPARE(Form(req, "file_ids"), ids.join(','));
    if (result) {
        // Gone from the service: its details are refused now.
        CFileNode file;
        file.SetId(ids.first());
        QCOMPARE(R()->GetDetailInfor(&file), -1);
    }
}

void TestRequesterOps::forbidden_data() {
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QJsonObject>("script");
    QTest::addColumn<bool>("blocked");        // by the players' rule
    QTest::addColumn<bool>("photoBlocked");   // by the photo viewer's: every code but 0
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("texts");   // msg, appeal ids, label
    auto verdict = [](int code, const QString& msg) {
        return Script("/pc/ufile/supervision", QJsonObject{{"state", true}, {"code", code}, {"msg", msg},
                                                            {"data", QJsonObject{{"appeal_unique_ids", "A"},
                                                                                 {"label", "L"}}}});
    };
    // unchanged holds the values the caller passes in, for rows where the outputs are left alone.
    const QStringList unchanged{"m0", "a0", "l0"};
    QTest::newRow("not blocked") << "pk11" << QJsonObject() << false << false << 0 << QStringList{"", "", ""};
    // pk13's seeded supervision entry supplies code 2003 and its message, appeal ids and label.
    QTest::newRow("2003 from the data") << "pk13" << QJsonObject() << true << true << 2003 << QStringList{"违规", "A1", "L1"};
    // Code 430004 blocks only under the photo viewer's rule. The players' rule lets it through but
    // still passes the code and texts back.
    QTest::newRow("430004 with text") << "pk11" << verdict(430004, "提示") << false << true << 430004
                                      << QStringList{"提示", "A", "L"};
    QTest::newRow("2002") << "pk11" << verdict(2002, "M") << true << true << 2002 << QStringList{"M", "A", "L"};
    // Code 1 with an empty message still blocks under both rules, and the message stays empty.
    QTest::newRow("other code without text") << "pk11" << verdict(1, "") << true << true << 1 << QStringList{"", "A", "L"};
    // Text that isn't JSON, or an HTTP 500, returns false with code -1 and leaves the caller's
    // texts untouched.
    QTest::newRow("not json") << "pk11" << Script("/pc/ufile/supervision", "<html>") << false << false << -1
                          << unchanged;
    QTest::newRow("server error") << "pk11" << Script("/pc/ufile/supervision", QJsonObject{{"code", 2003}}, 500)
                                  << false << false << -1 << unchanged;
    // An empty pick code returns false without sending a request.
    QTest::newRow("empty pick code") << "" << QJsonObject() << false << false << -1 << unchanged;
}

void TestRequesterOps::forbidden() {
    QFETCH(QString, pick);
    QFETCH(QJsonObject, script);
    QFETCH(bool, blocked);
    QFETCH(bool, photoBlocked);
    QFETCH(int, code);
    QFETCH(QStringList, texts);
    Scripted(script);
    // Each program's build of the client, in turn.
    const QVector<QPair<Requester::Options, bool>> builds{{Requester::Options::Video(), blocked},
                                                          {Requester::Options::Music(), blocked},
                                                          {Requester::Options::Photo(), photoBlocked}};
    // The same script answers all three builds, so the log ends with three requests.
    for (const auto& [options, expected] : builds) {
        Requester::SetOptions(options);
        int outCode = -1;
        QString msg = QStringLiteral("m0"), appeal = QStringLiteral("a0"), label = QStringLiteral("l0");
        QCOMPARE(R()->IsForbidden(pick, outCode, msg, appeal, label), expected);
        QCOMPARE(outCode, code);
        QCOMPARE((QStringList{msg, appeal, label}), texts);
    }
    // Puts the video options back before the log checks.
    Requester::SetOptions(Requester::Options::Video());
    const QJsonArray logged = m_service.Requests(QStringLiteral("/pc/ufile/supervision"));
    // One request per build, and none for an empty pick code.
    QCOMPARE(logged.size(), pick.isEmpty() ? 0 : builds.size());
    if (pick.isEmpty())
        return;
    const QJsonObject req = logged.first().toObject();
    QCOMPARE(req.value("method").toString(), QStringLiteral("POST"));
    // This request's content type has no charset, unlike the subtitle and delete requests.
    QCOMPARE(Header(req, "content-type"), kUrlForm);
    QCOMPARE(Header(req, "cookie"), kCookie);
    QCOMPARE(Form(req, "module"), QStringLiteral("10"));
    QCOMPARE(Form(req, "pickcode"), pick);
    QCOMPARE(Form(req, "preview_type"), QStringLiteral("pic"));
}

// The first probe of the process fails; the answer is kept for 5 s.
void TestRequesterOps::online() {
    const QString probe = QStringLiteral("/3.0/getuploadinfo.php");
    // The 503 makes the first probe fail. IsOnline and CUtility::IsPlayConnected both report
    // offline from that single probe, as the count of 1 shows.
    QVERIFY(m_service.Script(Script(probe, QJsonObject{{"state", false}}, 503)));
    QVERIFY(!R()->IsOnline());
    QVERIFY(!CUtility::IsPlayConnected());
    QCOMPARE(Count(m_service, probe), 1);
    const QJsonObject logged = Last(m_service, probe);
    QCOMPARE(logged.value("method").toString(), QStringLiteral("GET"));
    QCOMPARE(Arg(logged, "src"), QStringLiteral("player"));

    // Reset drops the failing script, and the 5100 ms wait runs past the 5 s during which the
    // answer is kept.
    QVERIFY(m_service.Reset());
    QTest::qWait(5100);
    QVERIFY(CUtility::IsPlayConnected());
    QVERIFY(R()->IsOnline());
    // The count is 1 again after Reset, so the two checks after the wait share a single new probe.
    QCOMPARE(Count(m_service, probe), 1);
}

void TestRequesterOps::listing() {
    // quit is passed by address and read through that pointer, which is why it is volatile.
    volatile bool quit = false;
    CDirNode dir;
    // Folder 9 holds subfolder 91 and 150 files, 151 children in all. They come as 100 and then
    // 51, which takes two page requests.
    QCOMPARE(R()->GetDirNode(QStringLiteral("9"), 0, dir, &quit), 1);
    QCOMPARE(dir.GetId(), QStringLiteral("9"));
    QCOMPARE(dir.GetTotal(), 151);
    QCOMPARE(dir.Children().size(), 151);
    // The subfolder comes first, with type 0.
    const CNode* sub = dir.Children().first();
    QCOMPARE(sub->GetType(), 0);
    QCOMPARE(sub->GetName(), QStringLiteral("子目录"));
    QCOMPARE(sub->GetId(), QStringLiteral("91"));
    QCOMPARE(sub->GetParent(), QStringLiteral("9"));
    QCOMPARE(sub->GetPickCode(), QStringLiteral("fpk91"));
    auto* last = qobject_cast<const CFileNode*>(dir.Children().last());
    QVERIFY(last);
    QCOMPARE(last->GetName(), QStringLiteral("v149.mp4"));
    // v149.mp4 is generated file 1149, hence hash S1149 and size 5000000000 + 149.
    QCOMPARE(last->GetHash(), QStringLiteral("S1149"));
    QCOMPARE(last->GetSize(), 5000000149LL);
    QCOMPARE(last->GetThumbUrl(), m_service.Base() + "/thumb/149");
    // Page 1 is the second page, counting from 0.
    QCOMPARE(last->GetPage(), 1);
    const QJsonArray pages = m_service.Requests(QStringLiteral("/pc/ufile/files"));
    QCOMPARE(pages.size(), 2);
    // The second request starts at offset 100 with limit 100, sorted by file_name.
    QCOMPARE(Arg(pages.at(1).toObject(), "offset"), QStringLiteral("100"));
    QCOMPARE(Arg(pages.at(1).toObject(), "limit"), QStringLiteral("100"));
    QCOMPARE(Arg(pages.at(1).toObject(), "cid"), QStringLiteral("9"));
    QCOMPARE(Arg(pages.at(1).toObject(), "o"), QStringLiteral("file_name"));
    QCOMPARE(Arg(pages.at(1).toObject(), "user_id"), kUser);

    // A stop before the first page sends nothing; a failing page is tried twice.
    quit = true;
    CDirNode stopped;
    // With quit set before the call, GetDirNode returns 0, and the log still holds only the two
    // earlier requests.
    QCOMPARE(R()->GetDirNode(QStringLiteral("9"), 0, stopped, &quit), 0);
    QCOMPARE(m_service.Requests(QStringLiteral("/pc/ufile/files")).size(), 2);
    // The log grows from 2 to 4 requests for this one page, and no children are added.
    QVERIFY(m_service.Script(Script("/pc/ufile/files", QJsonObject{{"errno", 0}}, 500)));
    CDirNode failed;
    QCOMPARE(R()->LoadPage(QStringLiteral("9"), 0, failed), 0);
    QCOMPARE(m_service.Requests(QStringLiteral("/pc/ufile/files")).size(), 4);
    QVERIFY(failed.Children().isEmpty());
    // A nonzero errno makes ParseDir return -1 and leaves the total at 0, even though the reply
    // has a count of 5.
    QCOMPARE(R()->ParseDir(R"({"errno":20130827,"count":5})", QStringLiteral("9"), 0, failed), -1);
    QCOMPARE(failed.GetTotal(), 0);
}

void TestRequesterOps::smallHelpers() {
    // A URL ending in .m3u8 counts as supported.
    QVERIFY(R()->IsSegmentSupported(QStringLiteral("http://x/y.m3u8")));
    // A relative path that climbs out of its folder, and an empty path, are both reported as not
    // existing.
    QVERIFY(!R()->IsExsit(QStringLiteral("../../etc/passwd")));
    QVERIFY(!R()->IsExsit(QString()));
    QByteArray ok = R"({"state":true,"data":"P"})";
    QByteArray refused = R"({"state":false,"error":"E"})";
    QByteArray garbage = "<html>";
    QString param, message;
    // A successful reply puts its data into param as decode=P.
    QCOMPARE(R()->ParsePlay(ok, param, message), 1);
    QCOMPARE(param, QStringLiteral("decode=P"));   // never the login cookie
    // A refused reply still returns 1, with the error text moved into message.
    QCOMPARE(R()->ParsePlay(refused, param, message), 1);
    QCOMPARE(message, QStringLiteral("E"));
    // Text that isn't JSON returns -1.
    QCOMPARE(R()->ParsePlay(garbage, param, message), -1);
    QString text = QStringLiteral("kept");
    // A JSON array in place of an object returns false and leaves the text as it was passed in.
    QVERIFY(!ParseDeleteFolderResponse("[1]", text));
    QCOMPARE(text, QStringLiteral("kept"));
}

void TestRequesterOps::destroyInstance() {
    // After the singleton is destroyed, fetching it again must give an instance that can still
    // read pk12's subtitles.
    Requester* before = R();
    Requester::destroyInstance();
    Requester* after = R();
    QVERIFY(after);
    Q_UNUSED(before);
    QList<Subtitle> subs;
    QCOMPARE(after->GetSubtitle(QStringLiteral("pk12"), subs), 1);
}

QTEST_GUILESS_MAIN(TestRequesterOps)
#include "tst_requesterops.moc"
