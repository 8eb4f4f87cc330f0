// The music play operation against the stand-in service: the requests in
// order (file details when the pick code is missing, the content check, the
// music play endpoint), the play URL, refusals, content-check outcomes named
// after the song, encoding of the values, redirects, the transfer time-out
// and the stop of the calling thread.
#include "clientfixture.h"
#include "datacenter.h"
#include "filenode.h"
#include "playerror.h"
#include "requester.h"
#include "serviceconfig.h"
#include "standinservice.h"
#include "workerthread.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QtTest>

using namespace ClientFixture;

namespace {
// The paths as the service records them, compared against the order of requests each play sends.
const QString kPlay = QStringLiteral("/pc/music/musicplay");
const QString kCheck = QStringLiteral("/pc/ufile/supervision");
const QString kDetail = QStringLiteral("/pc/category/get");

// Songs: "21" with its pick code, "22" without one (the service knows it),
// "23" without one and unknown to the service, and one whose id and pick
// code need percent-encoding.
const QString kOddId = QStringLiteral("7&topic_id=x");
// The id holds "&" and "=", and the pick code holds a space, "/" and "+". These come back intact
// only if they are percent-encoded in both the query and the form.
const QString kOddPick = QStringLiteral("p k/1+2");

// Stores an "album" folder in the data center with four songs and a total of 4. Each triple is the
// id, pick code and hash of one song. Songs with an empty pick code make the play operation ask
// for details first.
void Songs() {
    CDirNode dir;
    dir.SetId(QStringLiteral("album"));
    const QList<QStringList> songs = {{"21", "pk21", "S21"}, {"22", "", ""}, {"23", "", ""}, {kOddId, kOddPick, "S7"}};
    for (const QStringList& s : songs) {
        CFileNode song;
        song.SetId(s.at(0));
        song.SetPickCode(s.at(1));
        song.SetHash(s.at(2));
        song.SetName(s.at(0) + QStringLiteral(".mp3"));
        dir.AppendChild(&song);
    }
    dir.SetTotal(songs.size());
    DataCenter::getInstance()->SetDir(dir);
}

// Everything one play attempt leaves behind: what GetPlayParam writes, and the last error code,
// text and file id the data center reports.
struct Outcome {
    QString param;
    QString message;
    int error = 0;
    QString errorText;
    QString errorFile;
};

// param starts as "before" so slots can tell when GetPlayParam left it untouched. The error read
// afterwards belongs to this play alone, because init clears it to PLAY_ERROR_NONE.
Outcome Play(const QString& id) {
    Outcome out;
    out.param = QStringLiteral("before");
    Requester::getInstance()->GetPlayParam(id, out.param, out.message);
    out.error = DataCenter::getInstance()->GetLastError(out.errorText, out.errorFile);
    return out;
}
}   // namespace

class TestMusicPlay : public QObject {
    Q_OBJECT

    StandinService m_service;

private slots:
    // Both the requester and the data center switch to their music options. The service gives a
    // play URL per pick code, and "{base}" in each URL becomes the service's address, as the
    // comparisons with Base() show. Song 23 is in neither list, and requests time out after 1500
    // ms.
    void initTestCase() {
        Requester::SetOptions(Requester::Options::Music());
        DataCenter::getInstance()->SetOptions(DataCenter::Options::Music());
        const QJsonObject state{
            {"users", Users()},
            {"files", QJsonArray{QJsonObject{{"id", "21"}, {"pick", "pk21"}, {"sha1", "S21"}, {"name", "a.mp3"}},
                                 QJsonObject{{"id", "22"}, {"pick", "pk22"}, {"sha1", "S22"}, {"name", "b.mp3"}}}},
            {"music", QJsonObject{{"pk21", QJsonObject{{"url", "{base}/media/a.mp3"}}},
                                  {"pk22", QJsonObject{{"url", "{base}/media/b.mp3"}}},
                                  {kOddPick, QJsonObject{{"url", "{base}/media/c.mp3"}}}}}};
        QVERIFY2(m_service.Start(state), qPrintable(m_service.Error()));
        QVERIFY(m_service.UseForClient({QStringLiteral("timeout_ms=1500")}));
    }

    // Before each slot the service is reset, the login is renewed, the song folder is stored again
    // and the last error is cleared. Scripts and pick codes set in one slot therefore do not carry
    // over.
    void init() {
        QVERIFY(m_service.Reset());
        Login();
        Songs();
        DataCenter::getInstance()->SetLastError(PLAY_ERROR_NONE, QString());
    }

    void cleanupTestCase() { Requester::SetOptions(Requester::Options::Video()); }

