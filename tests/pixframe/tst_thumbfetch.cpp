// Fetching pictures into the disk cache against the stand-in service: the
// content check before any download (allowed, rejecting codes, the 2003
// record, a check that fails), only pictures stored, the login only to the
// service's hosts, time-outs and stop requests that end a request, a fresh
// signature for every attempt, the fetch thread's first announcement, the
// rendition and place that follow the window across removals (the picture
// that takes a removed one's place fetched as its preview), failed
// neighbours that wait before they are asked for again, the current
// picture asked for after pauses that double (also when the window places
// the thread on it late), a download that is no
// picture fetched once more then kept, a picture without a
// proper hash said once, and a picture that never ends given up at its cap
// and fetched again.
#include "filenode.h"
#include "filethumbthread.h"
#include "photofixture.h"
#include "picturereader.h"
#include "requester.h"
#include "requesthttps.h"
#include "serviceconfig.h"
#include "stderrcapture.h"
#include "thumbcache.h"
#include "thumbfetcher.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QtTest>
#include <atomic>
#include <memory>
#include <sys/resource.h>

using namespace PhotoFixture;

namespace {
ThumbJob JobOf(const Picture& p, qint64 size = 5000000, int mode = 0) {
    return ThumbJob{p.id, p.id + QStringLiteral(".png"), p.hash, p.pick, size, mode};
}

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}
}   // namespace

class TestThumbFetch : public QObject {
    Q_OBJECT

    Service m_service;
    QStringList m_rejections;

    CThumbCache Cache() { return CThumbCache::ForCurrentUser(); }
    CThumbFetcher Fetcher() {
        CThumbFetcher fetcher(Cache(), CThumbSigner());
        fetcher.OnRejected([this](const QString& id, int code, const QString& msg) {
            m_rejections << QStringLiteral("%1 %2 %3").arg(id).arg(code).arg(msg);
        });
        return fetcher;
    }
    // The cached file of picture `i`'s rendition, or "(missing)".
    QByteArray Cached(int i, int mode) { return Read(Cache().FilePath(m_service.At(i).id, mode)); }
    // The data center's folder "folder": the service's first pictures with
    // these sizes.
    // A running fetch thread on the folder's first picture, as the window
    // places it (stopped when it goes).
    std::unique_ptr<CFileThumbThread> RunOnFirst(Receiver& window) {
        std::unique_ptr<CFileThumbThread> thread(new CFileThumbThread(&window));
        const Picture& p = m_service.At(0);
        thread->SetCurrent(p.id, QStringLiteral("p0.png"), p.hash, p.pick, 5000000, true);
        thread->SetNode(QStringLiteral("folder"));
        thread->UpdateNode();
        thread->SetViewPoisition(0);
        return thread;
    }
    // A hash of "-" is no hash.
    void UseFolder(const QList<qint64>& sizes, const QStringList& hashes = {}) {
        CDirNode dir;
        dir.SetId(QStringLiteral("folder"));
        for (int i = 0; i < sizes.size(); ++i)
            AddPicture(dir, i, sizes.at(i), hashes.value(i) == QLatin1String("-"));
        DataCenter::getInstance()->SetDir(dir);
    }
    void AddPicture(CDirNode& dir, int i, qint64 size, bool noHash = false) {
        CFileNode file;
        file.SetId(m_service.At(i).id);
        file.SetName(m_service.At(i).id + QStringLiteral(".png"));
        file.SetHash(noHash ? QStringLiteral("xyz") : m_service.At(i).hash);
        file.SetPickCode(m_service.At(i).pick);
        file.SetSize(size);
        dir.AppendChild(&file);
    }

private slots:
    void initTestCase() {
        Requester::SetOptions(Requester::Options::Photo());
        CThumbCache::SetPictureCheck(&CPictureReader::IsPicture);
        QVERIFY2(m_service.Start(6, {QStringLiteral("timeout_ms=2000")}), qPrintable(m_service->Error()));
    }
    void init() {
        LogIn();
        Cache().Clean();
        m_rejections.clear();
        QVERIFY(m_service->Reset());   // no verdicts, no scripts, an empty log
    }

    void contentCheck_data();
    void contentCheck();
    void rejectionReplacesCachedPicture();
    void cachedPictureNeedsNoRequest();
    void onlyPicturesStored();
    void slowDownloadDropped();
    void loginOnlyToServiceHosts();
    void timeOutEndsRequest();
    void stopEndsRequest();
    void noCacheNoRequest();
    void threadAnnouncesFirstPicture();
    void rejectedFirstPictureAnnounced();
    void retryAfterExpirySignsAgain();
    void closedGateStoresNothing();
    void renditionFollowsTheWindow_data();
    void renditionFollowsTheWindow();
    void removalFetchesThePreviewAtItsPlace();
    void failedNeighbourWaits();
    void noPictureFetchedOnceMore_data();
    void noPictureFetchedOnceMore();
    void settersNeverWaitForAnIdleThread();
    void currentRetriedWithGrowingPauses_data();
    void currentRetriedWithGrowingPauses();
    void pictureWithoutHashSaidOnce();
    void endlessPictureGivenUpAndRetried();
};

