// The music player's data center: the moves with wrap-around and the play
// modes, the random pick (range, spread, several threads), the single-repeat
// hook, the play parameter of the song list, errors named after a file, and
// the song folder taken from host records (parent ids, appended pages).
#include "datacenter.h"
#include "filenode.h"
#include "playerrecord.h"
#include "playerrecordreader.h"
#include "playmode.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

void SetSongs(const QStringList& ids, int total = -1) {
    CDirNode dir;
    dir.SetId(QStringLiteral("album"));
    for (const QString& id : ids) {
        CFileNode song;
        song.SetId(id);
        song.SetName(id + QStringLiteral(".mp3"));
        song.SetPickCode(QStringLiteral("p") + id);
        dir.AppendChild(&song);
    }
    dir.SetTotal(total < 0 ? ids.size() : total);
    DataCenter::getInstance()->SetDir(dir);
}

PlayerRecord Page(const QString& parent, int isNew, const QStringList& ids) {
    PlayerRecord rec;
    rec.user = QStringLiteral("1001");
    rec.parent = parent;
    rec.isNew = isNew;
    for (const QString& id : ids)
        rec.files.append({id + QStringLiteral(".mp3"), id, QStringLiteral("p") + id, QStringLiteral("h") + id,
                          QStringLiteral("pid-") + id});
    return rec;
}

QStringList ChildIds() {
    CDirNode dir;
    DataCenter::getInstance()->GetDir(dir);
    QStringList ids;
    for (CNode* node : dir.Children())
        ids << node->GetId();
    return ids;
}

}   // namespace

class TestMusicDataCenter : public QObject {
    Q_OBJECT

    std::atomic<int> m_repeats{0};

private slots:
    void init() {
        DataCenter::destroyInstance();
        DataCenter* dc = DataCenter::getInstance();
        dc->SetOptions(DataCenter::Options::Music());
        m_repeats = 0;
        // The hook reads the data center: were it called under one of the
        // data center's locks, this would deadlock.
        dc->SetRepeatHook([this] {
            QString dirId;
            DataCenter::getInstance()->GetDirId(dirId);
            (void)DataCenter::getInstance()->GetCurrentId();
            ++m_repeats;
        });
    }

    void cleanupTestCase() { DataCenter::destroyInstance(); }

    void moves_data() {
        QTest::addColumn<QStringList>("songs");
        QTest::addColumn<int>("total");   // -1: the number of songs
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("move");   // "end": end of a song, "next"/"last": the buttons
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("repeats");
        const QStringList abc = {"a", "b", "c"};
        QTest::newRow("list loop, end of a song") << abc << -1 << "b" << 0 << "end" << "c" << 0;
        QTest::newRow("list loop, end of the last song") << abc << -1 << "c" << 0 << "end" << "a" << 0;
        QTest::newRow("one song follows itself") << QStringList{"a"} << -1 << "a" << 0 << "end" << "a" << 0;
        QTest::newRow("current not in the list, next") << abc << -1 << "x" << 0 << "end" << "a" << 0;
        QTest::newRow("current not in the list, last") << abc << -1 << "x" << 0 << "last" << "c" << 0;
        QTest::newRow("last from the first") << abc << -1 << "a" << 0 << "last" << "c" << 0;
        QTest::newRow("last in random mode goes back in order") << abc << -1 << "b" << 1 << "last" << "a" << 0;
        QTest::newRow("next button in random mode") << abc << -1 << "b" << 1 << "next" << "c" << 0;
        QTest::newRow("next button wraps in single mode") << abc << -1 << "c" << 2 << "next" << "a" << 0;
        QTest::newRow("single repeat at the end of a song") << abc << -1 << "b" << 2 << "end" << "b" << 1;
        QTest::newRow("another mode value repeats too") << abc << -1 << "b" << 7 << "end" << "b" << 1;
        QTest::newRow("empty list, end") << QStringList() << -1 << "q" << 0 << "end" << "q" << 0;
        QTest::newRow("empty list, single repeat") << QStringList() << -1 << "q" << 2 << "end" << "q" << 0;
        QTest::newRow("empty list, random") << QStringList() << -1 << "q" << 1 << "end" << "q" << 0;
        QTest::newRow("empty list, last") << QStringList() << -1 << "q" << 0 << "last" << "q" << 0;
        // A total announced ahead of the songs held: no id, no move.
        QTest::newRow("past the songs held, next") << QStringList{"a", "b"} << 5 << "b" << 0 << "end" << "b" << 0;
        QTest::newRow("past the songs held, last") << QStringList{"a", "b"} << 5 << "a" << 0 << "last" << "a" << 0;
    }

