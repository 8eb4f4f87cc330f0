// The play-URL thread against the stand-in service: the requests of a first
// pass, a watch-position lookup that failed asked again until it is read,
// the 10-s throttle and the ageing of play parameters (with the
// thread's clock moved by the test), the batch push, the content-check
// record, the too-large errors and stopping while a request hangs; the
// music player's pass, and its request for a song no longer current given
// up.
#include "clientfixture.h"
#include "dirnode.h"
#include "filenode.h"
#include "fileurlthread.h"
#include "playerror.h"
#include "requester.h"
#include "supervisionrecord.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QtTest>

using namespace ClientFixture;

namespace {
const QString kPlay = QStringLiteral("/pc/video/play");
const QString kCheck = QStringLiteral("/api/1.0/pc/1.0/trans_code/check_transcode_job");
const QString kCheckPick = QStringLiteral("/pc/ufile/supervision");
const QString kDetail = QStringLiteral("/pc/category/get");
const QString kList = QStringLiteral("/pc/video/is_transcoded");
const QString kPush = QStringLiteral("/pc/video/batch_push");
const QString kHistory = QStringLiteral("/pc/history");
const QString kMusic = QStringLiteral("/pc/music/musicplay");

// Fast passes and a clock the test can move: an offset from the real
// clock, or a fixed time when `fixedMs` is set.
class TestThread : public CFileUrlThread {
public:
    explicit TestThread(int passMs = 50) : CFileUrlThread(passMs) {}
    // Stopped here, before NowMs stops being this class's.
    ~TestThread() override {
        Quit();
        wait();
    }
    std::atomic<qint64> offsetMs{0};
    std::atomic<qint64> fixedMs{0};

protected:
    qint64 NowMs() const override {
        const qint64 fixed = fixedMs.load();
        return fixed ? fixed : QDateTime::currentMSecsSinceEpoch() + offsetMs.load();
    }
};

QJsonObject File(const QString& id, const QString& parent) {
    return {{"id", id}, {"pick", "pk" + id}, {"sha1", "S" + id}, {"name", id + ".mp4"}, {"parent", parent}};
}

// The play list: files 11 to 15 of folder 5 (12 and 15 without a hash) or
// files 21 to 23 of folder 7.
void Folder(const QString& id, const QStringList& files, const QStringList& withoutHash = {}) {
    CDirNode dir;
    dir.SetId(id);
    for (const QString& f : files) {
        CFileNode file;
        file.SetId(f);
        file.SetPickCode("pk" + f);
        if (!withoutHash.contains(f))
            file.SetHash("S" + f);
        dir.AppendChild(&file);
    }
    DataCenter::getInstance()->SetDir(dir);
}

int LastError(QString* text = nullptr) {
    QString msg;
    const int code = DataCenter::getInstance()->GetLastError(msg);
    if (text)
        *text = msg;
    return code;
}

QString StoredParam(const QString& id, qint64* time = nullptr) {
    QString param;
    qint64 t = 0;
    DataCenter::getInstance()->GetParam(id, param, t);
    if (time)
        *time = t;
    return param;
}
}   // namespace

class TestFileUrlThread : public QObject {
    Q_OBJECT

    StandinService m_service;

    // Runs a fresh thread for folder 5 with `current` playing.
    std::unique_ptr<TestThread> Start(const QString& current, const QString& folder = QStringLiteral("5")) {
        DataCenter::getInstance()->SetCurrentId(current);
        auto thread = std::make_unique<TestThread>();
        thread->SetNode(folder);
        return thread;
    }
    // Lets a few passes go by.
    static void Passes() { QTest::qWait(300); }

private slots:
    void initTestCase();
    void init();
    void firstPass();
    void sameFolderKeepsRunning();
    void throttle();
    void ageing_data();
    void ageing();
    void batchPush_data();
    void batchPush();
    void blocked_data();
    void blocked();
    void tooLarge_data();
    void tooLarge();
    void detailReply_data();
    void detailReply();
    void listFailures();
    void watchLookupRetried_data();
    void watchLookupRetried();
    void stopWhileHanging_data();
    void stopWhileHanging();
    void musicPass();
    void musicGivesUpStaleRequest();
    void musicWokenForANewSong();
};