void TestThumbFetch::contentCheck_data() {
    QTest::addColumn<QJsonObject>("verdict");   // code, msg, appeal, label; none: allowed
    QTest::addColumn<QJsonObject>("script");    // a scripted check reply instead
    QTest::addColumn<QString>("rejection");     // "" when the picture is downloaded
    const QString p1 = QStringLiteral("p1 ");
    QTest::newRow("allowed") << QJsonObject() << QJsonObject() << "";
    QTest::newRow("allowed with a message")
        << QJsonObject{{"code", 0}, {"msg", "提示"}} << QJsonObject() << "";
    QTest::newRow("rejecting code: the message alone")
        << QJsonObject{{"code", 2001}, {"msg", "图片违规"}, {"appeal", "A"}, {"label", "L"}} << QJsonObject()
        << p1 + QString::fromUtf8("2001 图片违规");
    // The tip reads a rejection's text as a record: the separator in it
    // changes no code and no appeal id.
    QTest::newRow("rejecting code, text mimicking an appealable record")
        << QJsonObject{{"code", 2001}, {"msg", "M@@@2003@@@p1@@@H@@@forged@@@L"}} << QJsonObject()
        << p1 + "2001 M%40%40%402003%40%40%40p1%40%40%40H%40%40%40forged%40%40%40L";
    QTest::newRow("430004 rejects a picture")
        << QJsonObject{{"code", 430004}, {"msg", "M"}} << QJsonObject() << p1 + "430004 M";
    QTest::newRow("2003: the six-field record")
        << QJsonObject{{"code", 2003}, {"msg", "M"}, {"appeal", "A1"}, {"label", "L1"}} << QJsonObject()
        << p1 + "2003 M@@@2003@@@p1@@@" + HashOf("p1") + "@@@A1@@@L1";
    QTest::newRow("failing check: server error")
        << QJsonObject() << QJsonObject{{"status", 500}, {"body", QJsonObject{{"code", 2003}}}} << "";
    QTest::newRow("failing check: not JSON") << QJsonObject() << QJsonObject{{"body", "<html>"}} << "";
    QTest::newRow("code as a string reads as 0")
        << QJsonObject() << QJsonObject{{"body", QJsonObject{{"code", "2003"}, {"msg", "M"}}}} << "";
}

void TestThumbFetch::contentCheck() {
    QFETCH(QJsonObject, verdict);
    QFETCH(QJsonObject, script);
    QFETCH(QString, rejection);
    const Picture& p = m_service.At(1);
    if (!verdict.isEmpty()) {
        QVERIFY(m_service.Verdict(p.pick, verdict.value("code").toInt(), verdict.value("msg").toString(),
                                  verdict.value("appeal").toString(), verdict.value("label").toString()));
    }
    if (!script.isEmpty()) {
        script.insert(QStringLiteral("path"), QStringLiteral("/pc/ufile/supervision"));
        QVERIFY(m_service->Script(script));
    }
    int mode = -1;
    QCOMPARE(Fetcher().Fetch(JobOf(p), mode), CThumbFetcher::kDone);
    QCOMPARE(mode, 0);
    const QJsonArray checks = m_service->Requests(QStringLiteral("/pc/ufile/supervision"));
    QCOMPARE(checks.size(), 1);
    QCOMPARE(checks.first().toObject().value("headers").toObject().value("cookie").toString(), kCookie);
    if (rejection.isEmpty()) {
        QCOMPARE(m_rejections, QStringList());
        QCOMPARE(Cached(1, 0), p.preview);
        QCOMPARE(m_service.ThumbRequests(), QStringList{m_service.ThumbPath(1, 0) + " 200"});
    } else {
        QCOMPARE(m_rejections, QStringList{rejection});
        QCOMPARE(Cached(1, 0), QByteArray());   // the zero-length mark
        QCOMPARE(m_service.ThumbRequests(), QStringList());
        // The mark answers the next time: neither check nor download again.
        QCOMPARE(Fetcher().Fetch(JobOf(p), mode), CThumbFetcher::kDone);
        QCOMPARE(m_service->Requests(QStringLiteral("/pc/ufile/supervision")).size(), 1);
        // A mark is per rendition: the original is checked again.
        QCOMPARE(Fetcher().Fetch(JobOf(p, 5000000, 1), mode), CThumbFetcher::kDone);
        QCOMPARE(m_service->Requests(QStringLiteral("/pc/ufile/supervision")).size(), 2);
        QCOMPARE(Cached(1, 1), QByteArray());
    }
}

void TestThumbFetch::rejectionReplacesCachedPicture() {
    const Picture& p = m_service.At(2);
    QVERIFY(Cache().SaveThumb(p.preview, p.id, 0));
    Fetcher().HandleForbidden(JobOf(p), 0, 2001, QStringLiteral("M"));
    QCOMPARE(Cached(2, 0), QByteArray());
    QCOMPARE(m_rejections, QStringList{"p2 2001 M"});
}

