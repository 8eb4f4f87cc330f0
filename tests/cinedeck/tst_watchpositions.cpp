// The watch positions of the player window, in this process with the
// stand-in host as its peer and the stand-in service behind the client and
// as the media host, which cuts, truncates and stalls transfers on demand.
// Each position is proven from the watch saves the service received: a
// transfer cut short of the bytes it announced is no end (the video opens
// again where it stopped), a video ends where its media ends whatever its
// header names (also one stored short, one sent without a length, one
// shorter than a second, one that ended before the window took its open),
// a storm of next/previous keys saves every position on its own file, a
// failed position lookup or a repeated host record keeps the stored
// position, leaving a video saves its position, and a stall shows the
// loading animation and a tip, and after a failed reopen the video opens
// again at the place reached when chosen again or played. A close acts on
// nothing more once it has begun, and saves the video that played, also
// one left a moment before. A seek made while the host stalls leaves no
// error behind (the end that follows is an end), a stream set aside that
// runs on past the streams played is no part of the video's length, and a
// clip read whole shows no stall. A cut is never taken for the end: a
// resume's seek cut where the first read was is no reopening, cuts near an
// earlier one or at it again resume, and a host that gives no more than one
// byte, or a transfer without a length that is reset, leaves the place
// reached saved, the network tip shown and no reopening for ever; so does a
// segment of a playlist cut however often it is asked again. A host
// that closes every transfer a few seconds of media after its start is
// played to the end (each reopening reads from the place reached), one that
// answers a byte range with the file from byte 0 is given up after a
// handful of requests, and a cut in the first second, or in a clip shorter
// than a second, is reconnected as one later in the video is. A host that
// answers every byte range from a later byte with an error (at a resume or
// a jump back), or holds it without a byte after a cut, gets a handful of
// requests, paced, and the video is given up with its place saved.
#include "common/clientfixture.h"
#include "common/listfixture.h"
#include "datacenter.h"
#include "dirnode.h"
#include "engineinit.h"
#include "engineoutputinit.h"
#include "enginetestmedia.h"
#include "outputtestsound.h"
#include "lineprocess.h"
#include "media.h"
#include "mediastate.h"
#include "player.h"
#include "playerexit.h"
#include "playersessionkit.h"
#include "playlistview.h"
#include "quietlimit.h"
#include "runner.h"
#include "siderbar.h"
#include "standinservice.h"
#include "threadmanager.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {
// How long what surely comes may take (an open, a save, a reopen after the
// 5-s housekeeping) on a machine loaded many times over.
constexpr int kWaitMs = 60000;
// Files f1 to f5 of folder d1 play the clips c1.mp4 to c5.mp4.
constexpr int kFiles = 5;
const QString kFolder = QStringLiteral("d1");
const QString kReconnectTip = QStringLiteral("    网络连接中断，正在重新连接");
const QString kBufferingTip = QStringLiteral("    正在缓冲，请稍候");

QString FileId(int n) {
    return QStringLiteral("f%1").arg(n);
}
QString Pick(int n) {
    return QStringLiteral("pk%1").arg(n);
}
QString ClipName(int n) {
    return QStringLiteral("c%1.mp4").arg(n);
}
// Clip n is 60 x n seconds long: the stored position of one file (10 s
// into its own minute, see StoreHistory) lies past the end of the one
// before it, so a position put on the wrong file shows.
int ClipSeconds(int n) {
    return 60 * n;
}

// A small grey clip without sound, a key frame every second. `noisy`: a
// noise picture, some 128 KB a second, so that a seek of a few seconds
// lies past what the reader holds and asks the host again.
// `source`: the lavfi picture, or a grey one.
bool MakeClip(const QString& path, int seconds, bool noisy = false, const QString& source = QString()) {
    const QString picture = !source.isEmpty() ? source
                            : noisy ? QStringLiteral("nullsrc=s=160x120:r=10:d=%1,geq=random(1)*255:128:128")
                                    : QStringLiteral("color=c=gray:s=160x90:r=10:d=%1");
    QStringList args{QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                     QStringLiteral("-f"),        QStringLiteral("lavfi"), QStringLiteral("-i"),
                     picture.arg(seconds),        QStringLiteral("-g"),    QStringLiteral("10"),
                     QStringLiteral("-c:v"),      QStringLiteral("libx264"), QStringLiteral("-preset"),
                     QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
    if (path.endsWith(QLatin1String(".mp4")))
        args << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args << path);
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}

// A play parameter's decoded text: one definition at the clip's address.
QJsonObject PlayEntry(const QString& clip) {
    return QJsonObject{{"user_def", 1},
                       {"file_name", clip},
                       {"video_url", QJsonArray{QJsonObject{
                                         {"url", QStringLiteral("{base}/media/") + clip}, {"definition", 1},
                                         {"title", "标清"}}}}};
}

// The same clip in segments of 2 s, `name`_000.ts..., under `name`.m3u8.
bool MakeSegmentedClip(const QString& dir, const QString& name, int seconds) {
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(dir);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  QStringLiteral("color=c=gray:s=160x90:r=10:d=%1").arg(seconds), "-g", "10", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-f", "hls",
                  "-hls_time", "2", "-hls_list_size", "0", "-hls_segment_filename", name + "_%03d.ts",
                  name + ".m3u8"});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}

using Save = PlayerSessionKit::Save;
}   // namespace

class TestWatchPositions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void brokenTransferResumes_data();
    void brokenTransferResumes();
    void nextPreviousStorm_data();
    void nextPreviousStorm();
    void failedLookupKeepsStoredPosition_data();
    void failedLookupKeepsStoredPosition();
    void repeatedRecordKeepsPlaying_data();
    void repeatedRecordKeepsPlaying();
    void leavingSavesPosition_data();
    void leavingSavesPosition();
    void stallShowsLoadingAndTip();
    void stallBeforeResumeKeepsPosition_data();
    void stallBeforeResumeKeepsPosition();
    void leavingDuringStallSavesOnce_data();
    void leavingDuringStallSavesOnce();
    void failedReopenStartsAgainAtPlaceReached_data();
    void failedReopenStartsAgainAtPlaceReached();
    void closeActsOnNothingMore();
    void nextAndCloseSaveVideoLeft_data();
    void nextAndCloseSaveVideoLeft();
    void seekDuringStallEnds_data();
    void seekDuringStallEnds();
    void everyVideoEnds_data();
    void everyVideoEnds();
    void endBeforeOpenTaken();
    void longerStreamIsNoCut_data();
    void longerStreamIsNoCut();
    void stallTipWaitsForRealStall();
    void closeMidWaySavesPlace_data();
    void closeMidWaySavesPlace();
    void resumeSeekIsNoReopening();
    void cutsElsewhereResume_data();
    void cutsElsewhereResume();
    void hostGivesNoMore_data();
    void hostGivesNoMore();
    void resumedPastWhatTheHostGives();
    void hostCutsEveryTransferAfterItsStart();
    void hostIgnoresRangesAfterCut();
    void cutInTheFirstSecondResumes_data();
    void cutInTheFirstSecondResumes();
    void hostRefusesLaterRanges_data();
    void hostRefusesLaterRanges();
    void hostWithoutLengthResumes();
    void rangeHeldAfterCut_data();
    void rangeHeldAfterCut();
    void chosenAgainCountsAfresh_data();
    void chosenAgainCountsAfresh();

private:
    // The host's list record of the folder with `id` to play; file 1 with
    // the pick code of file `firstPick`.
    void SendList(const QString& id, int firstPick = 1);
    // Stored positions of the service, per file number (`ended`: each
    // marked watched to the end).
    void StoreHistory(const QMap<int, int>& positions, bool ended = false);
    int StoredPosition(int n);
    // The watch saves of the service for file n, oldest first.
    QList<Save> Saves(int n);
    // The service received one save of file n: its end, at `seconds`.
    void ExpectEndSavedOnce(int n, int seconds);
    int Seq(const QJsonValue& request) const;
    bool Script(const QJsonObject& script) { return m_service.Script(script); }
    void Unscript() { m_service.Admin(QStringLiteral("script"), "DELETE"); }
    // A script that ends the transfers of clip n at its second `seconds`.
    QJsonObject MediaEnd(int n, int seconds, const char* how) const;
    // File n plays `clip` of the media folder (one of the engine tests'
    // clips, copied there when missing).
    bool UseClip(const QString& clip, int n = 1);
    // Waits until the window plays file `id` past second `after`.
    bool WaitPlaying(const QString& id, int after = 0);
    int Position() const;
    // Closes the window as the user does (its close saves the position).
    void CloseWindow();
    // The number of the last request the service has logged.
    int LastSeq();
    // The host's list record of the folder with `id` to play, file 1 with
    // the pick code of file `firstPick`, as the stand-in's inline record.
    QString ListRecord(const QString& id, int firstPick = 1) const;
    // A press on row `row` of the side list, shown first if hidden.
    void ChooseInList(int row);
    // The host ends every transfer of `clip` at byte `at`, as `way` says:
    // "cut" (closed short of its length), "cut per_transfer" (closed `at`
    // bytes after the byte each transfer begins at), "live reset" (sent
    // without a length, as a live transcode, its connection reset there) or
    // "live stall" (the same, held there without a word).
    bool CutEveryTransfer(const QString& clip, qint64 at, const QString& way = QStringLiteral("cut"));
    // Serves `clip` as file 1's media, its first transfer cut at 40 % of
    // its bytes; from then on every transfer trickles from there (`held`
    // "trickle", one byte a second, the I/O watchdog at 3 s), or a range
    // past byte 0 is answered as the stand-in's later_ranges `held` says.
    bool CutOnceThenHeld(const QString& clip, const QString& held);
    // The session of file 1 that plays now (`first`) or the next one the
    // window opens breaks off short of its end.
    bool SessionBreaksOff(bool first);
    // The sessions opened of `clip`: its transfers from its first byte.
    int Sessions(const QString& clip);
    // A window that gave `clip` up: a housekeeping tick of it (5 s) and
    // more opens no new session; then it closes, and the saves of file 1
    // are put in `saves`, none of them watched to the end.
    void GivenUpThenSaves(const QString& clip, QList<Save>& saves);
    // The saves of file 1 watched to the end.
    QList<Save> EndSaves();
    // Waits until the window gives file 1 (`clip`, `length` s long) up:
    // its session gave out with the network tip, the next video not opened,
    // its host asked at most `most` times (`asked`), never four times
    // within a second; then, closed, every save of it is within `slack` s
    // of `place` (-1: of the place reached), none watched to the end.
    void ExpectGivenUp(const QString& clip, int length, int most, int* asked = nullptr, int place = -1,
                       int slack = 1);

    std::unique_ptr<LineProcess> m_host;
    std::unique_ptr<Player> m_window;
    StandinService m_service;
    QTemporaryDir m_dir;
};

