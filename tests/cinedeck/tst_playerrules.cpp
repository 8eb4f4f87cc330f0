// The player's rules that stand on their own: picture fit, definition
// label, resume position, subtitle placement, the play parameter's
// definitions, the watch-position save and the local file types.
#include "bottombar.h"
#include "lyricslayout.h"
#include "player.h"
#include "playinfo.h"

#include <QtTest>

class TestPlayerRules : public QObject {
    Q_OBJECT

private slots:
    void displayRect_data();
    void displayRect();
    void videoType_data();
    void videoType();
    void resumeTarget_data();
    void resumeTarget();
    void lyricsLayout_data();
    void lyricsLayout();
    void playInfo_data();
    void playInfo();
    void watchToSave_data();
    void watchToSave();
    void localFile_data();
    void localFile();
};

// For a 1000 x 600 canvas and a 1920 x 800 picture the width binds. The height is 1000 * 800 /
// 1920 = 416 and the top is (600 - 416) / 2 = 92, counted from 0, not from the canvas top of 56.
// For 640 x 480 the height binds: the width is 600 * 640 / 480 = 800 and the left is (1000 - 800)
// / 2 = 100.
void TestPlayerRules::displayRect_data() {
    QTest::addColumn<QRect>("canvas");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("wide picture, letter-boxed") << QRect(0, 56, 1000, 600) << QSize(1920, 800) << QRect(0, 92, 1000, 416);
    QTest::newRow("4:3 picture, pillar-boxed") << QRect(0, 0, 1000, 600) << QSize(640, 480) << QRect(100, 0, 800, 600);
    QTest::newRow("same aspect fills") << QRect(0, 0, 1280, 720) << QSize(1920, 1080) << QRect(0, 0, 1280, 720);
    QTest::newRow("no picture height") << QRect(0, 0, 1000, 600) << QSize(640, 0) << QRect();
    QTest::newRow("empty canvas") << QRect(0, 0, 0, 600) << QSize(640, 480) << QRect();
}

void TestPlayerRules::displayRect() {
    QFETCH(QRect, canvas);
    QFETCH(QSize, picture);
    QFETCH(QRect, expected);
    // rc starts non-empty, so the rows that expect an empty rect prove GetDisplayRect overwrites
    // it.
    QRect rc(1, 2, 3, 4);
    Player::GetDisplayRect(canvas, picture.width(), picture.height(), rc);
    QCOMPARE(rc, expected);
}

// 3840 x 1600 drops to 2K while 2560 x 1080 reaches 2K and 1920 x 1080 does not. So the label
// depends on both height and width.
void TestPlayerRules::videoType_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("label");
    QTest::newRow("4K") << QSize(3840, 2160) << "4K";
    QTest::newRow("wide 4K is 2K") << QSize(3840, 1600) << "2K";
    QTest::newRow("2560x1080") << QSize(2560, 1080) << "2K";
    QTest::newRow("1080P") << QSize(1920, 1080) << "1080P";
    QTest::newRow("1920x800") << QSize(1920, 800) << "超清";
    QTest::newRow("720") << QSize(1280, 720) << "超清";
    QTest::newRow("480") << QSize(854, 480) << "高清";
    QTest::newRow("360") << QSize(640, 360) << "标清";
}

void TestPlayerRules::videoType() {
    QFETCH(QSize, size);
    QFETCH(QString, label);
    QCOMPARE(Player::GetVideoType(size.width(), size.height()), label);
}

// target is the position to seek to on open, or -1 for no seek. It is worked out from a reopen's
// kept position, the total, the stored watch position and its end flag.
void TestPlayerRules::resumeTarget_data() {
    QTest::addColumn<bool>("reopen");
    QTest::addColumn<int>("reopenPos");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("watch");
    QTest::addColumn<bool>("watchEnd");
    QTest::addColumn<int>("target");
    // A video watched to its end, or stored at its total, starts over at 0.
    QTest::newRow("watched to the end") << false << 0 << 100 << 40 << true << 0;
    QTest::newRow("at the total") << false << 0 << 100 << 100 << false << 0;
    // Positions within the last 10 s are pulled back to total - 10, so 95, 91 and 90 of 100 all
    // give 90.
    QTest::newRow("5 s before the end") << false << 0 << 100 << 95 << false << 90;
    QTest::newRow("9 s before the end") << false << 0 << 100 << 91 << false << 90;
    QTest::newRow("10 s before the end") << false << 0 << 100 << 90 << false << 90;
    QTest::newRow("early") << false << 0 << 100 << 5 << false << 5;
    // A stored 0 or -1 asks for no seek.
    QTest::newRow("at the start") << false << 0 << 100 << 0 << false << -1;
    QTest::newRow("no position") << false << 0 << 100 << -1 << false << -1;
    // A 10 s video never resumes, whether it ended or not.
    QTest::newRow("short video, ended") << false << 0 << 10 << 3 << true << -1;
    QTest::newRow("short video") << false << 0 << 10 << 3 << false << -1;
    // A reopen whose kept position is above 0 returns that position and ignores the watch data. A
    // kept 0 falls back to the rules above.
    QTest::newRow("reopen keeps its place") << true << 42 << 100 << 5 << true << 42;
    QTest::newRow("reopen at 0 uses the watch rules") << true << 0 << 100 << 5 << false << 5;
}