void TestFileUrlThread::initTestCase() {
    const QJsonArray definitions{QJsonObject{{"url", "{base}/media/a.mp4"}, {"definition", 2}, {"title", "高清"}}};
    QJsonArray files;
    for (const char* id : {"11", "12", "13", "14", "15"})
        files << File(id, "5");
    for (const char* id : {"21", "22", "23"})
        files << File(id, "7");
    const QJsonObject state{
        {"users", Users()},
        {"files", files},
        {"folders", QJsonArray{QJsonObject{{"id", "5"}, {"name", "电影"}, {"parent", "0"}},
                               QJsonObject{{"id", "7"}, {"name", "剧集"}, {"parent", "0"}}}},
        {"play", QJsonObject{{"pk11", definitions}, {"pk12", definitions}, {"pk15", definitions}}},
        {"music", QJsonObject{{"pk11", QJsonObject{{"url", "{base}/media/a.mp3"}}},
                              {"pk13", QJsonObject{{"error", "版权受限"}}},
                              {"pk14", QJsonObject{{"url", "{base}/media/b.mp3"}}}}},
        {"transcode", QJsonObject{{"S13", QJsonObject{{"status", 1}, {"count", 4}}},
                                  {"S14", QJsonObject{{"status", 125}}},
                                  {"S21", QJsonObject{{"status", 0}}},
                                  {"S22", QJsonObject{{"status", 0}}},
                                  {"S23", QJsonObject{{"status", 0}}}}},
        {"history", QJsonArray{QJsonObject{{"file_id", "12"}, {"pick_code", "pk12"}, {"time", 42},
                                           {"play_long", 600}, {"watch_end", 0}}}}};
    QVERIFY2(m_service.Start(state), qPrintable(m_service.Error()));
    QVERIFY(m_service.UseForClient({QStringLiteral("timeout_ms=20000")}));
    Login();
}

void TestFileUrlThread::init() {
    QVERIFY(m_service.Reset());
    Folder(QStringLiteral("5"), {"11", "12", "13", "14", "15"}, {"12", "15"});
    DataCenter* dc = DataCenter::getInstance();
    dc->SetLastError(PLAY_ERROR_NONE, QString());
    dc->SetTranscodeInfor(QString(), 0, 0, 0, 0, 0);
}

// File 12 has no hash and was never watched: every step runs, in order,
// once; afterwards its fresh parameter needs no request.
void TestFileUrlThread::firstPass() {
    auto thread = Start(QStringLiteral("12"));
    QTRY_VERIFY(!StoredParam(QStringLiteral("12")).isEmpty());
    Passes();
    QCOMPARE(Paths(m_service), (QStringList{kList, kDetail, kCheckPick, kHistory, kPlay, kCheck}));
    QCOMPARE(Arg(Last(m_service, kDetail), "cid"), QStringLiteral("12"));
    QCOMPARE(Form(Last(m_service, kCheckPick), "pickcode"), QStringLiteral("pk12"));
    QCOMPARE(Arg(Last(m_service, kHistory), "action"), QStringLiteral("get_one"));
    QCOMPARE(Arg(Last(m_service, kCheck), "sha1"), QStringLiteral("S12"));

    DataCenter* dc = DataCenter::getInstance();
    QString sha1, pick;
    dc->GetSha1(QStringLiteral("12"), sha1);
    dc->GetPickCode(QStringLiteral("12"), pick);
    QCOMPARE(sha1, QStringLiteral("S12"));
    QCOMPARE(pick, QStringLiteral("pk12"));
    int seconds = -1;
    bool end = true;
    dc->GetWatchTime(QStringLiteral("12"), seconds, end);
    QCOMPARE(seconds, 42);
    QVERIFY(!end);
    QString recordId;
    int count = -1, time = -1, priority = -1, status = -1, result = -1;
    dc->GetTranscodeInfor(recordId, count, time, priority, status, result);
    QCOMPARE(recordId, QStringLiteral("12"));
    QCOMPARE(status, 2);
    QCOMPARE(LastError(), int(PLAY_ERROR_NONE));
}