void TestWatchPositions::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        QSKIP("needs the ffmpeg command");
    PlayerExit::SetEndProcess(false);
    EngineInit();
    EngineOutputInit();
    QVERIFY(m_dir.isValid());
    QJsonArray files;
    QJsonObject play;
    // Clip 1 also as Matroska.
    QVERIFY(MakeClip(m_dir.filePath(QStringLiteral("c1.mkv")), ClipSeconds(1)));
    for (int n = 1; n <= kFiles; ++n) {
        QVERIFY(MakeClip(m_dir.filePath(ClipName(n)), ClipSeconds(n)));
        files.append(QJsonObject{{"id", FileId(n)},
                                 {"pick", Pick(n)},
                                 {"sha1", QStringLiteral("S%1").arg(n)},
                                 {"name", ClipName(n)},
                                 {"parent", kFolder}});
        play.insert(Pick(n), PlayEntry(ClipName(n)));
    }
    const QJsonObject state{{"users", ClientFixture::Users()},
                            {"files", files},
                            {"folders", QJsonArray{QJsonObject{{"id", kFolder}, {"name", "demo"}, {"parent", "0"}}}},
                            {"play", play}};
    QVERIFY2(m_service.Start(state, m_dir.path()), qPrintable(m_service.Error()));
    QVERIFY(m_service.UseForClient());
    m_host = StartLockedStandin();
    QVERIFY(m_host);
}

void TestWatchPositions::init() {
    // Nothing of an earlier test's folder is taken over.
    DataCenter::getInstance()->SetDir(CDirNode());
    DataCenter::getInstance()->SetCurrentId(QString());
    qunsetenv("KESTU_WATCH_SAVE_MS");
    Media::GetInstance()->SetIoTimeout(30);
    m_window = std::make_unique<Player>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_host->Write(QStringLiteral("connect cinedeck"));
    QVERIFY(!m_host->WaitResult(QStringLiteral("CONNECTED")).isEmpty());
}

void TestWatchPositions::cleanup() {
    m_window.reset();
    Media::GetInstance()->Close();
    // Each case is a viewer of its own: the stalls of one case's videos
    // are not reopenings of the next case's.
    Media::GetInstance()->ForgetCuts();
    Media::GetInstance()->SetIoTimeout(30);
    Media::GetInstance()->SetOutageWindow(0);
    QuietLimit::Set(0);
    qunsetenv("KESTU_WATCH_SAVE_MS");
    QVERIFY(m_service.Reset());
}

void TestWatchPositions::cleanupTestCase() {
    m_window.reset();
    m_host.reset();
}

QString TestWatchPositions::ListRecord(const QString& id, int firstPick) const {
    QStringList entries;
    for (int n = 1; n <= kFiles; ++n)
        entries.append(QStringLiteral("%1|%2|%3|S%4|%5")
                           .arg(ClipName(n), FileId(n), Pick(n == 1 ? firstPick : n))
                           .arg(n)
                           .arg(kFolder));
    return PlayerSessionKit::ListRecord(kFolder, entries, id);
}

void TestWatchPositions::SendList(const QString& id, int firstPick) {
    QVERIFY(PlayerSessionKit::SendList(*m_host, ListRecord(id, firstPick), kWaitMs));
}

int TestWatchPositions::LastSeq() {
    int last = 0;
    for (const QJsonValue& r : m_service.Requests())
        last = qMax(last, Seq(r));
    return last;
}

void TestWatchPositions::StoreHistory(const QMap<int, int>& positions, bool ended) {
    QJsonArray history;
    for (auto it = positions.begin(); it != positions.end(); ++it)
        history.append(QJsonObject{{"file_id", FileId(it.key())}, {"file_name", ClipName(it.key())},
                                   {"pick_code", Pick(it.key())}, {"time", it.value()}, {"watch_end", ended ? 1 : 0}});
    QVERIFY(!m_service.Admin(QStringLiteral("state"), "POST", QJsonObject{{"history", history}}).isEmpty());
}

int TestWatchPositions::StoredPosition(int n) {
    const QJsonArray history = m_service.Admin(QStringLiteral("state")).value(QLatin1String("history")).toArray();
    for (const QJsonValue& entry : history)
        if (entry.toObject().value(QLatin1String("pick_code")).toString() == Pick(n))
            return entry.toObject().value(QLatin1String("time")).toInt(-1);
    return -1;
}

int TestWatchPositions::Seq(const QJsonValue& request) const {
    return PlayerSessionKit::Seq(request);
}

QList<Save> TestWatchPositions::Saves(int n) {
    return PlayerSessionKit::Saves(m_service, Pick(n));
}

void TestWatchPositions::ExpectEndSavedOnce(int n, int seconds) {
    const QList<Save> saves = Saves(n);
    QCOMPARE(saves.size(), 1);
    QCOMPARE(saves.first().time, seconds);
    QVERIFY(saves.first().end);
}

QJsonObject TestWatchPositions::MediaEnd(int n, int seconds, const char* how) const {
    const qint64 at = TestMedia::ByteAt(m_dir.filePath(ClipName(n)), seconds);
    return QJsonObject{{"path", QStringLiteral("/media/") + ClipName(n)},
                       {"media_end", QJsonObject{{"at", at}, {"how", QLatin1String(how)}}}};
}

bool TestWatchPositions::UseClip(const QString& clip, int n) {
    const QString path = m_dir.filePath(clip);
    if (!QFileInfo::exists(path)) {
        const QString made = TestMedia::Path(clip);
        if (made.isEmpty() || !QFile::copy(made, path))
            return false;
    }
    const QJsonObject play{{Pick(n), PlayEntry(clip)}};
    return !m_service.Admin(QStringLiteral("state"), "POST", QJsonObject{{"play", play}}).isEmpty();
}

int TestWatchPositions::Position() const {
    return PlayerSessionKit::Position();
}

bool TestWatchPositions::WaitPlaying(const QString& id, int after) {
    return PlayerSessionKit::WaitPlaying(*m_window, id, after, kWaitMs);
}

void TestWatchPositions::CloseWindow() {
    m_window->close();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), kWaitMs);
}

void TestWatchPositions::ChooseInList(int row) {
    CPlayListView* list = m_window->SiderBar()->PlayList();
    if (!list->isVisible())
        QTest::keyClick(m_window.get(), Qt::Key_F6);
    QVERIFY(list->isVisible());
    ListFixture::ClickRow(*list, row);
}

void TestWatchPositions::brokenTransferResumes_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("connection closed mid-file") << "cut";
}

// The media host ends the transfer at second 8 of a 60-s video, short of
// the bytes it announced: what was read plays, then the session opens again
// at the place reached (not reported watched to the end, the next video not
// started), and plays on.
void TestWatchPositions::brokenTransferResumes() {
    QFETCH(QString, how);
    QVERIFY(Script(MediaEnd(1, 8, how.toLatin1().constData())));
    SendList(FileId(1));
    Media* media = Media::GetInstance();
    QVERIFY(QTest::qWaitFor([&] { return media->StreamFailed() || !Saves(1).isEmpty(); }, kWaitMs));
    for (const Save& save : Saves(1))
        QVERIFY2(!save.end, qPrintable(QStringLiteral("reported watched to the end at %1").arg(save.time)));
    QVERIFY2(media->StreamFailed(), "the session did not stop short of its end");
    const int reached = Position();
    QVERIFY2(reached > 0 && reached < ClipSeconds(1), qPrintable(QString::number(reached)));
    Unscript();   // the host sends whole files again
    QVERIFY2(WaitPlaying(FileId(1), reached), "the video was not opened again at the place reached");
    CloseWindow();

    QCOMPARE(DataCenter::getInstance()->GetCurrentId(), FileId(1));
    QVERIFY(m_service.Requests(QStringLiteral("/media/") + ClipName(2)).isEmpty());
    const QList<Save> saves = Saves(1);
    QVERIFY(!saves.isEmpty());
    for (const Save& save : saves)
        QVERIFY2(!save.end && save.time < ClipSeconds(1), qPrintable(QString::number(save.time)));
    QVERIFY2(saves.last().time >= reached, qPrintable(QStringLiteral("%1 < %2").arg(saves.last().time).arg(reached)));
}

void TestWatchPositions::nextPreviousStorm_data() {
    QTest::addColumn<QString>("trouble");
    QTest::newRow("whole files") << "";
    // Every other position lookup fails (HTTP 500), the others answer late.
    QTest::newRow("failing and slow lookups") << "lookups";
    // Each video's host stalls 5 s past its stored position: the stalled
    // transfers are given up and opened again while the keys come.
    QTest::newRow("stalling hosts") << "stalls";
}

// Forty presses of Ctrl+Down and Ctrl+Up, 20 to 800 ms apart, over five
// videos with stored positions: every position the service received lies
// within what its own video can have played since its stored position,
// and none marks a video watched to the end.
void TestWatchPositions::nextPreviousStorm() {
    QFETCH(QString, trouble);
    qputenv("KESTU_WATCH_SAVE_MS", "1000");
    QMap<int, int> stored;
    for (int n = 1; n <= kFiles; ++n)
        stored.insert(n, ClipSeconds(n) - 50);   // 10, 70, 130, ...: each past the end of the video before
    StoreHistory(stored);
    if (trouble == QLatin1String("lookups")) {
        for (int n = 1; n <= kFiles; ++n) {
            const QJsonObject query{{"action", "get_one"}, {"pick_code", Pick(n)}};
            QVERIFY(Script(QJsonObject{{"path", "/pc/history"}, {"query", query}, {"status", 500}, {"body", "x"},
                                       {"times", 1}}));
            QVERIFY(Script(QJsonObject{{"path", "/pc/history"}, {"query", query}, {"status", 500}, {"body", "x"},
                                       {"delay_ms", 1500}, {"times", 1}}));
        }
    } else if (trouble == QLatin1String("stalls")) {
        Media::GetInstance()->SetIoTimeout(3);
        for (int n = 1; n <= kFiles; ++n)
            QVERIFY(Script(MediaEnd(n, ClipSeconds(n) - 45, "stall")));
    }
    QElapsedTimer elapsed;
    elapsed.start();
    SendList(FileId(1));
    QVERIFY(WaitPlaying(FileId(1)));
    QRandomGenerator random(42);
    for (int press = 0; press < 40; ++press) {
        const bool down = random.bounded(3) != 0;   // mostly onwards, so every video is reached
        QTest::keyClick(m_window.get(), down ? Qt::Key_Down : Qt::Key_Up, Qt::ControlModifier);
        QTest::qWait(20 + static_cast<int>(random.bounded(781)));
    }
    const QString last = DataCenter::getInstance()->GetCurrentId();
    if (trouble.isEmpty())
        QVERIFY(WaitPlaying(last));
    else   // let the last video's lookups and reopens run a while
        QTest::qWait(8000);
    CloseWindow();

    const int played = static_cast<int>(elapsed.elapsed() / 1000) + 1;
    int total = 0;
    for (int n = 1; n <= kFiles; ++n) {
        for (const Save& save : Saves(n)) {
            ++total;
            QVERIFY2(!save.end, qPrintable(QStringLiteral("video %1 reported watched to the end").arg(n)));
            QVERIFY2(save.time >= stored.value(n) && save.time <= stored.value(n) + played,
                     qPrintable(QStringLiteral("video %1 (stored %2, %3 s played at most) saved at %4")
                                    .arg(n)
                                    .arg(stored.value(n))
                                    .arg(played)
                                    .arg(save.time)));
        }
    }
    // With lookups that fail, a video opened before its stored position was
    // read starts at its beginning and saves nothing below that position:
    // in a storm that may be every video, and then nothing is saved.
    if (trouble != QLatin1String("lookups"))
        QVERIFY(total > 0);
}