void TestPlayerRules::resumeTarget() {
    QFETCH(bool, reopen);
    QFETCH(int, reopenPos);
    QFETCH(int, total);
    QFETCH(int, watch);
    QFETCH(bool, watchEnd);
    QFETCH(int, target);
    QCOMPARE(Player::ResumeTarget(reopen, reopenPos, total, watch, watchEnd), target);
}

void TestPlayerRules::lyricsLayout_data() {
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<int>("whole");
    QTest::addColumn<bool>("resize");
    QTest::addColumn<int>("currentTop");
    QTest::addColumn<QRect>("rect");
    // Window 800 x 600, rows 45 high, ratio 0.5: top 300.
    QTest::newRow("second line wraps") << QList<int>{300, 900} << 0 << true << 0 << QRect(0, 300, 800, 135);
    // A line that fits sets a width of its own width plus 50, so 250 gives 300, centred at (800 -
    // 300) / 2 = 250. In the row above, 900 exceeds 800, so the rect spans the window and that
    // line takes two rows: 3 * 45 = 135.
    QTest::newRow("narrow line centred") << QList<int>{250} << 0 << true << 0 << QRect(250, 300, 300, 45);
    // Only the widest line sets the width: 400 + 50 = 450, at left (800 - 450) / 2 = 175, two rows
    // high.
    QTest::newRow("narrower later line one row") << QList<int>{400, 100} << 0 << true << 0 << QRect(175, 300, 450, 90);
    // Without resize the current top is kept. A top of 520 is moved up to 490.
    QTest::newRow("kept place") << QList<int>{250} << 0 << false << 200 << QRect(250, 200, 300, 45);
    QTest::newRow("lifted off the bar") << QList<int>{250} << 0 << false << 520 << QRect(250, 490, 300, 45);
    // With no lines the whole width of 120 is used as it is, centred at (800 - 120) / 2 = 340,
    // with height 0.
    QTest::newRow("no lines") << QList<int>{} << 120 << true << 0 << QRect(340, 300, 120, 0);
}

void TestPlayerRules::lyricsLayout() {
    QFETCH(QList<int>, widths);
    QFETCH(int, whole);
    QFETCH(bool, resize);
    QFETCH(int, currentTop);
    QFETCH(QRect, rect);
    const CLyricsLayout::Result r = CLyricsLayout::Place(widths, whole, 800, 600, 45, resize, currentTop, 0.5f);
    QCOMPARE(r.rect, rect);
    // The ratio follows the placed top: (600 - 300) / 600 = 0.5, and a top of 490 gives 110 / 600.
    QCOMPARE(r.ratio, static_cast<float>(600 - rect.top()) / 600.0f);
}

// Parse selects the user's default definition when it is offered, and otherwise 1, the first and
// lowest offered. A repeated definition keeps the later entry. An empty list, text that is not
// JSON and a JSON array all fail, leaving select at 3 and the URL empty.
void TestPlayerRules::playInfo_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("select");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("title");
    const QByteArray defs = R"("video_url":[{"url":"u1","definition":1,"title":"标清"},
                                            {"url":"u2","definition":2,"title":"高清"},
                                            {"url":"u4","definition":4,"title":"蓝光"}])";
    QTest::newRow("user default offered") << "{\"user_def\":2,\"file_name\":\"电影.mp4\"," + defs + "}" << true << 2
                                          << "u2" << "高清";
    QTest::newRow("user default missing") << "{\"user_def\":3," + defs + "}" << true << 1 << "u1" << "标清";
    QTest::newRow("no user default") << "{" + defs + "}" << true << 1 << "u1" << "标清";
    QTest::newRow("later entry replaces") << QByteArray(R"({"video_url":[{"url":"a","definition":1,"title":"x"},
                                                                          {"url":"b","definition":1,"title":"y"}]})")
                                          << true << 1 << "b" << "y";
    QTest::newRow("no definitions") << QByteArray(R"({"file_name":"a","video_url":[]})") << false << 3 << ""
                                    << "";
    QTest::newRow("not JSON") << QByteArray("garbage") << false << 3 << "" << "";
    QTest::newRow("JSON array") << QByteArray("[1,2]") << false << 3 << "" << "";
}