    void moves() {
        QFETCH(QStringList, songs);
        QFETCH(int, total);
        QFETCH(QString, current);
        QFETCH(int, mode);
        QFETCH(QString, move);
        QFETCH(QString, expected);
        QFETCH(int, repeats);
        DataCenter* dc = DataCenter::getInstance();
        SetSongs(songs, total);
        dc->SetCurrentId(current);
        dc->SetPlayMode(mode);
        // The music list never waits for transcoding.
        dc->SetLastError(PLAY_ERROR_TRANSCODING, QStringLiteral("refused"));
        if (move == QLatin1String("last"))
            dc->GoLast();
        else
            dc->GoNext(move == QLatin1String("end"));
        QCOMPARE(dc->GetCurrentId(), expected);
        QCOMPARE(m_repeats.load(), repeats);
        QCOMPARE(dc->GetPlayMode(), mode);
    }

    // The move after a song, made from that song: while it is still the
    // current one it follows the play mode; a song chosen before it (the
    // next button, the list, the host) stands in every mode, and single
    // repeat then starts nothing again.
    void moveAfterASong_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("chosen");   // "" when nothing was chosen
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("repeats");
        const QStringList abc = {"a", "b", "c"};
        QTest::newRow("list loop, still current") << 0 << "" << QStringList{"b"} << 0;
        QTest::newRow("list loop, another chosen") << 0 << "c" << QStringList{"c"} << 0;
        QTest::newRow("random, still current") << 1 << "" << abc << 0;
        QTest::newRow("random, another chosen") << 1 << "c" << QStringList{"c"} << 0;
        QTest::newRow("single, still current") << 2 << "" << QStringList{"a"} << 1;
        QTest::newRow("single, another chosen") << 2 << "c" << QStringList{"c"} << 0;
        QTest::newRow("list loop, the same song chosen again") << 0 << "a" << QStringList{"b"} << 0;
    }
    void moveAfterASong() {
        QFETCH(int, mode);
        QFETCH(QString, chosen);
        QFETCH(QStringList, expected);
        QFETCH(int, repeats);
        DataCenter* dc = DataCenter::getInstance();
        SetSongs({"a", "b", "c"});
        dc->SetPlayMode(mode);
        dc->SetCurrentId(QStringLiteral("a"));   // "a" plays
        if (!chosen.isEmpty())
            dc->SetCurrentId(chosen);
        dc->GoNextAfter(QStringLiteral("a"));   // and then it ends
        QVERIFY2(expected.contains(dc->GetCurrentId()), qPrintable(dc->GetCurrentId()));
        QCOMPARE(m_repeats.load(), repeats);
    }

    // The decode thread's moves against the window's choices: a move
    // from a song never lands anywhere once another song was chosen.
    void moveAfterASongAgainstChoices() {
        DataCenter* dc = DataCenter::getInstance();
        const QStringList songs = {"s0", "s1", "s2", "s3"};
        SetSongs(songs);
        dc->SetPlayMode(PLAY_MODE_RANDOM);
        std::atomic<bool> done{false};
        std::atomic<int> lost{0};
        std::thread ends([&] {
            while (!done)
                dc->GoNextAfter(QStringLiteral("s0"));
        });
        for (int i = 0; i < 2000; ++i) {
            const QString choice = songs.at(1 + i % 3);
            dc->SetCurrentId(choice);
            std::this_thread::sleep_for(std::chrono::microseconds(50));   // moves run meanwhile
            if (dc->GetCurrentId() != choice)
                ++lost;
            dc->SetCurrentId(QStringLiteral("s0"));
        }
        done = true;
        ends.join();
        QCOMPARE(lost.load(), 0);
        QVERIFY(songs.contains(dc->GetCurrentId()));
    }

    void videoListStopsAtItsEnds() {
        DataCenter* dc = DataCenter::getInstance();
        dc->SetOptions(DataCenter::Options::Video());
        SetSongs({"a", "b"});
        dc->SetPlayMode(PLAY_MODE_SINGLE);
        dc->SetCurrentId(QStringLiteral("b"));
        dc->GoNext(true);
        QCOMPARE(dc->GetCurrentId(), QStringLiteral("b"));
        QCOMPARE(m_repeats.load(), 0);
        dc->SetCurrentId(QStringLiteral("a"));
        dc->GoLast();
        QCOMPARE(dc->GetCurrentId(), QStringLiteral("a"));
    }

    void randomStaysInTheListAndSpreads() {
        DataCenter* dc = DataCenter::getInstance();
        const QStringList songs = {"s0", "s1", "s2", "s3", "s4"};
        SetSongs(songs);
        dc->SetPlayMode(PLAY_MODE_RANDOM);
        dc->SetCurrentId(QStringLiteral("s0"));
        QMap<QString, int> picks;
        const int moves = 1000;
        for (int i = 0; i < moves; ++i) {
            dc->GoNext(true);
            ++picks[dc->GetCurrentId()];
        }
        QCOMPARE(QStringList(picks.keys()), songs);
        // 200 expected each; 100 and 300 are more than seven standard
        // deviations away, while a pick that skips a song or sticks to one
        // lands far outside.
        for (auto it = picks.constBegin(); it != picks.constEnd(); ++it)
            QVERIFY2(it.value() > 100 && it.value() < 300,
                     qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(it.value())));
        // The same song may follow itself: the pick is from the whole list.
        int stays = 0;
        for (int i = 0; i < moves; ++i) {
            const QString before = dc->GetCurrentId();
            dc->GoNext(true);
            stays += dc->GetCurrentId() == before;
        }
        QVERIFY2(stays > 0 && stays < moves / 2, qPrintable(QString::number(stays)));
    }

    void randomFromManyThreads() {
        // The decode thread's moves and the window's at the same time.
        DataCenter* dc = DataCenter::getInstance();
        const QStringList songs = {"s0", "s1", "s2", "s3", "s4", "s5", "s6"};
        SetSongs(songs);
        dc->SetPlayMode(PLAY_MODE_RANDOM);
        std::atomic<int> strays{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 500; ++i) {
                    if (t == 0 && i % 50 == 0)
                        SetSongs(songs);
                    dc->GoNext(t != 3);
                    if (t == 3)
                        dc->GoLast();
                    if (!songs.contains(dc->GetCurrentId()))
                        ++strays;
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(strays.load(), 0);
    }

    void playParamOfTheList() {
        DataCenter* dc = DataCenter::getInstance();
        SetSongs({"a", "b"});
        dc->SetParam(QStringLiteral("b"), QStringLiteral("http://media/b.mp3"));
        QString param = QStringLiteral("untouched");
        QCOMPARE(dc->GetParam(QStringLiteral("a"), param), 1);
        QCOMPARE(param, QString());   // not fetched yet
        QCOMPARE(dc->GetParam(QStringLiteral("b"), param), 1);
        QCOMPARE(param, QStringLiteral("http://media/b.mp3"));
        param = QStringLiteral("untouched");
        QCOMPARE(dc->GetParam(QStringLiteral("z"), param), 0);
        QCOMPARE(param, QStringLiteral("untouched"));
        // The video player's watch-history node is not a song of the list.
        auto* history = new CFileNode;
        history->SetId(QStringLiteral("h"));
        dc->SetHistoryNode(history);
        QCOMPARE(dc->GetParam(QStringLiteral("h"), param), 0);
    }

    void errorNamesItsFile() {
        DataCenter* dc = DataCenter::getInstance();
        dc->SetLastError(PLAY_ERROR_LOAD, QStringLiteral("blocked"), QStringLiteral("b"));
        QString msg, fileId;
        QCOMPARE(dc->GetLastError(msg, fileId), int(PLAY_ERROR_LOAD));
        QCOMPARE(msg, QStringLiteral("blocked"));
        QCOMPARE(fileId, QStringLiteral("b"));
        // A plain error names no file; clearing forgets the file too.
        dc->SetLastError(PLAY_ERROR_NETWORK, QStringLiteral("net"));
        QCOMPARE(dc->GetLastError(msg, fileId), int(PLAY_ERROR_NETWORK));
        QCOMPARE(fileId, QString());
        dc->SetLastError(PLAY_ERROR_FORBIDDEN, QString(), QStringLiteral("c"));
        QVERIFY(dc->ClearLastError(PLAY_ERROR_FORBIDDEN, QString()));
        QCOMPARE(dc->GetLastError(msg, fileId), int(PLAY_ERROR_NONE));
        QCOMPARE(fileId, QString());
    }

    void folderFromHostRecords() {
        DataCenter* dc = DataCenter::getInstance();
        const auto music = CPlayerRecordReader::Options::Music();
        QVERIFY(CPlayerRecordReader::ApplyFolder(Page(QStringLiteral("album"), 1, {"a", "b"}), music));
        QVERIFY(CPlayerRecordReader::ApplyFolder(Page(QStringLiteral("album"), 0, {"c", "a"}), music));
        QCOMPARE(ChildIds(), (QStringList{"a", "b", "c", "a"}));   // appended, duplicates kept
        QCOMPARE(dc->GetItemCount(), 4);
        QString pid, hash, pick;
        dc->GetPid(QStringLiteral("c"), pid);
        dc->GetSha1(QStringLiteral("c"), hash);
        dc->GetPickCode(QStringLiteral("c"), pick);
        QCOMPARE(pid, QStringLiteral("pid-c"));
        QCOMPARE(hash, QStringLiteral("hc"));
        QCOMPARE(pick, QStringLiteral("pc"));
        CDirNode dir;
        dc->GetDir(dir);
        for (CNode* node : dir.Children())
            QCOMPARE(node->GetType(), 1);

        // A page of another folder leaves the songs as they are.
        QVERIFY(!CPlayerRecordReader::ApplyFolder(Page(QStringLiteral("other"), 0, {"x"}), music));
        QCOMPARE(ChildIds(), (QStringList{"a", "b", "c", "a"}));
        // A new list of no songs still replaces the folder.
        QVERIFY(CPlayerRecordReader::ApplyFolder(Page(QStringLiteral("empty"), 2, {}), music));
        QCOMPARE(ChildIds(), QStringList());
        QString dirId;
        dc->GetDirId(dirId);
        QCOMPARE(dirId, QStringLiteral("empty"));

        // The video player does not read the parent ids.
        QVERIFY(CPlayerRecordReader::ApplyFolder(Page(QStringLiteral("v"), 1, {"m"}),
                                                 CPlayerRecordReader::Options::Video()));
        pid = QStringLiteral("untouched");
        dc->GetPid(QStringLiteral("m"), pid);
        QCOMPARE(pid, QString());
    }
};

QTEST_GUILESS_MAIN(TestMusicDataCenter)
#include "tst_musicdatacenter.moc"