void TestWatchPositions::failedLookupKeepsStoredPosition_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("storedEnd");
    QTest::addColumn<int>("seekTo");   // where the user then goes; -1 nowhere
    QTest::addColumn<int>("cutAt");    // the second where the host then cuts the transfer; -1 never
    QTest::addColumn<int>("lowest");   // the lowest position the session may save
    QTest::addColumn<bool>("replaced");
    // No save replaces the stored 30 s with a smaller place.
    QTest::newRow("stored midway") << 30 << false << -1 << -1 << 30 << false;
    // A video watched to the end starts again from its beginning, as with
    // its position known: the place reached is saved.
    QTest::newRow("stored watched to the end") << 60 << true << -1 << -1 << 0 << true;
    // Neither is that session's stream ended by the stored end: cut off,
    // it opens again at the place reached.
    QTest::newRow("stored watched to the end, transfer cut") << 60 << true << -1 << 10 << 0 << true;
    // A position past the video's end (the 60-s video at 500 s) would have
    // resumed 10 s before the end: from there on the place is saved.
    QTest::newRow("stored past the end") << 500 << false << 51 << -1 << 50 << true;
}

// The position lookup fails once: the video starts at the beginning, the
// lookup is made again, and no save (one is due every second, and one at
// the close) replaces the stored position with a smaller place than the
// one a start with the position known would have resumed at.
void TestWatchPositions::failedLookupKeepsStoredPosition() {
    QFETCH(int, stored);
    QFETCH(bool, storedEnd);
    QFETCH(int, seekTo);
    QFETCH(int, cutAt);
    QFETCH(int, lowest);
    QFETCH(bool, replaced);
    qputenv("KESTU_WATCH_SAVE_MS", "1000");
    StoreHistory({{1, stored}}, storedEnd);
    QVERIFY(Script(QJsonObject{
        {"path", "/pc/history"}, {"query", QJsonObject{{"action", "get_one"}}}, {"status", 500}, {"body", "x"},
        {"times", 1}}));
    if (cutAt >= 0)
        QVERIFY(Script(MediaEnd(1, cutAt, "cut")));
    SendList(FileId(1));
    // Long enough for the lookup to be made again and for several saves.
    QVERIFY(WaitPlaying(FileId(1), 7));
    int reached = 7;
    if (cutAt >= 0) {
        Media* media = Media::GetInstance();
        QVERIFY(QTest::qWaitFor([&] { return media->StreamFailed(); }, kWaitMs));
        reached = Position();
        Unscript();
        QVERIFY2(WaitPlaying(FileId(1), reached), "the video was not opened again at the place reached");
    }
    if (seekTo >= 0) {
        QString progress;
        Media::GetInstance()->Seek(seekTo, progress);
        QVERIFY(WaitPlaying(FileId(1), seekTo));
        reached = seekTo;
    }
    CloseWindow();
    const QList<Save> saves = Saves(1);
    for (const Save& save : saves)
        QVERIFY2(save.time >= lowest && !save.end, qPrintable(QString::number(save.time)));
    if (replaced) {
        QVERIFY2(!saves.isEmpty(), "the place reached was never saved");
        QVERIFY2(saves.last().time >= reached, qPrintable(QString::number(saves.last().time)));
    } else {
        QCOMPARE(StoredPosition(1), stored);
    }
    int lookups = 0;
    for (const QJsonValue& r : m_service.Requests(QStringLiteral("/pc/history")))
        lookups += ClientFixture::Arg(r.toObject(), "action") == QLatin1String("get_one");
    QVERIFY(lookups >= 2);
}

void TestWatchPositions::repeatedRecordKeepsPlaying_data() {
    QTest::addColumn<int>("pick");   // the pick code file 1 has in the second record (of file n)
    QTest::newRow("the same record") << 1;
    // The second record gives the file another pick code (that of file 2,
    // stored at 70 s): that is another video, and no position of the one
    // playing is put on it.
    QTest::newRow("another pick code") << 2;
}

// The host sends the record of the video playing again: it plays on where
// it is (no new play parameter, no new open, no black picture), and the
// stored position survives.
void TestWatchPositions::repeatedRecordKeepsPlaying() {
    QFETCH(int, pick);
    StoreHistory({{1, 20}, {2, 70}});
    SendList(FileId(1));
    QVERIFY(WaitPlaying(FileId(1), 20));
    const int plays = m_service.Requests(QStringLiteral("/pc/video/play")).size();
    const int opens = m_service.Requests(QStringLiteral("/media/") + ClipName(1)).size();
    QElapsedTimer since;
    since.start();
    SendList(FileId(1), pick);
    if (pick != 1) {
        // The other pick code's video plays from its own place; the one
        // left is saved under its own pick code, and nothing of it on the
        // other.
        QVERIFY2(WaitPlaying(FileId(1), 70), qPrintable(QStringLiteral("at %1").arg(Position())));
        CloseWindow();
        const int played = static_cast<int>(since.elapsed() / 1000) + 1;
        const QList<Save> other = Saves(pick);
        QVERIFY(!other.isEmpty());
        for (const Save& save : other)
            QVERIFY2(save.time >= 70 && save.time <= 70 + played && !save.end,
                     qPrintable(QStringLiteral("saved %1 on the other pick code").arg(save.time)));
        const QList<Save> left = Saves(1);
        QVERIFY(!left.isEmpty());
        for (const Save& save : left)
            QVERIFY2(save.time >= 20 && save.time < 70 && !save.end, qPrintable(QString::number(save.time)));
        return;
    }
    Media* media = Media::GetInstance();
    QElapsedTimer watched;
    watched.start();
    while (watched.elapsed() < 3000) {
        QVERIFY2(media->GetOpenFlag() && media->GetItem() == FileId(1), "the session was closed");
        QTest::qWait(50);
    }
    QVERIFY(Position() >= 20);
    QCOMPARE(m_service.Requests(QStringLiteral("/pc/video/play")).size(), plays);
    QCOMPARE(m_service.Requests(QStringLiteral("/media/") + ClipName(1)).size(), opens);
    CloseWindow();
    const QList<Save> saves = Saves(1);
    QVERIFY(!saves.isEmpty());
    for (const Save& save : saves)
        QVERIFY2(save.time >= 20 && !save.end, qPrintable(QString::number(save.time)));
}

void TestWatchPositions::leavingSavesPosition_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("side list") << "list";
    QTest::newRow("next key") << "key";
    QTest::newRow("host names another") << "host";
}

// Leaving a video saves its place at once (the periodic save is 30 s
// away), before the next video's media is asked for.
void TestWatchPositions::leavingSavesPosition() {
    QFETCH(QString, way);
    StoreHistory({{1, 5}});
    SendList(FileId(1));
    QVERIFY(WaitPlaying(FileId(1), 7));
    const int left = Position();
    if (way == QLatin1String("list")) {
        ChooseInList(1);
    } else if (way == QLatin1String("key")) {
        QTest::keyClick(m_window.get(), Qt::Key_Down, Qt::ControlModifier);
    } else {
        SendList(FileId(2));
    }
    QCOMPARE(DataCenter::getInstance()->GetCurrentId(), FileId(2));
    QVERIFY(WaitPlaying(FileId(2)));
    const QList<Save> saves = Saves(1);
    QCOMPARE(saves.size(), 1);
    QVERIFY2(saves.first().time >= left && !saves.first().end, qPrintable(QString::number(saves.first().time)));
    const QJsonArray media = m_service.Requests(QStringLiteral("/media/") + ClipName(2));
    QVERIFY(!media.isEmpty());
    QVERIFY(saves.first().seq < Seq(media.first()));
}

// The host stops sending at second 4: once what was read has played, the
// loading animation and a tip show; they stay while the stalled transfer
// is given up and while the video is opened again (slowly), until it
// plays again.
void TestWatchPositions::stallShowsLoadingAndTip() {
    Media* media = Media::GetInstance();
    media->SetIoTimeout(8);
    QVERIFY(Script(MediaEnd(1, 4, "stall")));
    SendList(FileId(1));
    QVERIFY(WaitPlaying(FileId(1)));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->TipLabel()->text(), kBufferingTip, kWaitMs);
    QVERIFY(m_window->IsLoadingShown());
    QVERIFY(QTest::qWaitFor([&] { return media->StreamFailed(); }, kWaitMs));
    const int reached = Position();
    // The reopen's transfer brings its first byte 3 s after its answer.
    Unscript();
    QVERIFY(Script(QJsonObject{{"path", QStringLiteral("/media/") + ClipName(1)},
                               {"media_end", QJsonObject{{"at", 0}, {"how", "stall"}, {"for_ms", 3000}}},
                               {"times", 1}}));
    // Until the session that broke off has been replaced by an open one.
    bool reconnectTip = false;
    QElapsedTimer waited;
    waited.start();
    while (media->StreamFailed() || !media->GetOpenFlag()) {
        reconnectTip = reconnectTip || m_window->TipLabel()->text() == kReconnectTip;
        QVERIFY2(m_window->IsLoadingShown(), "the loading animation went while the video was not playing");
        QVERIFY(waited.elapsed() < kWaitMs);
        QTest::qWait(50);
    }
    QVERIFY(reconnectTip);
    QVERIFY(WaitPlaying(FileId(1), reached));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->IsLoadingShown(), kWaitMs);
}