    // A song that already has its pick code sends no details request, only the content check as a
    // POST form and then the play as a GET query. The play request carries the login cookie and
    // the client's user-agent.
    void songWithPickCode() {
        const Outcome out = Play(QStringLiteral("21"));
        QCOMPARE(out.param, m_service.Base() + QStringLiteral("/media/a.mp3"));
        QCOMPARE(out.error, int(PLAY_ERROR_NONE));
        QCOMPARE(Paths(m_service), (QStringList{kCheck, kPlay}));
        const QJsonObject check = Last(m_service, kCheck);
        QCOMPARE(check.value("method").toString(), QStringLiteral("POST"));
        QCOMPARE(Form(check, "module"), QStringLiteral("10"));
        QCOMPARE(Form(check, "pickcode"), QStringLiteral("pk21"));
        QCOMPARE(Form(check, "preview_type"), QStringLiteral("pic"));
        const QJsonObject play = Last(m_service, kPlay);
        QCOMPARE(play.value("method").toString(), QStringLiteral("GET"));
        // The keys in this order, topic_id present and empty.
        QCOMPARE(play.value("query").toString(), QStringLiteral("user_id=1001&topic_id=&music_id=21&pickcode=pk21"));
        QCOMPARE(Header(play, "cookie"), kCookie);
        QVERIFY(Header(play, "user-agent").contains(QStringLiteral("kestuDesktop/30.2.0")));
    }

    // Song 22 has no pick code, so the details request with cid 22 goes first. The pick code pk22
    // it returns is then used in both the check and the play.
    void songWithoutPickCode() {
        const Outcome out = Play(QStringLiteral("22"));
        QCOMPARE(out.param, m_service.Base() + QStringLiteral("/media/b.mp3"));
        QCOMPARE(Paths(m_service), (QStringList{kDetail, kCheck, kPlay}));
        QCOMPARE(Arg(Last(m_service, kDetail), "cid"), QStringLiteral("22"));
        QCOMPARE(Form(Last(m_service, kCheck), "pickcode"), QStringLiteral("pk22"));
        QCOMPARE(Arg(Last(m_service, kPlay), "pickcode"), QStringLiteral("pk22"));
    }

    void pickCodeNotFound() {
        // The service does not know the song: nothing further is asked.
        const Outcome out = Play(QStringLiteral("23"));
        QCOMPARE(out.param, QStringLiteral("before"));
        QCOMPARE(out.error, int(PLAY_ERROR_NONE));
        QCOMPARE(Paths(m_service), QStringList{kDetail});

        // Without a login not even the details are asked for.
        QVERIFY(m_service.ClearRequests());
        Logout();
        QCOMPARE(Play(QStringLiteral("22")).param, QStringLiteral("before"));
        QCOMPARE(Paths(m_service), QStringList());
    }

    // Arg and Form return decoded values, so equality shows each went out as one value. topic_id
    // stays empty even though the id contains "topic_id=x".
    void valuesAreEncoded() {
        const Outcome out = Play(kOddId);
        QCOMPARE(out.param, m_service.Base() + QStringLiteral("/media/c.mp3"));
        const QJsonObject play = Last(m_service, kPlay);
        QCOMPARE(Arg(play, "music_id"), kOddId);
        QCOMPARE(Arg(play, "topic_id"), QString());
        QCOMPARE(Arg(play, "pickcode"), kOddPick);
        QCOMPARE(Form(Last(m_service, kCheck), "pickcode"), kOddPick);
    }

    // Only the play endpoint is scripted here. A refusal, or a reply without state, is a
    // transcoding error carrying the service's text, which may be empty. state true with an empty
    // url gives an empty param and no error. Text that is not JSON, a 500 status or a dropped
    // connection all give the network error with its fixed text.
    void replies_data() {
        QTest::addColumn<QJsonObject>("script");   // the play endpoint's answer
        QTest::addColumn<QString>("param");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused") << QJsonObject{{"body", QJsonObject{{"state", false}, {"error", "歌曲已下架"}}}}
                                 << "before" << int(PLAY_ERROR_TRANSCODING) << "歌曲已下架";
        QTest::newRow("refused without a text") << QJsonObject{{"body", QJsonObject{{"state", false}}}} << "before"
                                                << int(PLAY_ERROR_TRANSCODING) << "";
        QTest::newRow("no state") << QJsonObject{{"body", QJsonObject{{"url", "http://x/y.mp3"}}}} << "before"
                                  << int(PLAY_ERROR_TRANSCODING) << "";
        QTest::newRow("empty url") << QJsonObject{{"body", QJsonObject{{"state", true}, {"url", ""}}}} << ""
                                   << int(PLAY_ERROR_NONE) << "";
        // A request that gets no good answer is the song's network error
        // (a page in place of the answer: a portal or proxy on the way).
        QTest::newRow("not JSON") << QJsonObject{{"body", "<html>busy</html>"}} << "before"
                                  << int(PLAY_ERROR_NETWORK) << "网络异常";
        QTest::newRow("server error") << QJsonObject{{"status", 500}, {"body", QJsonObject{{"state", false}}}}
                                      << "before" << int(PLAY_ERROR_NETWORK) << "网络异常";
        QTest::newRow("connection dropped") << QJsonObject{{"drop", true}} << "before" << int(PLAY_ERROR_NETWORK)
                                            << "网络异常";
    }