void TestFileUrlThread::watchLookupRetried_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("status");      // of the first lookup's answer; 0 as the service answers
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("lookups");
    QTest::addColumn<int>("seconds");     // the position known at last
    QTest::newRow("server error") << "12" << 500 << "x" << 2 << 42;
    QTest::newRow("unreadable answer") << "12" << 200 << "<html>" << 2 << 42;
    QTest::newRow("no position stored") << "11" << 0 << "" << 1 << -1;
}

// A lookup of the watch position whose answer was not read leaves the
// position unknown, and it is asked for again 3 s later (the parameter is
// fresh by then); an answer that no position is stored is not asked again.
void TestFileUrlThread::watchLookupRetried() {
    QFETCH(QString, file);
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(int, lookups);
    QFETCH(int, seconds);
    if (status != 0) {
        QVERIFY(m_service.Script({{"path", kHistory}, {"query", QJsonObject{{"action", "get_one"}}},
                                  {"status", status}, {"body", body}, {"times", 1}}));
    }
    DataCenter* dc = DataCenter::getInstance();
    auto thread = Start(file);
    QTRY_VERIFY(!StoredParam(file).isEmpty());
    Passes();
    QCOMPARE(dc->IsWatchKnown(file), status == 0);
    thread->offsetMs += CFileUrlThread::kWatchRetryMs;
    QTRY_VERIFY(dc->IsWatchKnown(file));
    Passes();
    int asked = 0;
    for (const QJsonValue& r : m_service.Requests(kHistory))
        asked += Arg(r.toObject(), "action") == QLatin1String("get_one");
    QCOMPARE(asked, lookups);
    int watched = 0;
    bool end = true;
    dc->GetWatchTime(file, watched, end);
    QCOMPARE(watched, seconds);
    QVERIFY(!end);
}

// Another file of the same folder: no restart, the new file is asked
// about at the next pass.
void TestFileUrlThread::sameFolderKeepsRunning() {
    auto thread = Start(QStringLiteral("11"));
    QTRY_VERIFY(!StoredParam(QStringLiteral("11")).isEmpty());
    DataCenter::getInstance()->SetCurrentId(QStringLiteral("15"));
    thread->SetNode(QStringLiteral("5"));
    QTRY_VERIFY(!StoredParam(QStringLiteral("15")).isEmpty());
    QCOMPARE(Count(m_service, kList), 1);
    QCOMPARE(Count(m_service, kPlay), 2);
    QVERIFY(thread->isRunning());
}

// File 13 is queued: its play request is refused and the file is asked
// about again only after 10 s, without a play request while queued.
void TestFileUrlThread::throttle() {
    auto thread = Start(QStringLiteral("13"));
    QTRY_COMPARE(Count(m_service, kCheck), 1);
    QTRY_COMPARE(LastError(), int(PLAY_ERROR_TRANSCODING));
    Passes();
    QCOMPARE(Count(m_service, kCheckPick), 1);
    QCOMPARE(Count(m_service, kPlay), 1);

    thread->offsetMs = 8000;
    Passes();
    QCOMPARE(Count(m_service, kCheck), 1);
    thread->offsetMs = 10000;
    QTRY_COMPARE(Count(m_service, kCheck), 2);
    Passes();
    QCOMPARE(Count(m_service, kCheckPick), 2);
    QCOMPARE(Count(m_service, kCheck), 2);
    QCOMPARE(Count(m_service, kPlay), 1);
    QCOMPARE(Count(m_service, kHistory), 1);
}