void TestThumbFetch::cachedPictureNeedsNoRequest() {
    const Picture& p = m_service.At(0);
    QVERIFY(Cache().SaveThumb(p.original, p.id, 1));
    int mode = 0;
    // A small file is fetched as its original, which is there.
    QCOMPARE(Fetcher().Fetch(JobOf(p, 1048576, 0), mode), CThumbFetcher::kDone);
    QCOMPARE(mode, 1);
    QCOMPARE(m_service->Requests().size(), 0);
}

void TestThumbFetch::onlyPicturesStored() {
    const Picture& p = m_service.At(3);
    QVERIFY(m_service->Script(QJsonObject{{"path", m_service.ThumbPath(3, 1)}, {"content_type", "image/png"},
                                          {"body", "<html><body>busy</body></html>"}, {"times", 1}}));
    int mode = 0;
    QCOMPARE(Fetcher().Fetch(JobOf(p, 100, 0), mode), CThumbFetcher::kNoPicture);
    QCOMPARE(Cached(3, 1), QByteArray("(missing)"));
    // Tried again, the picture itself arrives.
    QCOMPARE(Fetcher().Fetch(JobOf(p, 100, 0), mode), CThumbFetcher::kDone);
    QCOMPARE(Cached(3, 1), p.original);
    // Kept when asked to, for the window to decide: as it came.
    QVERIFY(m_service->Script(QJsonObject{{"path", m_service.ThumbPath(2, 1)}, {"content_type", "image/png"},
                                          {"body", "<html><body>busy</body></html>"}}));
    QCOMPARE(Fetcher().Fetch(JobOf(m_service.At(2), 100, 0), mode, true), CThumbFetcher::kDone);
    QCOMPARE(Cached(2, 1), QByteArray("<html><body>busy</body></html>"));
}

void TestThumbFetch::noPictureFetchedOnceMore_data() {
    QTest::addColumn<QString>("body");
    QTest::newRow("a page in its place") << "<html><body>busy</body></html>";
    // A file of no bytes (an upload that failed): kept as the zero-length
    // mark, the window's placeholder.
    QTest::newRow("nothing") << "";
}