void TestWatchPositions::stallBeforeResumeKeepsPosition_data() {
    QTest::addColumn<bool>("comesBack");
    QTest::newRow("host comes back") << true;
    QTest::newRow("closed meanwhile") << false;
}

// The video is stored at 20 s, and its host stalls at second 5, so the
// session stops (the stalled transfer given up) before its resume to 20 s
// is made: the place reached is 20 s, not the start. When the host comes
// back the video opens again there; closed meanwhile, nothing below 20 s
// is saved.
void TestWatchPositions::stallBeforeResumeKeepsPosition() {
    QFETCH(bool, comesBack);
    Media* media = Media::GetInstance();
    media->SetIoTimeout(3);
    StoreHistory({{1, 20}});
    QVERIFY(Script(MediaEnd(1, 5, "stall")));
    SendList(FileId(1));
    QVERIFY(QTest::qWaitFor([&] { return m_window->OpenedFileId() == FileId(1) && media->StreamFailed(); }, kWaitMs));
    Unscript();
    if (comesBack) {
        QVERIFY2(WaitPlaying(FileId(1), 20), qPrintable(QStringLiteral("at %1").arg(Position())));
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->IsLoadingShown(), kWaitMs);
    } else {
        QTest::qWait(500);
    }
    CloseWindow();
    for (const Save& save : Saves(1))
        QVERIFY2(save.time >= 20 && !save.end, qPrintable(QString::number(save.time)));
    QVERIFY(StoredPosition(1) >= 20);
}

void TestWatchPositions::leavingDuringStallSavesOnce_data() {
    QTest::addColumn<QString>("when");   // "stall": the host holds back; "reopen": the session is opened again
    QTest::addColumn<QString>("how");    // "close": the window closed; "exit": the host's EXIT
    QTest::newRow("closed during a stall") << "stall" << "close";
    QTest::newRow("EXIT during a stall") << "stall" << "exit";
    QTest::newRow("closed during the reopen") << "reopen" << "close";
    QTest::newRow("EXIT during the reopen") << "reopen" << "exit";
}

// The host stalls at second 6; the window is closed (or the host says
// EXIT) while the transfer is held, or while the video is being opened
// again (its media held for a minute): the position is saved once, at the
// place reached, not watched to the end, and the window goes at once.
void TestWatchPositions::leavingDuringStallSavesOnce() {
    QFETCH(QString, when);
    QFETCH(QString, how);
    Media* media = Media::GetInstance();
    media->SetIoTimeout(when == QLatin1String("stall") ? 30 : 3);
    // Held, not cut, while the window is left.
    if (when == QLatin1String("stall"))
        QuietLimit::Set(30000);
    QVERIFY(Script(MediaEnd(1, 6, "stall")));
    SendList(FileId(1));
    QVERIFY(WaitPlaying(FileId(1)));
    int reached = 0;
    if (when == QLatin1String("stall")) {
        QTRY_COMPARE_WITH_TIMEOUT(m_window->TipLabel()->text(), kBufferingTip, kWaitMs);
        reached = Position();
    } else {
        QVERIFY(QTest::qWaitFor([&] { return media->StreamFailed(); }, kWaitMs));
        reached = Position();
        Unscript();
        QVERIFY(Script(QJsonObject{{"path", QStringLiteral("/media/") + ClipName(1)}, {"delay_ms", 60000}}));
        // What was read before the stall plays on until the session is
        // given up: the place reached is the last shown before the reopen.
        QVERIFY(QTest::qWaitFor([&] {
            reached = qMax(reached, Position());
            return m_window->IsOpening();
        }, kWaitMs));
        QTest::qWait(1500);   // the reopen's request is under way
    }
    QVERIFY2(reached > 1, qPrintable(QString::number(reached)));
    QVERIFY(Saves(1).isEmpty());   // the periodic save is 30 s away
    QElapsedTimer closing;
    closing.start();
    if (how == QLatin1String("close"))
        m_window->close();
    else
        m_host->Write(QStringLiteral(R"(send {"id":"EXIT"})"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), kWaitMs);
    QVERIFY2(closing.elapsed() < 30000, qPrintable(QString::number(closing.elapsed())));
    QTest::qWait(1000);   // a late second save would come now
    const QList<Save> saves = Saves(1);
    QCOMPARE(saves.size(), 1);
    QVERIFY2(qAbs(saves.first().time - reached) <= 1 && !saves.first().end,
             qPrintable(QStringLiteral("%1, reached %2").arg(saves.first().time).arg(reached)));
}

void TestWatchPositions::failedReopenStartsAgainAtPlaceReached_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("chosen in the side list") << "list";
    QTest::newRow("play key") << "play";
    // The host names another video: the one left is saved where it
    // stopped, and the other starts at its own place (none stored: 0).
    QTest::newRow("host names another") << "host";
}

// The host stalls at second 6 of a video; once what was read has played,
// the stalled transfer is given up, and the reopen fails for good (the host
// answers 503). Chosen again, or played, the video opens again where it
// stopped, not at its start.
void TestWatchPositions::failedReopenStartsAgainAtPlaceReached() {
    QFETCH(QString, way);
    Media* media = Media::GetInstance();
    media->SetIoTimeout(3);
    QVERIFY(Script(MediaEnd(1, 6, "stall")));
    SendList(FileId(1));
    QVERIFY(WaitPlaying(FileId(1)));
    QVERIFY(QTest::qWaitFor([&] { return media->StreamFailed(); }, kWaitMs));
    const int reached = Position();
    QVERIFY2(reached > 1, qPrintable(QString::number(reached)));
    Unscript();
    QVERIFY(Script(QJsonObject{{"path", QStringLiteral("/media/") + ClipName(1)}, {"status", 503}, {"body", "down"}}));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->TipLabel()->text(), QStringLiteral("    媒体打开失败"), kWaitMs);
    Unscript();
    QElapsedTimer other;
    other.start();
    if (way == QLatin1String("list"))
        ChooseInList(0);
    else if (way == QLatin1String("play"))
        QTest::keyClick(m_window.get(), Qt::Key_Space);
    else
        SendList(FileId(2));
    const QString next = way == QLatin1String("host") ? FileId(2) : FileId(1);
    QVERIFY2(WaitPlaying(next), "the video did not open");
    CloseWindow();
    const int played = static_cast<int>(other.elapsed() / 1000) + 1;
    for (const Save& save : Saves(2))
        QVERIFY2(save.time <= played && !save.end, qPrintable(QStringLiteral("%1 > %2").arg(save.time).arg(played)));
    const QList<Save> saves = Saves(1);
    QVERIFY(!saves.isEmpty());
    QVERIFY2(saves.last().time >= reached && !saves.last().end,
             qPrintable(QStringLiteral("%1 < %2").arg(saves.last().time).arg(reached)));
}

// Q, then Ctrl+Down four times 0.3 s apart and a host record naming
// another video, all while the close's position save (answered after 2 s)
// goes out: none of them is acted on. After the close the service has had
// the one save of the video that played and nothing else of the player:
// no further save, no play parameter or position of another video, no
// media of it.
void TestWatchPositions::closeActsOnNothingMore() {
    StoreHistory({{2, 70}});
    SendList(FileId(2));
    QVERIFY(WaitPlaying(FileId(2), 71));
    QVERIFY(Script(QJsonObject{{"path", "/pc/history"},
                               {"query", QJsonObject{{"action", "update"}}},
                               {"delay_ms", 2000}}));
    const int marker = LastSeq();
    const int acks = m_host->LinesOf(QStringLiteral("MAININFOR")).size();
    Player* window = m_window.get();
    for (int press = 1; press <= 4; ++press)
        QTimer::singleShot(300 * press, window,
                           [window] { QTest::keyClick(window, Qt::Key_Down, Qt::ControlModifier); });
    QTimer::singleShot(450, window, [this] { m_host->Write(QStringLiteral("send ") + ListRecord(FileId(4))); });
    // The close runs inside: the call returns once its save is answered.
    QTest::keyClick(window, Qt::Key_Q);
    QVERIFY(!window->isVisible());
    // Whatever the keys or the record asked for would have reached the
    // service by now.
    QTest::qWait(1000);
    QStringList others;
    int saves = 0;
    for (const QJsonValue& r : m_service.Requests()) {
        if (Seq(r) <= marker)
            continue;
        const QJsonObject logged = r.toObject();
        const QString path = logged.value(QLatin1String("path")).toString();
        if (path == QLatin1String("/pc/history") && ClientFixture::Arg(logged, "action") == QLatin1String("update") &&
            ClientFixture::Arg(logged, "pick_code") == Pick(2))
            ++saves;
        else if (path != QStringLiteral("/media/") + ClipName(2))   // reads of the video playing until the close
            others << path + QLatin1Char(' ') + ClientFixture::Arg(logged, "action") +
                          ClientFixture::Arg(logged, "pick_code") + ClientFixture::Arg(logged, "pickcode");
    }
    QCOMPARE(others, QStringList());
    QCOMPARE(saves, 1);
    QCOMPARE(DataCenter::getInstance()->GetCurrentId(), FileId(2));
    QVERIFY(Media::GetInstance()->GetItem().isEmpty());
    QCOMPARE(m_host->LinesOf(QStringLiteral("MAININFOR")).size(), acks);   // the record was not taken
}

void TestWatchPositions::nextAndCloseSaveVideoLeft_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Ctrl+Down and Q together") << "keys";
    QTest::newRow("a record naming another video, then EXIT") << "host";
}