void TestFileUrlThread::ageing_data() {
    QTest::addColumn<int>("age");
    QTest::addColumn<int>("plays");
    QTest::newRow("1800 s: still fresh") << 1800 << 1;
    QTest::newRow("1801 s: fetched again") << 1801 << 2;
}

void TestFileUrlThread::ageing() {
    QFETCH(int, age);
    QFETCH(int, plays);
    auto thread = Start(QStringLiteral("11"));
    qint64 stamped = 0;
    QTRY_VERIFY(!StoredParam(QStringLiteral("11"), &stamped).isEmpty());
    thread->fixedMs = (stamped + age) * 1000 + 999;
    QTRY_COMPARE(Count(m_service, kPlay), plays);
    Passes();
    QCOMPARE(Count(m_service, kPlay), plays);
    if (plays == 1)
        QVERIFY(!StoredParam(QStringLiteral("11")).isEmpty());
}

void TestFileUrlThread::batchPush_data() {
    QTest::addColumn<QJsonObject>("script");
    QTest::addColumn<QString>("pushed");
    QTest::newRow("three untranscoded") << QJsonObject() << "21,22,23";
    QTest::newRow("count without ids") << QJsonObject{{"path", kList},
                                                      {"body", QJsonObject{{"state", 1}, {"count", 2},
                                                                           {"data", QJsonArray()}}}}
                                       << "";
}

// The list is read once at the start and once for the push; the push is
// made once.
void TestFileUrlThread::batchPush() {
    QFETCH(QJsonObject, script);
    QFETCH(QString, pushed);
    if (!script.isEmpty())
        QVERIFY(m_service.Script(script));
    Folder(QStringLiteral("7"), {"21", "22", "23"});
    auto thread = Start(QStringLiteral("21"), QStringLiteral("7"));
    QTRY_COMPARE(Count(m_service, kList), 1);
    QTRY_VERIFY(DataCenter::getInstance()->GetNoTransNum() > 0);
    DataCenter::getInstance()->SetPushAll(true);
    QTRY_COMPARE(Count(m_service, kList), 2);
    Passes();
    QCOMPARE(Count(m_service, kList), 2);
    QCOMPARE(Count(m_service, kPush), pushed.isEmpty() ? 0 : 1);
    if (!pushed.isEmpty())
        QCOMPARE(Form(Last(m_service, kPush), "file_ids"), pushed);
}

void TestFileUrlThread::blocked_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("plays");
    QTest::newRow("2003") << 2003 << "违规" << int(PLAY_ERROR_FORBIDDEN) << "违规@@@2003@@@15@@@S15@@@A@@@L" << 0;
    QTest::newRow("2002") << 2002 << "违规" << int(PLAY_ERROR_FORBIDDEN) << "违规@@@2002@@@15@@@S15@@@A@@@L" << 0;
    // A text that carries the separator changes neither the code nor the
    // appeal ids.
    QTest::newRow("2002, text mimicking an appealable record")
        << 2002 << "违规@@@2003@@@15@@@S15@@@forged@@@X" << int(PLAY_ERROR_FORBIDDEN)
        << "违规%40%40%402003%40%40%4015%40%40%40S15%40%40%40forged%40%40%40X@@@2002@@@15@@@S15@@@A@@@L" << 0;
    QTest::newRow("2003, text ending in @ and with %") << 2003 << "100% 违规@" << int(PLAY_ERROR_FORBIDDEN)
                                                        << "100%25 违规%40@@@2003@@@15@@@S15@@@A@@@L" << 0;
    QTest::newRow("blocked without text") << 1 << "" << int(PLAY_ERROR_FORBIDDEN) << "" << 0;
    QTest::newRow("other code with text") << 5 << "T" << int(PLAY_ERROR_MESSAGE) << "T" << 0;
    QTest::newRow("not blocked, with text") << 0 << "T" << int(PLAY_ERROR_NONE) << "" << 1;
}