// A download that comes whole but is no picture (a page in its place, a
// picture cut in transit before its size, nothing) is fetched once more;
// no picture again, it is kept as it came and not fetched again: the
// window decides it, refused.
void TestThumbFetch::noPictureFetchedOnceMore() {
    QFETCH(QString, body);
    UseFolder({5000000, 5000000});
    QVERIFY(m_service->Script(
        QJsonObject{{"path", m_service.ThumbPath(0, 0)}, {"content_type", "image/png"}, {"body", body}}));
    Receiver window;
    const std::unique_ptr<CFileThumbThread> thread = RunOnFirst(window);
    QTRY_COMPARE_WITH_TIMEOUT(Cached(0, 0), body.toUtf8(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(window.events.filter(QStringLiteral("image")), QStringList{"image p0 p0.png 0"}, 20000);
    // Past the pause a third request would wait.
    QTest::qWait(CFileThumbThread::CurrentRetryMs(2) + 1000);
    QVERIFY(thread->Stop());
    QCOMPARE(m_service->Requests(m_service.ThumbPath(0, 0)).size(), 2);
}

namespace {
// The voluntary context switches of the calling thread so far: one for
// each time it waited (for a lock held elsewhere, say).
long WaitsOfThisThread() {
    rusage usage{};
    return ::getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_nvcsw : -1;
}
}   // namespace

// The thread idles (its current picture lies outside its folder copy):
// the window's calls never wait for it, as they would while it held the
// record's lock through its idle pause.
void TestThumbFetch::settersNeverWaitForAnIdleThread() {
    UseFolder({5000000, 5000000});
    Receiver window;
    const std::unique_ptr<CFileThumbThread> thread = RunOnFirst(window);
    QTRY_COMPARE_WITH_TIMEOUT(Cached(1, 0), m_service.At(1).preview, 20000);
    thread->SetViewPoisition(5);   // no such picture: nothing to fetch
    QTest::qWait(CFileThumbThread::kIdleMs / 2);
    int waited = 0;
    for (int i = 0; i < 5; ++i) {
        QTest::qWait(CFileThumbThread::kIdleMs / 5);
        const long before = WaitsOfThisThread();
        QVERIFY(before >= 0);
        thread->SetViewPoisition(5);
        thread->GetIndex();
        waited += WaitsOfThisThread() > before ? 1 : 0;
    }
    QVERIFY2(waited <= 1, qPrintable(QStringLiteral("%1 of 5 calls waited for the thread").arg(waited)));
    // Made current again, the picture shows at once: nothing was fetched
    // meanwhile.
    thread->SetViewPoisition(0);
    QCOMPARE(thread->GetIndex(), 0);
    QVERIFY(thread->Stop());
}

// The current picture that is not stored (its host fails) is asked for
// again after pauses that double (3 s, 6 s, ...), never every 3 s for
// ever; turned to anew, it is asked for at once. The window places its new
// thread on the picture the thread started on once the host's folder has
// come: at once, or only after the first request has failed (a folder that
// comes late, or a window held up meanwhile); that picture keeps its pause
// either way, as no turn was made to it. The spacing is read from the
// service's own log of the requests.
void TestThumbFetch::currentRetriedWithGrowingPauses_data() {
    QTest::addColumn<bool>("placedLate");
    QTest::newRow("placed at once") << false;
    QTest::newRow("placed after its first request failed") << true;
}

void TestThumbFetch::currentRetriedWithGrowingPauses() {
    QFETCH(bool, placedLate);
    UseFolder({5000000, 5000000});
    const QString path = m_service.ThumbPath(0, 0);
    QVERIFY(m_service->Script(QJsonObject{{"path", path}, {"status", 500}, {"body", "busy"}}));
    // When the service took each request of the picture (ms since the
    // epoch), and whether the last one is answered.
    QList<qint64> at;
    bool answered = false;
    const auto look = [&] {
        at.clear();
        const QJsonArray requests = m_service->Requests(path);
        for (const QJsonValue& v : requests)
            at << qint64(v.toObject().value(QStringLiteral("time")).toDouble() * 1000);
        answered = !requests.isEmpty() && !requests.last().toObject().value(QStringLiteral("reply_status")).isNull();
    };
    const auto seen = [&](int count, int ms) { return QTest::qWaitFor([&] { return look(), at.size() >= count; }, ms); };
    Receiver window;
    std::unique_ptr<CFileThumbThread> thread;
    if (placedLate) {
        thread.reset(new CFileThumbThread(&window));
        const Picture& p = m_service.At(0);
        thread->SetCurrent(p.id, QStringLiteral("p0.png"), p.hash, p.pick, 5000000, true);
        thread->SetNode(QStringLiteral("folder"));
        QVERIFY(QTest::qWaitFor([&] { return look(), answered; }, 20000));
        thread->UpdateNode();
        thread->SetViewPoisition(0);
    } else {
        thread = RunOnFirst(window);
    }
    // The first pause tells the placed thread's fault; the rest once.
    const int count = placedLate ? 2 : 3;
    QVERIFY(seen(count, 3 * (CFileThumbThread::CurrentRetryMs(1) + CFileThumbThread::CurrentRetryMs(2)) + 20000));
    QStringList times;
    for (const qint64 ms : qAsConst(at))
        times << QString::number(ms);
    const QString requests = QStringLiteral("requests at %1 ms").arg(times.join(QStringLiteral(", ")));
    // The clock of the log reads milliseconds.
    const qint64 slack = 10;
    QVERIFY2(at[1] - at[0] >= CFileThumbThread::CurrentRetryMs(1) - slack, qPrintable(requests));
    if (placedLate) {
        QVERIFY(thread->Stop());
        return;
    }
    QVERIFY2(at[2] - at[1] >= CFileThumbThread::CurrentRetryMs(2) - slack, qPrintable(requests));
    const QList<int> schedule{CFileThumbThread::CurrentRetryMs(1), CFileThumbThread::CurrentRetryMs(2),
                              CFileThumbThread::CurrentRetryMs(3), CFileThumbThread::CurrentRetryMs(20)};
    QCOMPARE(schedule, (QList<int>{3000, 6000, 12000, CFileThumbThread::kMaxNeighbourRetryMs}));
    // Away and back within the pause of 12 s: asked for at once.
    thread->SetViewPoisition(1);
    QTRY_COMPARE_WITH_TIMEOUT(Cached(1, 0), m_service.At(1).preview, 20000);
    const qint64 back = QDateTime::currentMSecsSinceEpoch();
    thread->SetViewPoisition(0);
    QVERIFY(seen(4, 20000));
    QVERIFY2(at[3] - back < CFileThumbThread::CurrentRetryMs(3) - 1000,
             qPrintable(QStringLiteral("asked %1 ms after the turn").arg(at[3] - back)));
    QVERIFY(thread->Stop());
}

void TestThumbFetch::slowDownloadDropped() {
    // The clock passes 601 s between the request and its answer.
    auto calls = std::make_shared<int>(0);
    CThumbFetcher fetcher = Fetcher();
    fetcher.SetClock([calls] {
        return QDateTime::currentSecsSinceEpoch() + (++*calls > 2 ? 601 : 0);
    });
    int mode = 0;
    QCOMPARE(fetcher.Fetch(JobOf(m_service.At(1)), mode), CThumbFetcher::kFailed);
    QCOMPARE(m_service.ThumbRequests().size(), 1);
    QCOMPARE(Cached(1, 0), QByteArray("(missing)"));
}

void TestThumbFetch::loginOnlyToServiceHosts() {
    const QString api = QUrl(m_service->Base()).authority();
    const QString thumb = QUrl(m_service->Base2()).authority();
    int mode = 0;
    QCOMPARE(Fetcher().Fetch(JobOf(m_service.At(0)), mode), CThumbFetcher::kDone);
    // A redirect of the thumbnail host to a host that is not the service's.
    QVERIFY(m_service->Script(QJsonObject{{"path", m_service.ThumbPath(1, 0)},
                                          {"redirect", "http://localhost:{port}/media/p1_800.png"}}));
    QCOMPARE(Fetcher().Fetch(JobOf(m_service.At(1)), mode), CThumbFetcher::kDone);
    QCOMPARE(Cached(1, 0), m_service.At(1).preview);

    QStringList seen;
    for (const QJsonValue& v : m_service->Requests()) {
        const QJsonObject r = v.toObject();
        const QJsonObject headers = r.value("headers").toObject();
        seen << QStringLiteral("%1 %2 %3")
                    .arg(r.value("local").toString() == thumb ? "thumb" : r.value("local").toString() == api ? "api" : "?",
                         r.value("path").toString().section(QLatin1Char('/'), 1, 1),
                         headers.contains("cookie") ? headers.value("cookie").toString() : "(none)");
    }
    QCOMPARE(seen, (QStringList{"api pc " + kCookie, "thumb thumb " + kCookie, "api pc " + kCookie,
                                "thumb thumb " + kCookie, "api media (none)"}));
}

void TestThumbFetch::timeOutEndsRequest() {
    QVERIFY(m_service->Script(QJsonObject{{"path", m_service.ThumbPath(4, 0)}, {"never_answer", true}}));
    QElapsedTimer clock;
    clock.start();
    int mode = 0;
    QCOMPARE(Fetcher().Fetch(JobOf(m_service.At(4)), mode), CThumbFetcher::kFailed);
    // The configured 2 s, far from the service's own 60 s hold.
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(Cached(4, 0), QByteArray("(missing)"));
}

void TestThumbFetch::stopEndsRequest() {
    QVERIFY(m_service.Configure({QStringLiteral("timeout_ms=60000")}));
    QVERIFY(m_service->Script(QJsonObject{{"path", m_service.ThumbPath(4, 0)}, {"never_answer", true}}));
    Receiver window;
    std::unique_ptr<CFileThumbThread> thread(new CFileThumbThread(&window));   // stopped when it goes
    const Picture& p = m_service.At(4);
    thread->SetCurrent(p.id, QStringLiteral("a.png"), p.hash, p.pick, 5000000, true);
    thread->SetNode(QStringLiteral("folder"));
    QTRY_COMPARE_WITH_TIMEOUT(m_service->Requests(m_service.ThumbPath(4, 0)).size(), 1, 20000);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(thread->Stop());
    QVERIFY2(clock.elapsed() < CFileThumbThread::kStopWaitMs, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(thread->isFinished());
    thread.reset();
    QCOMPARE(window.events, QStringList());
    QCOMPARE(Cached(4, 0), QByteArray("(missing)"));
    QVERIFY(m_service.Configure({QStringLiteral("timeout_ms=2000")}));
}

void TestThumbFetch::noCacheNoRequest() {
    LogIn(QStringLiteral("../1001"));
    int mode = 0;
    QCOMPARE(Fetcher().Fetch(JobOf(m_service.At(0)), mode), CThumbFetcher::kFailed);
    QCOMPARE(m_service->Requests().size(), 0);
}

void TestThumbFetch::threadAnnouncesFirstPicture() {
    // A folder of three pictures; the first is current.
    UseFolder({5000000, 5000000, 100});
    Receiver window;
    std::unique_ptr<CFileThumbThread> thread(new CFileThumbThread(&window, 7));
    const Picture& p = m_service.At(0);
    thread->SetCurrent(p.id, QStringLiteral("p0.png"), p.hash, p.pick, 5000000, true);
    thread->SetNode(QStringLiteral("folder"));
    thread->UpdateNode();   // setIndex comes back at once, on this thread
    QCOMPARE(window.events, QStringList{"index 0"});
    thread->SetViewPoisition(0);
    QTRY_COMPARE_WITH_TIMEOUT(window.events, (QStringList{"index 0", "image p0 p0.png 0"}), 20000);
    // Then its neighbours: the next two (the small one as its original).
    QTRY_COMPARE_WITH_TIMEOUT(m_service.ThumbRequests(),
                              (QStringList{m_service.ThumbPath(0, 0) + " 200", m_service.ThumbPath(1, 0) + " 200",
                                           m_service.ThumbPath(2, 1) + " 200"}),
                              20000);
    // The host has sent it; the thread stores it a moment later.
    QTRY_COMPARE_WITH_TIMEOUT(Cached(2, 1), m_service.At(2).original, 20000);
    QVERIFY(thread->Stop());
    thread.reset();
    QCOMPARE(window.events.size(), 2);   // announced once
    QCOMPARE(window.listIds, (QList<int>{7, 7}));   // each report names its list
}

void TestThumbFetch::rejectedFirstPictureAnnounced() {
    const Picture& p = m_service.At(5);
    QVERIFY(m_service.Verdict(p.pick, 2001, QStringLiteral("M")));
    Receiver window;
    std::unique_ptr<CFileThumbThread> thread(new CFileThumbThread(&window));   // stopped when it goes
    thread->SetCurrent(p.id, QStringLiteral("p5.png"), p.hash, p.pick, 5000000, true);
    thread->SetNode(QStringLiteral("folder"));
    QTRY_COMPARE_WITH_TIMEOUT(window.events, (QStringList{"forbidden p5 2001 M", "image p5 p5.png 0"}), 20000);
    QVERIFY(thread->Stop());
    thread.reset();
    QCOMPARE(Cached(5, 0), QByteArray());
    QCOMPARE(m_service.ThumbRequests(), QStringList());
}

void TestThumbFetch::retryAfterExpirySignsAgain() {
    // The first attempt is signed with a clock an hour and more behind, so
    // the host finds its address expired; the retry three seconds later
    // must carry a new one.
    const qint64 started = QDateTime::currentSecsSinceEpoch();
    auto first = std::make_shared<std::atomic<bool>>(true);
    Receiver window;
    std::unique_ptr<CFileThumbThread> thread(new CFileThumbThread(&window));   // stopped when it goes
    thread->SetClock([first, started] {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        return first->exchange(false) ? started - 3700 : now;
    });
    const Picture& p = m_service.At(3);
    thread->SetCurrent(p.id, QStringLiteral("p3.png"), p.hash, p.pick, 5000000, true);
    thread->SetNode(QStringLiteral("folder"));
    QTRY_COMPARE_WITH_TIMEOUT(window.events, QStringList{"image p3 p3.png 0"}, 30000);
    QVERIFY(thread->Stop());
    thread.reset();
    QCOMPARE(m_service.ThumbRequests(),
             (QStringList{m_service.ThumbPath(3, 0) + " 403", m_service.ThumbPath(3, 0) + " 200"}));
    QCOMPARE(Cached(3, 0), p.preview);
}

// Once a list is retired (its gate closed), its fetcher stores nothing more:
// neither a downloaded picture nor a rejection's mark, and it reports no
// rejection.
void TestThumbFetch::closedGateStoresNothing() {
    const Picture& allowed = m_service.At(1);
    const Picture& rejected = m_service.At(2);
    QVERIFY(m_service.Verdict(rejected.pick, 2001, QStringLiteral("M")));
    CThumbGate gate;
    CThumbFetcher fetcher = Fetcher();
    fetcher.SetGate(&gate);
    int mode = 0;
    QCOMPARE(fetcher.Fetch(JobOf(allowed), mode), CThumbFetcher::kDone);   // open: stored
    QCOMPARE(Cached(1, 0), allowed.preview);
    QVERIFY(Cache().Clean());

    gate.Close();
    QCOMPARE(fetcher.Fetch(JobOf(allowed), mode), CThumbFetcher::kFailed);
    QCOMPARE(m_service->Requests(m_service.ThumbPath(1, 0)).size(), 1);   // not even asked for
    QCOMPARE(Cached(1, 0), QByteArray("(missing)"));
    fetcher.Fetch(JobOf(rejected), mode);
    QCOMPARE(Cached(2, 0), QByteArray("(missing)"));
    QCOMPARE(m_rejections, QStringList());
}

void TestThumbFetch::renditionFollowsTheWindow_data() {
    // A folder of a small file (its original always), then two large ones.
    // Steps: "pos N" (SetViewPoisition), "mode N" (SetShowMode), "drop N"
    // (the folder's child N removed, then UpdateNode, as a removal does),
    // each with the rendition the current picture is then fetched in and
    // the current picture's place in the folder.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("modes");
    QTest::addColumn<QList<int>>("places");
    QTest::newRow("small, then a large one as a preview")
        << QStringList{"pos 0", "mode 0", "pos 1"} << QList<int>{1, 1, 0} << QList<int>{0, 0, 1};
    QTest::newRow("the original asked for stays asked")
        << QStringList{"pos 1", "mode 1", "pos 2", "mode 0"} << QList<int>{0, 1, 1, 0} << QList<int>{1, 1, 2, 2};
    QTest::newRow("small, original asked, then large")
        << QStringList{"pos 0", "mode 1", "pos 2"} << QList<int>{1, 1, 1} << QList<int>{0, 0, 2};
    QTest::newRow("mode before any position does nothing")
        << QStringList{"mode 1", "pos 1"} << QList<int>{0, 0} << QList<int>{1, 1};
    // The picture now at the removed one's place is current as a preview
    // at once, as the window then shows it: the thread never fetches it in
    // the rendition of the one removed.
    QTest::newRow("small current removed, the large one after it as a preview")
        << QStringList{"pos 1", "mode 1", "pos 0", "drop 0", "mode 0", "pos 0"} << QList<int>{0, 1, 1, 0, 0, 0}
        << QList<int>{1, 1, 0, 0, 0, 0};
    QTest::newRow("large one shown as its original removed")
        << QStringList{"pos 1", "mode 1", "drop 1", "pos 1"} << QList<int>{0, 1, 0, 0} << QList<int>{1, 1, 1, 1};
    QTest::newRow("last removed: the new last one")
        << QStringList{"pos 2", "drop 2", "mode 0", "pos 1"} << QList<int>{0, 0, 0, 0} << QList<int>{2, 1, 1, 1};
    QTest::newRow("one before removed: the same picture, one place up")
        << QStringList{"pos 2", "drop 0", "pos 1"} << QList<int>{0, 0, 0} << QList<int>{2, 1, 1};
    // "page N": the host's further page with the service's picture N,
    // taken into the folder, then UpdateNode.
    QTest::newRow("a further page's picture turned to")
        << QStringList{"pos 1", "page 3", "pos 3"} << QList<int>{0, 0, 0} << QList<int>{1, 1, 3};
    QTest::newRow("a further page, then a removal before the picture shown")
        << QStringList{"pos 2", "page 3", "drop 0", "pos 2"} << QList<int>{0, 0, 0, 0} << QList<int>{2, 2, 1, 2};
    QTest::newRow("a removal, then a further page")
        << QStringList{"pos 2", "drop 1", "page 3", "page 4", "pos 3"} << QList<int>{0, 0, 0, 0, 0}
        << QList<int>{2, 1, 1, 1, 3};
}

void TestThumbFetch::renditionFollowsTheWindow() {
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, modes);
    QFETCH(QList<int>, places);
    UseFolder({100, 5000000, 5000000});
    Receiver window;
    CFileThumbThread thread(&window);   // never started: the record alone
    thread.SetCurrent(m_service.At(1).id, QStringLiteral("p1"), m_service.At(1).hash, QString(), 5000000, true);
    thread.UpdateNode();
    for (int i = 0; i < steps.size(); ++i) {
        const int n = steps.at(i).section(QLatin1Char(' '), 1).toInt();
        if (steps.at(i).startsWith(QLatin1String("pos"))) {
            thread.SetViewPoisition(n);
        } else if (steps.at(i).startsWith(QLatin1String("mode"))) {
            thread.SetShowMode(n);
        } else if (steps.at(i).startsWith(QLatin1String("page"))) {
            CDirNode page;
            AddPicture(page, n, 5000000);
            QCOMPARE(DataCenter::getInstance()->TakeHostPage(QStringLiteral("folder"), false, page), 1);
            thread.UpdateNode();
        } else {
            CDirNode dir;
            DataCenter::getInstance()->GetDir(dir);
            QVERIFY(DataCenter::getInstance()->RemoveDirChildById(dir.GetIdByIndex(n)));
            thread.UpdateNode();
        }
        const QString done = steps.mid(0, i + 1).join(", ");
        QVERIFY2(thread.CurrentMode() == modes.at(i), qPrintable(done + QStringLiteral(": rendition %1").arg(thread.CurrentMode())));
        QVERIFY2(thread.GetIndex() == places.at(i), qPrintable(done + QStringLiteral(": place %1").arg(thread.GetIndex())));
    }
}

// The small picture shown (as its original) is removed, and the large one
// after it, whose preview failed as a neighbour, takes its place: the
// thread fetches its preview, never its original, also when the window
// places it there only after the thread's next pass (a loaded machine).
void TestThumbFetch::removalFetchesThePreviewAtItsPlace() {
    UseFolder({5000000, 100, 5000000});
    QVERIFY(m_service->Script(QJsonObject{{"path", m_service.ThumbPath(2, 0)}, {"status", 500}, {"body", "busy"}}));
    Receiver window;
    const std::unique_ptr<CFileThumbThread> thread = RunOnFirst(window);
    thread->SetPlace(1, 1);   // a turn to the small one, as the window makes it
    QTRY_COMPARE_WITH_TIMEOUT(Cached(1, 1), m_service.At(1).original, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_service->Requests(m_service.ThumbPath(2, 0)).isEmpty(), 20000);
    QVERIFY(m_service->Reset());   // the preview can be had from now on
    QVERIFY(DataCenter::getInstance()->RemoveDirChildById(m_service.At(1).id));
    thread->UpdateNode();
    // The thread asks for the picture now at the place before the window
    // tells it the place and rendition.
    QTRY_VERIFY_WITH_TIMEOUT(!m_service->Requests(m_service.ThumbPath(2, 0)).isEmpty() ||
                                 !m_service->Requests(m_service.ThumbPath(2, 1)).isEmpty(),
                             20000);
    thread->SetPlace(1, 0);
    QTRY_COMPARE_WITH_TIMEOUT(Cached(2, 0), m_service.At(2).preview, 20000);
    QVERIFY(thread->Stop());
    QCOMPARE(m_service->Requests(m_service.ThumbPath(2, 1)).size(), 0);
    QCOMPARE(Cached(2, 1), QByteArray("(missing)"));
}

// A neighbour whose fetch fails is not asked for again at every pass: it
// waits, longer after each failure, while the current picture and the
// other neighbours are fetched.
void TestThumbFetch::failedNeighbourWaits() {
    UseFolder({5000000, 5000000, 5000000});
    QVERIFY(m_service->Script(QJsonObject{{"path", m_service.ThumbPath(1, 0)}, {"status", 500}, {"body", "busy"}}));
    Receiver window;
    const std::unique_ptr<CFileThumbThread> thread = RunOnFirst(window);
    QTRY_COMPARE_WITH_TIMEOUT(m_service->Requests(m_service.ThumbPath(1, 0)).size(), 1, 20000);
    // Passes come every 150 ms or so; the failed neighbour waits a first
    // pause of several seconds, and nothing else is held up by it.
    QTRY_COMPARE_WITH_TIMEOUT(Cached(2, 0), m_service.At(2).preview, 20000);
    QTest::qWait(CFileThumbThread::kNeighbourRetryMs / 2);
    QCOMPARE(m_service->Requests(m_service.ThumbPath(1, 0)).size(), 1);
    QCOMPARE(m_service->Requests(m_service.ThumbPath(0, 0)).size(), 1);
    QCOMPARE(m_service->Requests(m_service.ThumbPath(2, 0)).size(), 1);
    // The schedule: growing, then level.
    const QList<int> schedule{CFileThumbThread::NeighbourRetryMs(1), CFileThumbThread::NeighbourRetryMs(2),
                              CFileThumbThread::NeighbourRetryMs(3), CFileThumbThread::NeighbourRetryMs(20)};
    QCOMPARE(schedule, (QList<int>{5000, 10000, 20000, CFileThumbThread::kMaxNeighbourRetryMs}));
    QVERIFY(thread->Stop());
}

// A picture whose hash is no SHA-1 text has no address: it is never asked
// for, and the log says so once for the list, however many passes go by.
void TestThumbFetch::pictureWithoutHashSaidOnce() {
    UseFolder({5000000, 5000000, 5000000}, {"", "-", ""});
    StderrCapture log;
    QVERIFY(log.IsActive());
    Receiver window;
    const std::unique_ptr<CFileThumbThread> thread = RunOnFirst(window);
    QTRY_COMPARE_WITH_TIMEOUT(Cached(2, 0), m_service.At(2).preview, 20000);
    QTest::qWait(20 * (CFileThumbThread::kPreMs + CFileThumbThread::kPostMs));   // many passes
    // Made current, it is still not asked for, nor said again.
    thread->SetViewPoisition(1);
    QTest::qWait(10 * (CFileThumbThread::kPreMs + CFileThumbThread::kPostMs));
    QVERIFY(thread->Stop());
    QCOMPARE(log.Text().count(QStringLiteral("picture address refused")), 1);
    QCOMPARE(m_service->Requests(QStringLiteral("/pc/ufile/supervision")).size(), 2);   // p0 and p2 alone
}

// The thumbnail host answers with a body that never ends: the download is
// given up at the picture cap (its log line names the host and the cap),
// and the fetch thread's retry brings the picture.
void TestThumbFetch::endlessPictureGivenUpAndRetried() {
    const Picture& p = m_service.At(3);
    QVERIFY(m_service->Script({{"path", m_service.ThumbPath(3, 0)},
                               {"stream", QJsonObject{{"bytes", QJsonValue()}}},
                               {"times", 1}}));
    StderrCapture log;
    Receiver window;
    std::unique_ptr<CFileThumbThread> thread(new CFileThumbThread(&window));   // stopped when it goes
    thread->SetCurrent(p.id, QStringLiteral("p3.png"), p.hash, p.pick, 5000000, true);
    thread->SetNode(QStringLiteral("folder"));
    QTRY_COMPARE_WITH_TIMEOUT(window.events, QStringList{"image p3 p3.png 0"}, 60000);
    QVERIFY(thread->Stop());
    thread.reset();
    QCOMPARE(m_service.ThumbRequests(),
             (QStringList{m_service.ThumbPath(3, 0) + " 200", m_service.ThumbPath(3, 0) + " 200"}));
    QCOMPARE(Cached(3, 0), p.preview);
    const QString text = log.Text();
    QVERIFY2(text.contains(QStringLiteral("reply from %1 refused: larger than its cap of %2 bytes")
                               .arg(QUrl(ServiceConfig::Current().thumbBase).host())
                               .arg(CRequestHttps::Options::kPictureBytes)),
             qPrintable(text));
    QVERIFY(!text.contains(kCookie));
}

QTEST_GUILESS_MAIN(TestThumbFetch)
#include "tst_thumbfetch.moc"