// The video left a moment before the close, before the play check has
// started the next one, is the one whose position the close saves; the
// next one, of which nothing played, gets none.
void TestWatchPositions::nextAndCloseSaveVideoLeft() {
    QFETCH(QString, way);
    StoreHistory({{2, 70}, {3, 130}});
    SendList(FileId(2));
    QVERIFY(WaitPlaying(FileId(2), 71));
    const int marker = LastSeq();
    const int left = Position();
    if (way == QLatin1String("keys")) {
        QTest::keyClick(m_window.get(), Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClick(m_window.get(), Qt::Key_Q);
    } else {
        // Both in one write: the record is taken, then the EXIT at once.
        const QJsonObject exit{{"user", ClientFixture::kUser}, {"cookie", ClientFixture::kCookie},
                               {"parent", kFolder}, {"id", "EXIT"}};
        m_host->Write(QStringLiteral("send-twice ") + ListRecord(FileId(3)) + QLatin1Char(' ') +
                      QString::fromUtf8(QJsonDocument(exit).toJson(QJsonDocument::Compact)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), kWaitMs);
    QCOMPARE(DataCenter::getInstance()->GetCurrentId(), FileId(3));
    // Saved by the close, or by the play check already leaving it (then
    // maybe by both: the close may come inside that save's wait).
    int saved = 0;
    for (const Save& save : Saves(2)) {
        if (save.seq <= marker)
            continue;
        ++saved;
        QVERIFY2(save.time >= left && !save.end, qPrintable(QString::number(save.time)));
    }
    QVERIFY(saved >= 1);
    QCOMPARE(Saves(3).size(), 0);
}

void TestWatchPositions::seekDuringStallEnds_data() {
    QTest::addColumn<QString>("clip");
    QTest::newRow("mp4") << ClipName(1);
    QTest::newRow("mkv") << QStringLiteral("c1.mkv");
}

// Video 1 (60 s) is stored at 48 s, and its host stalls at second 52 of
// every transfer that passes it (for 20 s, within the watchdog's 30, and
// here within the bound on a transfer that brings no byte too). While the
// read waits there, Right is pressed: the read gives way to the seek (to
// the video's end), and the real end that follows is reported once, at the
// video's length, and the next video opens.
void TestWatchPositions::seekDuringStallEnds() {
    QFETCH(QString, clip);
    QuietLimit::Set(30000);
    QVERIFY(UseClip(clip));
    StoreHistory({{1, 48}});
    const qint64 at = TestMedia::ByteAt(m_dir.filePath(clip), 52);
    QVERIFY(at > 0);
    QVERIFY(Script(QJsonObject{{"path", QStringLiteral("/media/") + clip},
                               {"media_end", QJsonObject{{"at", at}, {"how", "stall"}, {"for_ms", 20000}}}}));
    SendList(FileId(1));
    QVERIFY(WaitPlaying(FileId(1), 48));
    // The read has waited a second or more (the watchdog's record counts
    // whole seconds).
    Media* media = Media::GetInstance();
    QVERIFY(QTest::qWaitFor(
        [&] {
            const Runner runner = media->GetRunner();
            return runner.behavior == RUNNER_READ && QDateTime::currentSecsSinceEpoch() - runner.time >= 2;
        },
        kWaitMs));
    QTest::keyClick(m_window.get(), Qt::Key_Right);
    QVERIFY2(WaitPlaying(FileId(2)), "the next video did not open");
    QTest::qWait(500);   // a second report would come now
    ExpectEndSavedOnce(1, ClipSeconds(1));
}

void TestWatchPositions::everyVideoEnds_data() {
    QTest::addColumn<QString>("clip");      // of the engine tests
    QTest::addColumn<QString>("how");       // how the host sends it: "" as it is, or its media_end
    QTest::addColumn<int>("percent");       // of its bytes sent
    QTest::addColumn<int>("minTime");       // the end saved, seconds
    QTest::addColumn<int>("maxTime");
    // An upload that stopped: 30 % of a 30-s video's bytes, its header
    // still naming 30 s, sent whole with its length.
    QTest::newRow("mp4 stored short") << "clip_30s.mp4" << "truncate" << 30 << 5 << 15;
    // 10 s whose header and track tags name 60 s.
    QTest::newRow("mkv naming 60 s") << "long_claim.mkv" << "" << 100 << 10 << 10;
    // 2 s whose header names 5 x 10^15 ms.
    QTest::newRow("mkv naming 5e15 ms") << "huge_claim.mkv" << "" << 100 << 1 << 2;
    QTest::newRow("0.6-s clip") << "clip_600ms.mp4" << "" << 100 << 0 << 0;
    // A live transcode: no length, no byte ranges, the connection closed
    // at its end.
    QTest::newRow("ts sent without a length") << "h264_aac.ts" << "live" << 100 << 5 << 6;
}

// Video 1 ends where its media ends, whatever its header says: the end is
// saved once, at a place the media holds, the time bar never shows a length
// past the one named, neither a reopen nor the reconnect tip comes, and the
// next video opens.
void TestWatchPositions::everyVideoEnds() {
    QFETCH(QString, clip);
    QFETCH(QString, how);
    QFETCH(int, percent);
    QFETCH(int, minTime);
    QFETCH(int, maxTime);
    QVERIFY(UseClip(clip));
    if (!how.isEmpty()) {
        const qint64 at = QFileInfo(m_dir.filePath(clip)).size() * percent / 100;
        QVERIFY(Script(QJsonObject{{"path", QStringLiteral("/media/") + clip},
                                   {"media_end", QJsonObject{{"at", at}, {"how", how}}}}));
    }
    SendList(FileId(1));
    auto* time = m_window->findChild<QLabel*>(QStringLiteral("time"));
    QVERIFY(time);
    Media* media = Media::GetInstance();
    bool reconnectTip = false;
    bool brokeOff = false;
    QStringList longTimes;
    static const QRegularExpression kHours(QStringLiteral("(\\d+):\\d\\d:\\d\\d$"));
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     reconnectTip = reconnectTip || m_window->TipLabel()->text() == kReconnectTip;
                     brokeOff = brokeOff || (media->GetItem() == FileId(1) && media->StreamFailed());
                     const QRegularExpressionMatch hours = kHours.match(time->text());
                     if (hours.hasMatch() && hours.captured(1).toInt() > 0 && !longTimes.contains(time->text()))
                         longTimes << time->text();
                     return m_window->OpenedFileId() == FileId(2) && media->GetItem() == FileId(2);
                 },
                 kWaitMs),
             "the next video did not open");
    const QList<Save> saves = Saves(1);
    QVERIFY(!saves.isEmpty());
    QVERIFY(saves.last().end);
    QVERIFY2(saves.last().time >= minTime && saves.last().time <= maxTime,
             qPrintable(QStringLiteral("end saved at %1 s").arg(saves.last().time)));
    QCOMPARE(saves.size(), 1);
    QVERIFY(!reconnectTip);
    QVERIFY(!brokeOff);
    QCOMPARE(longTimes, QStringList());
}

// The last video of the folder, a 2-s clip, plays to its end before the
// window takes its open (the open waits for the host a moment, and the
// window is busy the while): that end stays its end, on the file and at the
// service, also once the window has taken the open and closed.
void TestWatchPositions::endBeforeOpenTaken() {
    const QString clip = QStringLiteral("huge_claim.mkv");   // 2 s, no length
    QVERIFY(UseClip(clip, kFiles));
    QVERIFY(Script(QJsonObject{{"path", QStringLiteral("/media/") + clip},
                               {"media_end", QJsonObject{{"at", 0}, {"how", "stall"}, {"for_ms", 1500}}},
                               {"times", 1}}));
    SendList(FileId(kFiles));
    QVERIFY(QTest::qWaitFor([] { return !ThreadManager::GetInstance()->IsFinished(THREAD_OPEN); }, kWaitMs));
    // No event of the window runs until the clip has ended.
    DataCenter* dc = DataCenter::getInstance();
    int time = -1;
    bool end = false;
    QElapsedTimer held;
    held.start();
    while (!end && held.elapsed() < kWaitMs) {
        QThread::msleep(10);
        dc->GetWatchTime(FileId(kFiles), time, end);
    }
    QVERIFY2(end, "the clip did not end");
    // The window takes the open (the last video: nothing plays next).
    QVERIFY(QTest::qWaitFor([&] { return m_window->OpenedFileId() == FileId(kFiles); }, kWaitMs));
    CloseWindow();
    const QList<Save> saves = Saves(kFiles);
    QVERIFY(!saves.isEmpty());
    QVERIFY2(saves.last().end, qPrintable(QStringLiteral("saved at %1 s, not at its end").arg(saves.last().time)));
    QCOMPARE(saves.size(), 1);
    dc->GetWatchTime(FileId(kFiles), time, end);
    QVERIFY2(end, qPrintable(QStringLiteral("the video is at %1 s, not at its end").arg(time)));
}

void TestWatchPositions::longerStreamIsNoCut_data() {
    QTest::addColumn<QString>("clip");
    // A 6-s clip whose subtitle track's last cue ends at 18 s, or whose
    // second audio track runs 12 s.
    QTest::newRow("subtitle track, mp4") << "longer_sub.mp4";
    QTest::newRow("subtitle track, mkv") << "longer_sub.mkv";
    QTest::newRow("second audio track, mp4") << "longer_audio.mp4";
    QTest::newRow("second audio track, mkv") << "longer_audio.mkv";
}

// A stream set aside that runs on past the picture and the sound played is
// no part of the video's length: the time bar shows the played length, and
// the end is reported once, at that length, without a reopen or the
// reconnect tip, and the next video opens.
void TestWatchPositions::longerStreamIsNoCut() {
    QFETCH(QString, clip);
    QVERIFY(UseClip(clip));
    SendList(FileId(1));
    QVERIFY(WaitPlaying(FileId(1)));
    // The time bar, once it shows the video's length.
    auto* time = m_window->findChild<QLabel*>(QStringLiteral("time"));
    QVERIFY(time);
    QTRY_VERIFY_WITH_TIMEOUT(!time->text().endsWith(QStringLiteral(" / 00:00:00")), kWaitMs);
    QVERIFY2(time->text().endsWith(QStringLiteral(" / 00:00:06")), qPrintable(time->text()));
    Media* media = Media::GetInstance();
    bool reconnectTip = false;
    bool brokeOff = false;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     reconnectTip = reconnectTip || m_window->TipLabel()->text() == kReconnectTip;
                     brokeOff = brokeOff || (media->GetItem() == FileId(1) && media->StreamFailed());
                     return m_window->OpenedFileId() == FileId(2) && media->GetItem() == FileId(2);
                 },
                 kWaitMs),
             "the next video did not open");
    QVERIFY(!reconnectTip);
    QVERIFY(!brokeOff);
    ExpectEndSavedOnce(1, 6);
}