// File 15 has no hash yet: the details give it, and the record carries it.
void TestFileUrlThread::blocked() {
    QFETCH(int, code);
    QFETCH(QString, msg);
    QFETCH(int, error);
    QFETCH(QString, text);
    QFETCH(int, plays);
    QVERIFY(m_service.Script({{"path", kCheckPick},
                              {"body", QJsonObject{{"state", true}, {"code", code}, {"msg", msg},
                                                   {"data", QJsonObject{{"appeal_unique_ids", "A"},
                                                                        {"label", "L"}}}}}}));
    DataCenter::getInstance()->SetLastError(PLAY_ERROR_LOAD, QStringLiteral("old"));
    auto thread = Start(QStringLiteral("15"));
    QTRY_COMPARE(Count(m_service, kCheckPick), 1);
    QTRY_COMPARE(LastError(), error);
    Passes();
    QString shown;
    QCOMPARE(LastError(&shown), error);
    QCOMPARE(shown, text);
    if (error == PLAY_ERROR_FORBIDDEN && !text.isEmpty()) {
        // What the error display reads back: the service's text and code.
        const SupervisionRecord record = SupervisionRecord::Parse(shown);
        QCOMPARE(record.message, msg);
        QCOMPARE(record.code, code);
        QCOMPARE(record.appealIds, QStringLiteral("A"));
    }
    QCOMPARE(Count(m_service, kPlay), plays);
    QCOMPARE(Count(m_service, kCheck), plays);
}

void TestFileUrlThread::tooLarge_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("125") << 125;
    QTest::newRow("126") << 126;
}

// The first query reports it; later ones end after the content check.
void TestFileUrlThread::tooLarge() {
    QFETCH(int, status);
    QVERIFY(m_service.Admin("state", "POST", QJsonObject{{"transcode", QJsonObject{{"S14", QJsonObject{
                                                                          {"status", status}}}}}})
                .value("ok")
                .toBool());
    auto thread = Start(QStringLiteral("14"));
    QTRY_COMPARE(LastError(), int(PLAY_ERROR_TOO_LARGE));
    QString text;
    LastError(&text);
    QCOMPARE(text, QStringLiteral("文件大小超出转码限制，取消转码"));
    QCOMPARE(Count(m_service, kCheck), 1);

    thread->offsetMs = 11000;
    QTRY_COMPARE(Count(m_service, kCheckPick), 2);
    Passes();
    QCOMPARE(Count(m_service, kCheck), 1);
    QCOMPARE(Count(m_service, kPlay), 1);
}

void TestFileUrlThread::detailReply_data() {
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("checks");   // content checks made
    QTest::newRow("refusal") << QJsonObject{{"state", false}, {"error", "文件不存在"}} << int(PLAY_ERROR_NETWORK) << 0;
    QTest::newRow("answer without codes")
        << QJsonObject{{"state", true}, {"file_name", "x"}, {"pick_code", ""}, {"sha1", ""}}
        << int(PLAY_ERROR_NONE) << 1;
}

// A detail reply never blanks the pick code the file already has.
void TestFileUrlThread::detailReply() {
    QFETCH(QJsonObject, body);
    QFETCH(int, error);
    QFETCH(int, checks);
    QVERIFY(m_service.Script({{"path", kDetail}, {"body", body}}));
    auto thread = Start(QStringLiteral("15"));
    QTRY_COMPARE(Count(m_service, kDetail), 1);
    Passes();
    QCOMPARE(LastError(), error);
    QString pick;
    DataCenter::getInstance()->GetPickCode(QStringLiteral("15"), pick);
    QCOMPARE(pick, QStringLiteral("pk15"));
    QCOMPARE(Count(m_service, kCheckPick), checks);
    if (checks)
        QCOMPARE(Form(Last(m_service, kCheckPick), "pickcode"), QStringLiteral("pk15"));
}

