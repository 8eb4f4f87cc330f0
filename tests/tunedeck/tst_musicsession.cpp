// The shared media session with the music player's options: sound only,
// position from the stream's own start, the end of a song when its sound
// is drained (not when a whole-second position reaches the container's
// length), the move by play mode at the end (from the song that ended
// only: a song chosen before the end stands), single repeat only in an
// open session, a stopped session reporting its whole length, and a
// stalled stream reported as broken off. The render threads are the engine tests'
// stand-ins, at real time.
#include "datacenter.h"
#include "dirnode.h"
#include "enginetestconsumers.h"
#include "enginetestserver.h"
#include "enginetestsupport.h"
#include "filenode.h"
#include "media.h"
#include "mediastate.h"
#include "musicengine.h"
#include "playmode.h"
#include "threadmanager.h"
#include "tunedecktestsongs.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace TunedeckTestSongs;

namespace {
void Folder(const QStringList& ids, const QString& current) {
    CDirNode dir;
    dir.SetId(QStringLiteral("album"));
    for (const QString& id : ids) {
        CFileNode file;
        file.SetId(id);
        file.SetName(id);
        dir.AppendChild(&file);
    }
    dir.SetTotal(ids.size());
    DataCenter::getInstance()->SetDir(dir);
    DataCenter::getInstance()->SetCurrentId(current);
}
}   // namespace