// A clip with sound and picture that the host sends whole at full speed,
// played on a sound device that takes nothing for a while after the open
// (as an idle sound server's output may): its position stands still, yet
// neither the buffering tip nor the playback's loading animation shows,
// since everything that stands still has been read; it plays to its end.
void TestWatchPositions::stallTipWaitsForRealStall() {
    if (!OutputTestSound::Available())
        QSKIP("needs a sound server (PULSE_SERVER)");
    OutputTestSound sound;
    QVERIFY(sound.Start(QStringLiteral("watchpositions")));
    QVERIFY(UseClip(QStringLiteral("h264_aac.mp4")));
    Media* media = Media::GetInstance();
    bool tip = false;
    bool loading = false;
    const auto observe = [&] {
        tip = tip || m_window->TipLabel()->text() == kBufferingTip;
        // Not the window's own animation while it opens.
        loading = loading || (m_window->IsLoadingShown() && m_window->OpenedFileId() == FileId(1) &&
                              !m_window->IsOpening() && media->GetItem() == FileId(1) &&
                              media->GetState() == MEDIA_STATE_PLAYING);
    };
    QVERIFY(sound.Hold(true));
    SendList(FileId(1));
    QVERIFY(QTest::qWaitFor(
        [&] {
            observe();
            return m_window->OpenedFileId() == FileId(1) && !m_window->IsOpening() &&
                   media->GetState() == MEDIA_STATE_PLAYING;
        },
        kWaitMs));
    // More than three of the transport bar's refreshes (800 ms apart) with
    // the position standing still.
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < 2500) {
        observe();
        QTest::qWait(20);
    }
    QVERIFY(sound.Hold(false));
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     observe();
                     return DataCenter::getInstance()->GetCurrentId() == FileId(2);
                 },
                 kWaitMs),
             "the clip did not play to its end");
    QVERIFY(!tip);
    QVERIFY(!loading);
    ExpectEndSavedOnce(1, 6);
}

void TestWatchPositions::closeMidWaySavesPlace_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("during a seek") << "seek";
    QTest::newRow("during a definition switch") << "switch";
    // The switch's open has ended, its result not taken yet: the new
    // session stands at its start until the place is sought.
    QTest::newRow("as the switch's open ends") << "opened";
}

// A video that played from its stored 70 s is closed while its host
// holds back every further request: during a seek 10 s on (an MPEG-TS
// stream, whose seek reads the host), or while it is opened again for a
// definition switch, or once the switch's open has ended. The close saves
// the place the video is going to: the seek's target, or the place the
// switch left.
void TestWatchPositions::closeMidWaySavesPlace() {
    QFETCH(QString, way);
    const bool seek = way == QLatin1String("seek");
    const bool opened = way == QLatin1String("opened");
    if (seek) {
        const QString stream = QStringLiteral("noisy.ts");
        if (!QFileInfo::exists(m_dir.filePath(stream)))
            QVERIFY(MakeClip(m_dir.filePath(stream), ClipSeconds(2), true));
        QVERIFY(!m_service.Admin(QStringLiteral("state"), "POST", QJsonObject{{"play", QJsonObject{{Pick(2), PlayEntry(stream)}}}})
                     .isEmpty());
    }
    StoreHistory({{2, 70}});
    SendList(FileId(2));
    QVERIFY(WaitPlaying(FileId(2), 71));
    QVERIFY(Saves(2).isEmpty());   // the periodic save is 30 s away
    const int marker = LastSeq();
    QVERIFY(Script(QJsonObject{{"path", QStringLiteral("/media/") + (seek ? QStringLiteral("noisy.ts") : ClipName(2))},
                               {"delay_ms", opened ? 1000 : 60000}, {"times", opened ? QJsonValue(1) : QJsonValue()}}));
    Media* media = Media::GetInstance();
    int target = 0;
    if (seek) {
        target = Position() + 10;
        QTest::keyClick(m_window.get(), Qt::Key_Right);
        QVERIFY(media->GetState() == MEDIA_STATE_SEEKING);
    } else {
        target = Position();
        m_window->onChangeDisplay(1);
        QVERIFY(m_window->IsOpening());
    }
    if (opened) {
        // The open closes the session and opens it anew; the close comes
        // once that open has ended, with no event handled in between.
        QVERIFY(QTest::qWaitFor([&] { return !media->GetOpenFlag(); }, kWaitMs));
        QElapsedTimer opening;
        opening.start();
        while (!media->GetOpenFlag() && opening.elapsed() < kWaitMs)
            QThread::msleep(10);
        QVERIFY(media->GetOpenFlag());
        QThread::msleep(300);   // its result is in by now
    } else {
        QTest::qWait(1000);   // the seek's or the open's request is under way
        QVERIFY(seek ? media->GetState() == MEDIA_STATE_SEEKING : m_window->IsOpening());
    }
    CloseWindow();
    QList<Save> saves;
    for (const Save& save : Saves(2))
        if (save.seq > marker)
            saves << save;
    QCOMPARE(saves.size(), 1);
    QVERIFY2(qAbs(saves.first().time - target) <= 1 && !saves.first().end,
             qPrintable(QStringLiteral("%1, going to %2").arg(saves.first().time).arg(target)));
}

bool TestWatchPositions::CutEveryTransfer(const QString& clip, qint64 at, const QString& way) {
    Unscript();
    const QStringList words = way.split(QLatin1Char(' '));
    QJsonObject end{{"at", at}, {"how", words.first()}};
    if (words.size() > 1)
        end.insert(words.last(), true);
    return Script(QJsonObject{{"path", QStringLiteral("/media/") + clip}, {"media_end", end}});
}

bool TestWatchPositions::SessionBreaksOff(bool first) {
    Media* media = Media::GetInstance();
    // A session opened again starts without the failure of the one before.
    if (!first && !QTest::qWaitFor([&] { return media->GetItem() == FileId(1) && !media->StreamFailed(); }, 3 * kWaitMs))
        return false;
    return QTest::qWaitFor([&] { return media->GetItem() == FileId(1) && media->StreamFailed(); }, 3 * kWaitMs);
}

int TestWatchPositions::Sessions(const QString& clip) {
    int sessions = 0;
    for (const QJsonValue& r : m_service.Requests(QStringLiteral("/media/") + clip)) {
        const QString range = r.toObject().value(QLatin1String("headers")).toObject().value(QLatin1String("range")).toString();
        sessions += range.isEmpty() || range == QLatin1String("bytes=0-") ? 1 : 0;
    }
    return sessions;
}

void TestWatchPositions::GivenUpThenSaves(const QString& clip, QList<Save>& saves) {
    const int sessions = Sessions(clip);
    QTest::qWait(6000);
    QCOMPARE(Sessions(clip), sessions);
    CloseWindow();
    saves = Saves(1);
    QVERIFY(!saves.isEmpty());
    for (const Save& save : saves)
        QVERIFY2(!save.end, qPrintable(QStringLiteral("saved watched to the end at %1 s").arg(save.time)));
}

// A video stored at 59 s whose host cuts every transfer at its second 72
// until it is opened again from its start: the session's first read
// reaches the cut before the resume's seek, and the seek's own transfer is
// cut at the same byte. A seek's transfer is no reopening: the session
// breaks off, the video is opened again, served whole now, and plays on
// past 72 s; nothing is saved watched to the end.
void TestWatchPositions::resumeSeekIsNoReopening() {
    // Grey but for a faint noise from 59 to 72 s: the first read reaches the
    // cut at once, and the seek back to 59 s lies past what the reader holds,
    // so it asks the host again.
    const QString clip = QStringLiteral("resume.mp4");
    if (!QFileInfo::exists(m_dir.filePath(clip)))
        QVERIFY(MakeClip(m_dir.filePath(clip), ClipSeconds(3), false,
                         QStringLiteral("nullsrc=s=160x90:r=10:d=%1,geq=lum='if(between(T,59,72),126+random(1)*4,128)'"
                                        ":cb=128:cr=128")));
    QVERIFY(UseClip(clip, 3));
    StoreHistory({{3, 59}});
    const qint64 at = TestMedia::ByteAt(m_dir.filePath(clip), 72);
    QVERIFY(at > 0);
    QVERIFY(Script(QJsonObject{{"path", QStringLiteral("/media/") + clip},
                               {"media_end", QJsonObject{{"at", at}, {"how", "cut"}}}}));
    SendList(FileId(3));
    Media* media = Media::GetInstance();
    QVERIFY(QTest::qWaitFor(
        [&] { return (media->GetItem() == FileId(3) && media->StreamFailed()) || !Saves(3).isEmpty(); }, kWaitMs));
    Unscript();
    QVERIFY2(WaitPlaying(FileId(3), 73), "the video did not play on past the cut");
    CloseWindow();
    const QList<Save> saves = Saves(3);
    QVERIFY(!saves.isEmpty());
    for (const Save& save : saves)
        QVERIFY2(!save.end && save.time >= 59 && save.time < ClipSeconds(3),
                 qPrintable(QStringLiteral("saved at %1 s, end %2").arg(save.time).arg(save.end)));
}

void TestWatchPositions::cutsElsewhereResume_data() {
    // Where the transfers of each session in turn are cut, in bytes from
    // 40 % of the file.
    QTest::addColumn<QList<int>>("cuts");
    QTest::newRow("cut 25 KB further on, then 40 KB before") << QList<int>{0, 25000, -40000};
    // A storage node failing a few seconds at one chunk.
    QTest::newRow("cut at the same byte twice") << QList<int>{0, 0};
}

// A 30-s video whose transfers are cut at 40 % of its bytes, then, in the
// session opened again, close to that byte or at it once more: each cut
// resumes at the place reached; served whole at last, the video plays to
// its real end, saved once watched to the end at 30 s.
void TestWatchPositions::cutsElsewhereResume() {
    QFETCH(QList<int>, cuts);
    const QString clip = QStringLiteral("clip_30s.mp4");
    QVERIFY(UseClip(clip));
    const qint64 first = QFileInfo(m_dir.filePath(clip)).size() * 40 / 100;
    for (int i = 0; i < cuts.size(); ++i) {
        // Changed while the session that broke off waits for its reopening.
        QVERIFY(CutEveryTransfer(clip, first + cuts[i]));
        if (i == 0)
            SendList(FileId(1));
        QVERIFY2(SessionBreaksOff(i == 0), qPrintable(QStringLiteral("session %1").arg(i + 1)));
        const QList<Save> saves = Saves(1);
        QVERIFY2(saves.isEmpty() || !saves.last().end, "saved watched to the end at a cut");
    }
    Unscript();
    QVERIFY2(QTest::qWaitFor([&] { return m_window->OpenedFileId() == FileId(2); }, 3 * kWaitMs),
             "the video did not play to its end");
    QList<Save> ends;
    for (const Save& save : Saves(1))
        if (save.end)
            ends << save;
    QCOMPARE(ends.size(), 1);
    QCOMPARE(ends.first().time, 30);
}