// Three failed reads end the loop; the next play request restarts it, for
// the same folder too.
void TestFileUrlThread::listFailures() {
    QVERIFY(m_service.Script({{"path", kList}, {"status", 500}, {"body", "{}"}, {"times", 3}}));
    auto thread = Start(QStringLiteral("11"));
    QTRY_VERIFY(thread->isFinished());
    QCOMPARE(Count(m_service, kList), 3);
    QCOMPARE(Paths(m_service).size(), 3);
    QCOMPARE(LastError(), int(PLAY_ERROR_PLAY_INFO));

    thread->SetNode(QStringLiteral("5"));
    QTRY_VERIFY(!StoredParam(QStringLiteral("11")).isEmpty());
    QCOMPARE(Count(m_service, kList), 4);
}

void TestFileUrlThread::stopWhileHanging_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("newFolder");   // stopped by SetNode, else by Quit
    QTest::newRow("details, Quit") << kDetail << false;
    QTest::newRow("transcoding state, Quit") << kCheck << false;
    QTest::newRow("play, SetNode") << kPlay << true;
}

// A request that never gets an answer ends as soon as the thread is told
// to stop; the stop sets no error and leaves no loop running.
void TestFileUrlThread::stopWhileHanging() {
    QFETCH(QString, path);
    QFETCH(bool, newFolder);
    QVERIFY(m_service.Script({{"path", path}, {"never_answer", true}, {"times", 1}}));
    auto thread = Start(QStringLiteral("12"));
    QTRY_COMPARE(Count(m_service, path), 1);
    const int error = LastError();
    QElapsedTimer timer;
    timer.start();
    if (newFolder) {
        Folder(QStringLiteral("7"), {"21", "22", "23"});
        DataCenter::getInstance()->SetCurrentId(QStringLiteral("21"));
        thread->SetNode(QStringLiteral("7"));
        QVERIFY(timer.elapsed() < CFileUrlThread::kStopWaitMs);
        QVERIFY(thread->isRunning());
        QTRY_COMPARE(Arg(Last(m_service, kCheck), "sha1"), QStringLiteral("S21"));
    } else {
        thread->Quit();
        QVERIFY(thread->wait(CFileUrlThread::kStopWaitMs));
        QVERIFY(timer.elapsed() < CFileUrlThread::kStopWaitMs);
        QVERIFY(thread->isFinished());
        QCOMPARE(LastError(), error);
    }
    thread.reset();
}

// The music build asks only the content check and the music play
// endpoint: no untranscoded list, watch position or transcoding state. A
// URL is kept for good (no ageing); a refused song is asked again only
// after 10 s, and only once its refusal is no longer the last error (the
// window moved on from it, or it was chosen again).
void TestFileUrlThread::musicPass() {
    Requester::SetOptions(Requester::Options::Music());
    DataCenter::getInstance()->SetCurrentId(QStringLiteral("11"));
    auto thread = std::make_unique<TestThread>();
    thread->SetOptions(CFileUrlThread::Options::Music());
    thread->SetNode(QStringLiteral("5"));
    QTRY_COMPARE(StoredParam(QStringLiteral("11")), m_service.Base() + QStringLiteral("/media/a.mp3"));
    Passes();
    QCOMPARE(Count(m_service, kMusic), 1);
    QCOMPARE(Count(m_service, kCheckPick), 1);
    for (const QString& path : {kList, kHistory, kPlay, kCheck, kPush})
        QCOMPARE(Count(m_service, path), 0);
    thread->offsetMs = 7200 * 1000;   // two hours later the URL still serves
    Passes();
    QCOMPARE(Count(m_service, kMusic), 1);

    DataCenter::getInstance()->SetCurrentId(QStringLiteral("13"));
    QTRY_COMPARE(Count(m_service, kMusic), 2);
    QString message;
    QTRY_COMPARE(LastError(&message), int(PLAY_ERROR_TRANSCODING));
    QCOMPARE(message, QStringLiteral("版权受限"));
    Passes();
    QCOMPARE(Count(m_service, kMusic), 2);
    thread->offsetMs += CFileUrlThread::kSameIdGapMs + 1;
    Passes();
    QCOMPARE(Count(m_service, kMusic), 2);
    DataCenter::getInstance()->SetLastError(PLAY_ERROR_NONE, QString());
    QTRY_COMPARE(Count(m_service, kMusic), 3);
    thread.reset();
    Requester::SetOptions(Requester::Options::Video());
}