void TestPlayerRules::playInfo() {
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(int, select);
    QFETCH(QString, url);
    QFETCH(QString, title);
    CPlayInfo info;
    QCOMPARE(info.Parse(text), ok);
    QCOMPARE(info.select, select);
    QCOMPARE(info.selUrl, url);
    // Titles are keyed by definition number, so a failed parse has no title at select.
    QCOMPARE(info.titles.value(select), title);
    if (text.contains("file_name\":\"电影"))
        QCOMPARE(info.fileName, QStringLiteral("电影.mp4"));
}

// WatchToSave decides whether the position of the playing file f1 is saved, and through its out
// flag whether that position counts as the end.
void TestPlayerRules::watchToSave_data() {
    QTest::addColumn<QString>("opened");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("total");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<int>("floor");
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("end");
    const int none = CBottomBar::kNoFloor;
    QTest::newRow("midway") << "f1" << 40 << 100 << false << none << true << false;
    // Only a position equal to the total reports the end. 0 of 100 still saves, while a total of 0
    // or a position of -1 saves nothing.
    QTest::newRow("last second") << "f1" << 100 << 100 << false << none << true << true;
    QTest::newRow("at the start") << "f1" << 0 << 100 << false << none << true << false;
    QTest::newRow("nothing open") << "f1" << 0 << 0 << false << none << false << false;
    QTest::newRow("no position") << "f1" << -1 << 100 << false << none << false << false;
    // The opened id must match the playing id, so another file's id or an empty one saves nothing.
    QTest::newRow("another file's media") << "f0" << 40 << 100 << false << none << false << false;
    QTest::newRow("failed open") << "" << 0 << 0 << false << none << false << false;
    // An unknown duration of -1 still saves, but without an end. Once the end has been reported,
    // nothing more is saved.
    QTest::newRow("no duration") << "f1" << 30 << -1 << false << none << true << false;
    QTest::newRow("end already reported") << "f1" << 97 << 100 << true << none << false << false;
    // A session that started without the stored position (its lookup
    // failed): nothing while it is unknown, nothing below it once known.
    QTest::newRow("stored position unknown") << "f1" << 40 << 100 << false << CBottomBar::kUnknownFloor << false
                                             << false;
    // With a known floor, only positions at or above it save: 40 below 50 does not, while 50 does.
    QTest::newRow("below the stored position") << "f1" << 40 << 100 << false << 50 << false << false;
    QTest::newRow("at the stored position") << "f1" << 50 << 100 << false << 50 << true << false;
}

void TestPlayerRules::watchToSave() {
    QFETCH(QString, opened);
    QFETCH(int, current);
    QFETCH(int, total);
    QFETCH(bool, ended);
    QFETCH(int, floor);
    QFETCH(bool, save);
    QFETCH(bool, end);
    // gotEnd starts as the opposite of the expected value, so a saving call must set it.
    bool gotEnd = !end;
    QCOMPARE(CBottomBar::WatchToSave(QStringLiteral("f1"), opened, current, total, ended, floor, gotEnd), save);
    if (save)
        QCOMPARE(gotEnd, end);
    // With no playing id and no opened id nothing is saved, whatever the other arguments are.
    QVERIFY(!CBottomBar::WatchToSave(QString(), QString(), current, total, ended, floor, gotEnd));
}

void TestPlayerRules::localFile_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("supported");
    // Extensions match case-sensitively and by exact name. .MKV and .mpeg are refused while .mkv
    // and .mpg pass, and a name ending in mkv without a dot does not match.
    QTest::newRow("mkv") << "/v/a.mkv" << true;
    QTest::newRow("MKV") << "/v/a.MKV" << false;
    QTest::newRow("m2ts") << "/v/a.m2ts" << true;
    QTest::newRow("ts") << "/v/a.ts" << true;
    QTest::newRow("mpg") << "a.mpg" << true;
    QTest::newRow("mpeg") << "a.mpeg" << false;
    QTest::newRow("no extension") << "/v/mkv" << false;
    QTest::newRow("text") << "/v/a.txt" << false;
}

void TestPlayerRules::localFile() {
    QFETCH(QString, path);
    QFETCH(bool, supported);
    QCOMPARE(Player::IsSupportedLocalFile(path), supported);
}

QTEST_GUILESS_MAIN(TestPlayerRules)
#include "tst_playerrules.moc"