void TestWatchPositions::hostGivesNoMore_data() {
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("way");     // CutEveryTransfer
    QTest::addColumn<int>("at");          // the byte of the cut; 0: 40 % of the file's
    QTest::addColumn<int>("sessions");    // the first and the reopenings
    // Every transfer cut at 40 % of the bytes announced: three reopenings
    // get no further, then the host gives no more.
    QTest::newRow("every transfer cut at one byte") << "clip_30s.mp4" << "cut" << 0 << 4;
    // The same within the first second: the place reached is 0 s.
    QTest::newRow("every transfer cut 70 KB in") << "clip_30s.mp4" << "cut" << 70000 << 4;
    // A live transcode reset at 40 %: its header names 30 s, so it is opened
    // again as a transfer with a length would be.
    QTest::newRow("mkv sent without a length, reset") << "c30.mkv" << "live reset" << 0 << 4;
    // Nothing names a length: no reopening could tell what is left.
    QTest::newRow("ts sent without a length, reset") << "c30.ts" << "live reset" << 0 << 1;
    // The same stalled until the I/O limit gives it up.
    QTest::newRow("ts sent without a length, stalled") << "c30.ts" << "live stall" << 0 << 1;
    // A playlist whose sixth segment (10 to 12 s) is cut, however often it
    // is asked again: given up after the spaced tries, the playlist opened
    // once.
    QTest::newRow("a segment of a playlist cut at one byte") << "h30.m3u8" << "cut" << 0 << 1;
}

// The host sends a video (or a segment of it) no further than one byte,
// however often it is asked again: the place reached is saved, never as
// watched to the end, the network tip tells the user, the loading animation
// stops, and the video is not opened again for ever; also where that place
// is 0 s.
void TestWatchPositions::hostGivesNoMore() {
    QFETCH(QString, clip);
    QFETCH(QString, way);
    QFETCH(int, at);
    QFETCH(int, sessions);
    if (!QFileInfo::exists(m_dir.filePath(clip)) && clip.startsWith(QLatin1String("c30.")))
        QVERIFY(MakeClip(m_dir.filePath(clip), 30));
    const bool playlist = clip.endsWith(QLatin1String(".m3u8"));
    const QString name = clip.section(QLatin1Char('.'), 0, 0);
    if (playlist && !QFileInfo::exists(m_dir.filePath(clip)))
        QVERIFY(MakeSegmentedClip(m_dir.path(), name, 30));
    QVERIFY(UseClip(clip));
    const QString cut = playlist ? name + QLatin1String("_005.ts") : clip;
    QVERIFY(CutEveryTransfer(cut, at > 0 ? at : QFileInfo(m_dir.filePath(cut)).size() * 40 / 100, way));
    if (way.endsWith(QLatin1String("stall")))
        Media::GetInstance()->SetIoTimeout(3);   // given up soon
    SendList(FileId(1));
    Media* media = Media::GetInstance();
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return (media->GetItem() == FileId(1) && media->InputGaveOut() &&
                             m_window->TipLabel()->text() == QStringLiteral("    网络异常")) ||
                            m_window->OpenedFileId() == FileId(2);
                 },
                 4 * kWaitMs),
             "the video was not given up");
    QVERIFY2(m_window->OpenedFileId() == FileId(1), "the next video opened");
    // A stall stops the session where the I/O limit gives it up; a cut or
    // a reset, once what came before it has played.
    const int reached = Position();
    QVERIFY2(at > 0 ? reached == 0 : reached > 0 && reached < 30, qPrintable(QString::number(reached)));
    QVERIFY2(!playlist || (reached >= 9 && reached < 12), qPrintable(QString::number(reached)));
    QCOMPARE(Sessions(clip), sessions);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->IsLoadingShown(), kWaitMs);
    QList<Save> saves;
    GivenUpThenSaves(clip, saves);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(qAbs(saves.first().time - reached) <= 1, qPrintable(QString::number(saves.first().time)));
}

// A video stored at 20 s of 30 whose host gives no byte past its second 2:
// every transfer is cut there, and one that starts past it brings nothing.
// The first read of each session comes to the cut before the resume's
// seek, whose own transfer brings nothing: the host gives no more however
// often the video is opened again, so it is given up after a few
// reopenings, as for a host that cuts every transfer at one byte, with its
// place saved and never as watched to the end.
void TestWatchPositions::resumedPastWhatTheHostGives() {
    const QString clip = QStringLiteral("clip_30s.mp4");
    QVERIFY(UseClip(clip));
    StoreHistory({{1, 20}});
    const qint64 at = TestMedia::ByteAt(m_dir.filePath(clip), 2);
    QVERIFY(at > 0);
    QVERIFY(CutEveryTransfer(clip, at));
    SendList(FileId(1));
    Media* media = Media::GetInstance();
    // The first session and three reopenings, and two more should the
    // resume of the first sessions come before their read reaches the cut.
    constexpr int kMostSessions = 6;
    QVERIFY(QTest::qWaitFor(
        [&] {
            return (media->GetItem() == FileId(1) && media->InputGaveOut() &&
                    m_window->TipLabel()->text() == QStringLiteral("    网络异常")) ||
                   m_window->OpenedFileId() == FileId(2) || Sessions(clip) > kMostSessions;
        },
        4 * kWaitMs));
    QVERIFY2(Sessions(clip) <= kMostSessions && media->InputGaveOut(),
             qPrintable(QStringLiteral("not given up after %1 sessions").arg(Sessions(clip))));
    QVERIFY2(m_window->OpenedFileId() == FileId(1), "the next video opened");
    QList<Save> saves;
    GivenUpThenSaves(clip, saves);
    if (QTest::currentTestFailed())
        return;
    for (const Save& save : saves)
        QVERIFY2(save.time >= 19 && save.time <= 21, qPrintable(QStringLiteral("saved at %1 s").arg(save.time)));
}

QList<Save> TestWatchPositions::EndSaves() {
    QList<Save> ends;
    for (const Save& save : Saves(1))
        if (save.end)
            ends << save;
    return ends;
}

// A fast host that closes every transfer 300 KB (some 3 s of the 30-s
// video) after the byte it began at. Each session opened again reads from
// the place reached, not from the file's start, and gets the media some
// seconds further than the one before: no reopening counts toward giving
// up, and the video plays to its real end, saved once watched to the end
// at 30 s; then the next video opens.
void TestWatchPositions::hostCutsEveryTransferAfterItsStart() {
    const QString clip = QStringLiteral("clip_30s.mp4");
    QVERIFY(UseClip(clip));
    QVERIFY(CutEveryTransfer(clip, 300000, QStringLiteral("cut per_transfer")));
    SendList(FileId(1));
    Media* media = Media::GetInstance();
    // Some ten reopenings, each after a housekeeping tick (5 s).
    QVERIFY(QTest::qWaitFor(
        [&] {
            return m_window->OpenedFileId() == FileId(2) || (media->GetItem() == FileId(1) && media->InputGaveOut());
        },
        10 * kWaitMs));
    QVERIFY2(m_window->OpenedFileId() == FileId(2),
             qPrintable(QStringLiteral("given up at %1 s after %2 sessions").arg(Position()).arg(Sessions(clip))));
    const QList<Save> ends = EndSaves();
    QCOMPARE(ends.size(), 1);
    QCOMPARE(ends.first().time, 30);
}

// A host that cuts the first transfer of a 30-s video at 40 % of its bytes
// and from then on answers every request with the whole file from byte 0
// (status 200), a byte range asked for or not. A session opened again at
// the place reached cannot have it: each such reopening gets no further,
// and after the spaced reopenings the video is given up, its place saved
// (not watched), the network tip shown, and the next video not opened. The
// host gets a handful of requests in all, never more than a few a second.
void TestWatchPositions::hostIgnoresRangesAfterCut() {
    const QString clip = QStringLiteral("clip_30s.mp4");
    QVERIFY(UseClip(clip));
    const qint64 size = QFileInfo(m_dir.filePath(clip)).size();
    QVERIFY(Script(QJsonObject{{"path", QStringLiteral("/media/") + clip},
                               {"media_end", QJsonObject{{"at", size * 40 / 100}, {"how", "cut"}}},
                               {"times", 1}}));
    QVERIFY(Script(QJsonObject{{"path", QStringLiteral("/media/") + clip},
                               {"media_end", QJsonObject{{"at", size}, {"how", "truncate"}, {"ranges", false}}}}));
    SendList(FileId(1));
    // The first session and three reopenings, each an open from the
    // file's start and one ask from the place reached; some slack.
    int asked = 0;
    ExpectGivenUp(clip, 30, 12, &asked);
    QCOMPARE(m_service.Requests(QStringLiteral("/media/") + clip).size(), asked);
}

void TestWatchPositions::cutInTheFirstSecondResumes_data() {
    QTest::addColumn<QString>("clip");   // of the engine tests
    QTest::addColumn<int>("at");         // the byte of the cut; 0: half of the file's
    QTest::addColumn<int>("seconds");    // the end saved
    QTest::newRow("30-s mp4 cut 70 KB in") << "clip_30s.mp4" << 70000 << 30;
    QTest::newRow("0.6-s clip cut at half") << "clip_600ms.mp4" << 0 << 0;
}

// The first transfer of video 1 is cut while the place reached is still 0 s
// (in its first second, or in a clip shorter than a second): the video
// reconnects as after a cut later in it, plays to its end, saved once
// watched to the end, and the next video opens.
void TestWatchPositions::cutInTheFirstSecondResumes() {
    QFETCH(QString, clip);
    QFETCH(int, at);
    QFETCH(int, seconds);
    QVERIFY(UseClip(clip));
    const qint64 cut = at > 0 ? at : QFileInfo(m_dir.filePath(clip)).size() / 2;
    QVERIFY(Script(QJsonObject{{"path", QStringLiteral("/media/") + clip},
                               {"media_end", QJsonObject{{"at", cut}, {"how", "cut"}}},
                               {"times", 1}}));
    SendList(FileId(1));
    QVERIFY2(QTest::qWaitFor([&] { return m_window->OpenedFileId() == FileId(2); }, 3 * kWaitMs),
             qPrintable(QStringLiteral("the video did not end: %1 session(s), at %2 s")
                            .arg(Sessions(clip))
                            .arg(Position())));
    QCOMPARE(Sessions(clip), 2);
    const QList<Save> ends = EndSaves();
    QCOMPARE(ends.size(), 1);
    QCOMPARE(ends.first().time, seconds);
}