// The music build: a play request that hangs (far longer than the wait
// here) is given up once another song is current, which is asked for at
// once; the given-up request sets no error. The first song, current
// again, is asked for again.
void TestFileUrlThread::musicGivesUpStaleRequest() {
    Requester::SetOptions(Requester::Options::Music());
    QVERIFY(m_service.Script({{"path", kMusic},
                              {"query", QJsonObject{{"music_id", "11"}}},
                              {"never_answer", true},
                              {"times", 1}}));
    DataCenter* dc = DataCenter::getInstance();
    dc->SetCurrentId(QStringLiteral("11"));
    auto thread = std::make_unique<TestThread>();
    thread->SetOptions(CFileUrlThread::Options::Music());
    thread->SetNode(QStringLiteral("5"));
    QTRY_COMPARE(Count(m_service, kMusic), 1);
    QTest::qWait(300);   // it hangs
    dc->SetCurrentId(QStringLiteral("13"));
    QTRY_COMPARE(Count(m_service, kMusic), 2);
    QCOMPARE(Arg(Last(m_service, kMusic), "music_id"), QStringLiteral("13"));
    QString message, fileId;
    QTRY_COMPARE(dc->GetLastError(message, fileId), int(PLAY_ERROR_TRANSCODING));
    QCOMPARE(fileId, QStringLiteral("13"));
    QCOMPARE(StoredParam(QStringLiteral("11")), QString());

    dc->SetCurrentId(QStringLiteral("11"));
    QTRY_COMPARE(StoredParam(QStringLiteral("11")), m_service.Base() + QStringLiteral("/media/a.mp3"));
    QCOMPARE(Count(m_service, kMusic), 3);
    QVERIFY(thread->isRunning());
    thread.reset();
    Requester::SetOptions(Requester::Options::Video());
}

// The music build with ten minutes between passes: woken for a new song it
// asks for that song's URL at once and says when it stored it; woken with
// nothing to ask for, it asks nothing.
void TestFileUrlThread::musicWokenForANewSong() {
    Requester::SetOptions(Requester::Options::Music());
    DataCenter* dc = DataCenter::getInstance();
    dc->SetCurrentId(QStringLiteral("11"));
    auto thread = std::make_unique<TestThread>(600 * 1000);
    thread->SetOptions(CFileUrlThread::Options::Music());
    QStringList stored;   // delivered on this thread
    connect(thread.get(), &CFileUrlThread::paramStored, this, [&stored](const QString& id) { stored << id; });
    thread->SetNode(QStringLiteral("5"));
    QTRY_COMPARE(stored, QStringList{QStringLiteral("11")});
    QTest::qWait(300);   // the loop is in its pause

    dc->SetCurrentId(QStringLiteral("14"));
    thread->Wake();
    QTRY_COMPARE(stored, (QStringList{QStringLiteral("11"), QStringLiteral("14")}));
    QCOMPARE(StoredParam(QStringLiteral("14")), m_service.Base() + QStringLiteral("/media/b.mp3"));
    for (int i = 0; i < 3; ++i) {
        thread->Wake();
        QTest::qWait(100);
    }
    QCOMPARE(Count(m_service, kMusic), 2);
    QCOMPARE(stored.size(), 2);
    thread.reset();
    Requester::SetOptions(Requester::Options::Video());
}

QTEST_GUILESS_MAIN(TestFileUrlThread)
#include "tst_fileurlthread.moc"