class TestMusicSession : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString Song(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() {
        MusicEngineInit();
        EngineTest::Init();   // the stand-in render threads
        TestConsumers::SetPace(1);
        QVERIFY(m_dir.isValid());
        QVERIFY(MakeTone(Song("a.mp3"), "mp3", 440, 2));
        QVERIFY(MakeTone(Song("offset.ts"), "offset", 440, 2));
        QVERIFY(MakeTone(Song("short.mkv"), "short", 440, 2));
        QVERIFY(MakeTone(Song("long.ogg"), "ogg", 440, 20));
        QVERIFY(MakeTone(Song("brief.mp3"), "mp3", 440, 0.6));
    }

    void init() {
        DataCenter::getInstance()->SetPlayMode(PLAY_MODE_LIST_LOOP);
        TestConsumers::Clear();
    }
    void cleanup() { Media::GetInstance()->Close(); }

    // Each song plays from 0 to its end, then the list moves on: also one
    // whose timestamps start at 10 s, one whose sound stops long before the
    // container's length, and one shorter than a second. The cover picture
    // is never decoded.
    void songEndsAndMovesOn_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("mp3 with cover") << "a.mp3";
        QTest::newRow("timestamps from 10 s") << "offset.ts";
        QTest::newRow("sound shorter than the file") << "short.mkv";
        QTest::newRow("shorter than a second") << "brief.mp3";
    }
    void songEndsAndMovesOn() {
        QFETCH(QString, file);
        Folder({"x", "y"}, "x");
        Media* media = Media::GetInstance();
        QCOMPARE(media->Open(Song(file), nullptr, Media::Source::ServiceOrLocal, QStringLiteral("x")), 0);
        QCOMPARE(media->GetItem(), QStringLiteral("x"));
        int current = 0, total = 0, highest = -1;
        QElapsedTimer t;
        t.start();
        // Sized for a slow machine: the song lasts 2 s.
        while (media->GetState() != MEDIA_STATE_STOPPED && t.elapsed() < 20000) {
            media->GetProgress(current, total);
            highest = qMax(highest, current);
            QTest::qWait(20);
        }
        QCOMPARE(media->GetState(), int(MEDIA_STATE_STOPPED));
        QVERIFY2(highest >= 0 && highest <= 2, qPrintable(QString::number(highest)));
        QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("y"));
        // Stopped: the position is the whole length.
        media->GetProgress(current, total);
        QCOMPARE(current, total);
        const TestConsumers::Stats stats = TestConsumers::Take();
        QCOMPARE(stats.videoFrames, 0);
        QVERIFY(stats.audioFrames > 0);
    }

    // Single repeat seeks an open song back to its start; a closed session
    // is left stopped.
    void singleRepeat() {
        Folder({"x", "y"}, "x");
        DataCenter::getInstance()->SetPlayMode(PLAY_MODE_SINGLE);
        Media* media = Media::GetInstance();
        DataCenter::getInstance()->GoNext(true);
        QCOMPARE(media->GetState(), int(MEDIA_STATE_STOPPED));
        QCOMPARE(media->GetSeek(), qint64(-1));

        qint64 target = -1;
        int before = -1, serial = -1;
        media->GetExecutedSeek(target, before);
        QCOMPARE(media->Open(Song("a.mp3"), nullptr, Media::Source::ServiceOrLocal, QStringLiteral("x")), 0);
        QVERIFY(EngineTest::WaitUntil(
            [&] {
                media->GetExecutedSeek(target, serial);
                return serial != before;
            },
            20000));
        QVERIFY2(target >= 0 && target <= 100, qPrintable(QString::number(target)));
        QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("x"));
        // Playing the song again, past its first second.
        QVERIFY(EngineTest::WaitUntil(
            [&] {
                int current = 0, total = 0;
                media->GetProgress(current, total);
                return media->GetState() == MEDIA_STATE_PLAYING && current >= 1;
            },
            20000));
    }

    // Another song chosen while one plays, before the play check opened
    // it: the end of the song that played moves nothing, in every mode
    // (no other song, no start again from 0), and the choice stands.
    void choiceBeforeTheEndStands_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("list loop") << int(PLAY_MODE_LIST_LOOP);
        QTest::newRow("random") << int(PLAY_MODE_RANDOM);
        QTest::newRow("single repeat") << int(PLAY_MODE_SINGLE);
    }
    void choiceBeforeTheEndStands() {
        QFETCH(int, mode);
        // Many songs: a random move would hardly land on the chosen one.
        QStringList ids{"x", "y"};
        for (int i = 0; i < 30; ++i)
            ids << QStringLiteral("z%1").arg(i);
        Folder(ids, "x");
        DataCenter::getInstance()->SetPlayMode(mode);
        Media* media = Media::GetInstance();
        qint64 target = -1;
        int before = -1, serial = -1;
        media->GetExecutedSeek(target, before);
        QCOMPARE(media->Open(Song("a.mp3"), nullptr, Media::Source::ServiceOrLocal, QStringLiteral("x")), 0);
        DataCenter::getInstance()->SetCurrentId(QStringLiteral("y"));
        // The end: the session stops (or, were it sought back, a seek runs).
        QVERIFY(EngineTest::WaitUntil(
            [&] {
                media->GetExecutedSeek(target, serial);
                return media->GetState() == MEDIA_STATE_STOPPED || serial != before;
            },
            20000));
        QTest::qWait(500);   // a seek to the start would be carried out by now
        QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("y"));
        media->GetExecutedSeek(target, serial);
        QCOMPARE(serial, before);
        QCOMPARE(media->GetState(), int(MEDIA_STATE_STOPPED));
        QVERIFY(TestConsumers::Take().audioFrames > 0);   // it played to its end
    }

    // A file without sound does not open in a session for sound only (it
    // would stay silent for ever, and a seek could not be carried out).
    void noSoundDoesNotOpen() {
        QTemporaryDir dir;
        const QString path = dir.filePath("picture.mkv");
        QProcess p;
        p.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                           "color=c=blue:s=64x64:r=5:d=2", "-c:v", "mjpeg", path});
        QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
        Media* media = Media::GetInstance();
        QCOMPARE(media->Open(path), -1);
        QCOMPARE(media->GetState(), int(MEDIA_STATE_STOPPED));
        QVERIFY(ThreadManager::GetInstance()->IsAllFinished(0xff));
    }

    // A server that stops sending in the middle: the I/O limit ends the
    // read and the session stops as broken off, short of its end.
    void stalledStreamBreaksOff() {
        TestServer server;
        QFile song(Song("long.ogg"));
        QVERIFY(server.StartStalling(song.fileName(), song.size() / 3));
        Media* media = Media::GetInstance();
        media->SetIoTimeout(1);
        QCOMPARE(media->Open(server.Base() + "/long.ogg"), 0);
        QVERIFY(EngineTest::WaitUntil([&] { return media->GetState() == MEDIA_STATE_STOPPED; }, 20000));
        QVERIFY(media->StreamFailed());
        media->Close();
        QVERIFY(!media->StreamFailed());
        media->SetIoTimeout(5);
    }
};

QTEST_MAIN(TestMusicSession)
#include "tst_musicsession.moc"