void TestWatchPositions::ExpectGivenUp(const QString& clip, int length, int most, int* asked, int place, int slack) {
    Media* media = Media::GetInstance();
    const QString path = QStringLiteral("/media/") + clip;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return (media->GetItem() == FileId(1) && media->InputGaveOut() &&
                             m_window->TipLabel()->text() == QStringLiteral("    网络异常")) ||
                            m_window->OpenedFileId() == FileId(2) || m_service.Requests(path).size() > most;
                 },
                 4 * kWaitMs),
             qPrintable(QStringLiteral("not given up: %1 requests, at %2 s").arg(m_service.Requests(path).size()).arg(Position())));
    const QJsonArray requests = m_service.Requests(path);
    QVERIFY2(requests.size() <= most, qPrintable(QStringLiteral("%1 requests").arg(requests.size())));
    for (int i = 3; i < requests.size(); ++i) {
        const double within = requests[i].toObject().value(QLatin1String("time")).toDouble() -
                              requests[i - 3].toObject().value(QLatin1String("time")).toDouble();
        QVERIFY2(within >= 1.0, qPrintable(QStringLiteral("requests %1 to %2 of %3 within %4 s")
                                               .arg(i - 3)
                                               .arg(i)
                                               .arg(requests.size())
                                               .arg(within)));
    }
    QVERIFY2(media->InputGaveOut(), "not given up");
    QVERIFY2(m_window->OpenedFileId() == FileId(1), "the next video opened");
    if (place < 0) {
        place = Position();
        QVERIFY2(place > 0 && place < length, qPrintable(QString::number(place)));
    }
    if (asked)
        *asked = requests.size();
    QList<Save> saves;
    GivenUpThenSaves(clip, saves);
    if (QTest::currentTestFailed())
        return;
    for (const Save& save : saves)
        QVERIFY2(qAbs(save.time - place) <= slack,
                 qPrintable(QStringLiteral("saved at %1 s, not %2").arg(save.time).arg(place)));
}

void TestWatchPositions::hostRefusesLaterRanges_data() {
    QTest::addColumn<int>("status");          // the host's answer to a range past byte 0
    QTest::addColumn<bool>("back");           // a jump back by the Left key, not a resume
    QTest::addColumn<bool>("unannounced");    // the file from byte 0 sent without its length
    QTest::addColumn<int>("stored");          // the place stored, 0: none
    QTest::newRow("416, resumed at 40 s") << 416 << false << false << 40;
    QTest::newRow("503, resumed at 40 s") << 503 << false << false << 40;
    QTest::newRow("416, jump back") << 416 << true << false << 40;
    QTest::newRow("503, jump back") << 503 << true << false << 40;
    // Some 10 MB past the open's transfer, farther than FFmpeg's reader
    // reads on instead of asking again (what its connection's buffer may
    // hold, up to 6 MB).
    QTest::newRow("416, no length, resumed at 80 s") << 416 << false << true << 80;
    QTest::newRow("503, no length, resumed at 80 s") << 503 << false << true << 80;
    QTest::newRow("416, no length, jump back") << 416 << true << true << 0;
}

// A 120-s video whose host sends it from byte 0 but answers every byte
// range from a later byte with an error, byte ranges announced all the
// same: opened from its stored place at 40 s, or played there and sent
// back 10 s by the Left key. The refused range is not asked again at once:
// the host gets a handful of requests, never more than three within a
// second, and within a minute or so the video is given up, its place saved
// (never as watched to the end), the network tip shown, the next video not
// opened. The same where the host sends the file from byte 0 without its
// length (the body ending with the connection): the length is never known,
// and a range past the file's end is refused too (416); the place stored is
// then 80 s, and a jump back is made from 12 s, the video played from its
// start.
void TestWatchPositions::hostRefusesLaterRanges() {
    QFETCH(int, status);
    QFETCH(bool, back);
    QFETCH(bool, unannounced);
    QFETCH(int, stored);
    const QString clip = QStringLiteral("noisy120.mp4");
    if (!QFileInfo::exists(m_dir.filePath(clip)))
        QVERIFY(MakeClip(m_dir.filePath(clip), 120, true));
    QVERIFY(UseClip(clip));
    const bool fromStart = stored == 0;
    if (!fromStart)
        StoreHistory({{1, stored}});
    const QString path = QStringLiteral("/media/") + clip;
    QJsonObject refused{{"path", path}, {"later_ranges", status}};
    if (unannounced)
        refused.insert("unannounced", true);
    if (!back || unannounced)
        QVERIFY(Script(refused));
    SendList(FileId(1));
    int from = stored;
    if (back) {
        // Opened and resumed as usual; every range from then on is refused.
        QVERIFY(WaitPlaying(FileId(1), fromStart ? 12 : stored + 1));
        if (!unannounced)
            QVERIFY(Script(refused));
        from = Position() - 10;
        QTest::keyClick(m_window.get(), Qt::Key_Left);
    }
    ExpectGivenUp(clip, 120, 16, nullptr, from, 2);
}

// A 120-s video whose host sends it from byte 0 without its length (the
// body ending with the connection) but takes byte ranges: opened from its
// stored place at 40 s, it plays on from there, its host asked a handful of
// times. The open reads the file's boxes up to the end of its media, where
// a range past the file's end is refused: there the file ends, no place to
// read more boxes from.
void TestWatchPositions::hostWithoutLengthResumes() {
    const QString clip = QStringLiteral("noisy120.mp4");
    if (!QFileInfo::exists(m_dir.filePath(clip)))
        QVERIFY(MakeClip(m_dir.filePath(clip), 120, true));
    QVERIFY(UseClip(clip));
    StoreHistory({{1, 40}});
    const QString path = QStringLiteral("/media/") + clip;
    QVERIFY(Script(QJsonObject{{"path", path}, {"unannounced", true}}));
    SendList(FileId(1));
    QVERIFY2(WaitPlaying(FileId(1), 42),
             qPrintable(QStringLiteral("at %1 s, %2 requests").arg(Position()).arg(m_service.Requests(path).size())));
    // The file from its start, the range past its end, the place.
    const int asked = m_service.Requests(path).size();
    QVERIFY2(asked <= 6, qPrintable(QStringLiteral("%1 requests").arg(asked)));
}

bool TestWatchPositions::CutOnceThenHeld(const QString& clip, const QString& held) {
    if (!UseClip(clip))
        return false;
    const QString path = QStringLiteral("/media/") + clip;
    const qint64 at = QFileInfo(m_dir.filePath(clip)).size() * 40 / 100;
    if (!Script(QJsonObject{{"path", path}, {"media_end", QJsonObject{{"at", at}, {"how", "cut"}}}, {"times", 1}}))
        return false;
    if (held != QLatin1String("trickle"))
        return Script(QJsonObject{{"path", path}, {"later_ranges", held}});
    Media::GetInstance()->SetIoTimeout(3);
    return Script(
        QJsonObject{{"path", path}, {"media_end", QJsonObject{{"at", at}, {"how", "trickle"}, {"for_ms", 1000}}}});
}

void TestWatchPositions::rangeHeldAfterCut_data() {
    QTest::addColumn<QString>("held");   // the host's answer to a range past byte 0
    QTest::addColumn<QString>("clip");
    QTest::newRow("nothing at all") << "silence" << "clip_30s.mp4";
    QTest::newRow("206 and its headers, then no body") << "headers" << "clip_30s.mp4";
    // Too little to read a frame by before the I/O watchdog cuts the read,
    // yet never long without a byte.
    QTest::newRow("one byte a second from the cut on") << "trickle" << "clip_30s.mp4";
    // The same where each reopening's seek to the place reads the index at
    // the file's end first: the watchdog cuts the seek.
    QTest::newRow("one byte a second, index at the end") << "trickle" << "c30.mkv";
}

// A 30-s video cut once at 40 % of its bytes; from then on its host still
// sends it from byte 0 (the reopening's open reads its header) but holds
// every request for a later byte without a byte of it, or trickles every
// transfer from the cut on. A transfer that brings nothing for a while
// after its answer, or whose read the I/O watchdog cuts, is a cut that got
// no further: after the spaced reopenings the video is given up, its place
// saved (never as watched to the end), the network tip shown, the next
// video not opened. A range not answered at all is the network's silence:
// waited out for the outage window from the stall, then given up the same
// way. The silence limit (10 s) and the window (20 s) shortened.
void TestWatchPositions::rangeHeldAfterCut() {
    QFETCH(QString, held);
    QFETCH(QString, clip);
    if (!QFileInfo::exists(m_dir.filePath(clip)) && clip.startsWith(QLatin1String("c30.")))
        QVERIFY(MakeClip(m_dir.filePath(clip), 30));
    QuietLimit::Set(10000);
    Media::GetInstance()->SetOutageWindow(20000);
    QVERIFY(CutOnceThenHeld(clip, held));
    SendList(FileId(1));
    // The first session and three reopenings, each an open and one range.
    ExpectGivenUp(clip, 30, 12);
}

void TestWatchPositions::chosenAgainCountsAfresh_data() {
    QTest::addColumn<bool>("keys");   // the next video and back by Ctrl+Down and Ctrl+Up, or in the list
    QTest::newRow("another video chosen in the list, then it") << false;
    QTest::newRow("the next video, then the previous one") << true;
}

// A 30-s video cut once at 40 % of its bytes, then trickled a byte a second
// from there: the I/O watchdog cuts each reopening's read, two reopenings
// get no further, and the user plays another video before the third.
// Chosen again, it is the user's own start: its first stall is the first of
// a fresh count, and it is given up only after three more reopenings that
// get no further, not at once.
void TestWatchPositions::chosenAgainCountsAfresh() {
    QFETCH(bool, keys);
    const QString clip = QStringLiteral("clip_30s.mp4");
    QVERIFY(CutOnceThenHeld(clip, QStringLiteral("trickle")));
    SendList(FileId(1));
    // The first session and two reopenings, each cut.
    QVERIFY2(QTest::qWaitFor([&] { return Sessions(clip) >= 3; }, 4 * kWaitMs),
             qPrintable(QStringLiteral("%1 sessions").arg(Sessions(clip))));
    QVERIFY(SessionBreaksOff(false));
    QVERIFY2(!Media::GetInstance()->InputGaveOut(), "given up after two reopenings");
    if (keys)
        QTest::keyClick(m_window.get(), Qt::Key_Down, Qt::ControlModifier);
    else
        ChooseInList(1);
    QVERIFY(WaitPlaying(FileId(2), 0));
    const int before = Sessions(clip);
    if (keys)
        QTest::keyClick(m_window.get(), Qt::Key_Up, Qt::ControlModifier);
    else
        ChooseInList(0);
    QVERIFY(QTest::qWaitFor([&] { return m_window->OpenedFileId() == FileId(1); }, kWaitMs));
    ExpectGivenUp(clip, 30, 40);
    QVERIFY2(Sessions(clip) - before >= 4,
             qPrintable(QStringLiteral("given up after %1 session(s) of its own start").arg(Sessions(clip) - before)));
}

QTEST_MAIN(TestWatchPositions)
#include "tst_watchpositions.moc"