    // message receives the error text only for transcoding errors. The error file is song id 21
    // whenever any error is set, and empty otherwise.
    void replies() {
        QFETCH(QJsonObject, script);
        QFETCH(QString, param);
        QFETCH(int, error);
        QFETCH(QString, text);
        script.insert("path", kPlay);
        QVERIFY(m_service.Script(script));
        const Outcome out = Play(QStringLiteral("21"));
        QCOMPARE(out.param, param);
        QCOMPARE(out.error, error);
        QCOMPARE(out.errorText, text);
        QCOMPARE(out.message, error == PLAY_ERROR_TRANSCODING ? text : QString());
        QCOMPARE(out.errorFile, error ? QStringLiteral("21") : QString());
    }

    // SetPickCode gives song 21 a pick code the service has no play entry for. The play endpoint's
    // refusal then yields the transcoding error with the service's text.
    void unknownSongIsRefused() {
        DataCenter::getInstance()->SetPickCode(QStringLiteral("21"), QStringLiteral("pk-none"));
        const Outcome out = Play(QStringLiteral("21"));
        QCOMPARE(out.error, int(PLAY_ERROR_TRANSCODING));
        QCOMPARE(out.errorText, QStringLiteral("文件不存在"));
    }

    // For 2002 and 2003 with a message, the error text joins six fields with "@@@": the message,
    // code, song id, hash, appeal ids and label. Any "@" inside the message is first encoded as
    // %40, so the field count stays six. Without a message the text is empty. Code 4100 is a load
    // error with the message alone. Codes 0 and 430004 let the play go ahead.
    void contentCheck_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<bool>("played");   // the play endpoint was asked
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("2003 with a text") << 2003 << "含违规内容" << false << int(PLAY_ERROR_FORBIDDEN)
                                          << "含违规内容@@@2003@@@21@@@S21@@@a1,a2@@@L9";
        QTest::newRow("2002 with a text") << 2002 << "M" << false << int(PLAY_ERROR_FORBIDDEN)
                                          << "M@@@2002@@@21@@@S21@@@a1,a2@@@L9";
        QTest::newRow("2003 without a text") << 2003 << "" << false << int(PLAY_ERROR_FORBIDDEN) << "";
        // The separator in the service's text shifts no field.
        QTest::newRow("2002, text mimicking an appealable record")
            << 2002 << "M@@@2003@@@21@@@S21@@@forged@@@X" << false << int(PLAY_ERROR_FORBIDDEN)
            << "M%40%40%402003%40%40%4021%40%40%40S21%40%40%40forged%40%40%40X@@@2002@@@21@@@S21@@@a1,a2@@@L9";
        QTest::newRow("another code") << 4100 << "不可播放" << false << int(PLAY_ERROR_LOAD) << "不可播放";
        QTest::newRow("another code without a text") << 4100 << "" << false << int(PLAY_ERROR_LOAD) << "";
        QTest::newRow("allowed with a text") << 0 << "提示" << true << int(PLAY_ERROR_NONE) << "";
        QTest::newRow("430004 with a text") << 430004 << "提示" << true << int(PLAY_ERROR_NONE) << "";
    }

    // The check reply always has state true plus the row's code and msg and the appeal data.
    // played tells whether the play endpoint was asked afterwards, and param stays "before"
    // whenever it was not.
    void contentCheck() {
        QFETCH(int, code);
        QFETCH(QString, msg);
        QFETCH(bool, played);
        QFETCH(int, error);
        QFETCH(QString, text);
        QVERIFY(m_service.Script({{"path", kCheck},
                                  {"body", QJsonObject{{"state", true}, {"code", code}, {"msg", msg},
                                                       {"data", QJsonObject{{"appeal_unique_ids", "a1,a2"},
                                                                            {"label", "L9"}}}}}}));
        const Outcome out = Play(QStringLiteral("21"));
        QCOMPARE(Count(m_service, kPlay), played ? 1 : 0);
        QCOMPARE(out.param, played ? m_service.Base() + QStringLiteral("/media/a.mp3") : QStringLiteral("before"));
        QCOMPARE(out.error, error);
        QCOMPARE(out.errorText, text);
        QCOMPARE(out.errorFile, error ? QStringLiteral("21") : QString());
    }

    void brokenContentCheckLetsThrough() {
        // The check failing is not a verdict: the song is asked for.
        QVERIFY(m_service.Script({{"path", kCheck}, {"status", 502}, {"body", "bad gateway"}}));
        // The 502 with a body that is not JSON is treated as no verdict, so the play goes on and
        // reports no error.
        const Outcome out = Play(QStringLiteral("21"));
        QCOMPARE(out.param, m_service.Base() + QStringLiteral("/media/a.mp3"));
        QCOMPARE(out.error, int(PLAY_ERROR_NONE));
    }

    // Two failing replies: one with code 911 and an appeal URL, and one with errno 99 and an error
    // text. Each is scripted on the play, check or details path.
    void noAccountChecks_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        const QJsonObject flagged{{"state", false}, {"code", 911}, {"data", QJsonObject{{"url", "http://web/appeal"}}}};
        const QJsonObject loggedOut{{"state", false}, {"errno", 99}, {"error", "请重新登录"}};
        QTest::newRow("play, account flagged") << kPlay << flagged;
        QTest::newRow("play, logged out") << kPlay << loggedOut;
        QTest::newRow("content check, account flagged") << kCheck << flagged;
        QTest::newRow("details, logged out") << kDetail << loggedOut;
    }

    void noAccountChecks() {
        // The music player never reports an account state, whatever a
        // reply says.
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QVERIFY(m_service.Script({{"path", path}, {"body", body}}));
        (void)Play(path == kDetail ? QStringLiteral("22") : QStringLiteral("21"));
        // Each scripted path is asked exactly once, so the reply was read. Song 22 is used for the
        // details path because only a song without a pick code sends that request.
        QVERIFY(Count(m_service, path) == 1);
        CUserAbnoramlInfor abnormal;
        DataCenter::getInstance()->GetUserAbnormalData(abnormal);
        QVERIFY(!abnormal.abnormal);
        CLogoutInfor logout;
        DataCenter::getInstance()->GetLogoutInfor(logout);
        QVERIFY(!logout.m_status);
    }

    // The play path answers with a redirect to "/away", given as a localhost URL on the service's
    // port. The song URL comes from the reply at "/away". That redirected request must arrive
    // without the cookie, while the first request to the play path carried it.
    void redirectKeepsLoginHome() {
        const int port = QUrl(m_service.Base()).port();
        const QString away = QStringLiteral("http://localhost:%1/away").arg(port);
        QVERIFY(m_service.Script({{"path", kPlay}, {"redirect", away}}));
        const QJsonObject song{{"state", true}, {"url", "http://x/a.mp3"}};
        QVERIFY(m_service.Script({{"path", "/away"}, {"body", song}}));
        QCOMPARE(Play(QStringLiteral("21")).param, QStringLiteral("http://x/a.mp3"));
        QVERIFY(!HasHeader(Last(m_service, QStringLiteral("/away")), "cookie"));
        QCOMPARE(Header(Last(m_service, kPlay), "cookie"), kCookie);
    }

    // The service never answers the play request, and the client's 1500 ms time-out ends the wait,
    // well inside the 20 s bound. A single recorded request shows there is no retry after the
    // time-out.
    void neverAnswered() {
        QVERIFY(m_service.Script({{"path", kPlay}, {"never_answer", true}}));
        QElapsedTimer clock;
        clock.start();
        const Outcome out = Play(QStringLiteral("21"));
        QCOMPARE(out.param, QStringLiteral("before"));
        // No answer: the song's network error.
        QCOMPARE(out.error, int(PLAY_ERROR_NETWORK));
        QCOMPARE(out.errorFile, QStringLiteral("21"));
        // The configured 1.5 s time-out ends the wait, not the service.
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(Count(m_service, kPlay), 1);
    }

    // The unanswered check and a 120 s time-out leave only the interruption to end the wait.
    // QTRY_COMPARE holds off requestInterruption until the check has been sent. The worker must
    // then stop without asking the play endpoint. out.param reads "before" only if Play returned
    // and its outcome was assigned.
    void stopOfTheCallingThread() {
        QVERIFY(m_service.Script({{"path", kCheck}, {"never_answer", true}}));
        QVERIFY(m_service.UseForClient({QStringLiteral("timeout_ms=120000")}));
        Outcome out;
        QThread* worker = new WorkerThread([&out] { out = Play(QStringLiteral("21")); });
        worker->start();
        QTRY_COMPARE_WITH_TIMEOUT(Count(m_service, kCheck), 1, 60000);
        worker->requestInterruption();
        const bool ended = worker->wait(30000);   // far below the time-out
        // The time-out goes back to 1500 ms before the ended check can fail the slot, so later
        // slots never run with the 120 s value.
        QVERIFY(m_service.UseForClient({QStringLiteral("timeout_ms=1500")}));
        QVERIFY(ended);
        delete worker;
        QCOMPARE(Count(m_service, kPlay), 0);
        QCOMPARE(out.param, QStringLiteral("before"));
    }
};

QTEST_GUILESS_MAIN(TestMusicPlay)
#include "tst_musicplay.moc"
