// The data center's subtitle list against the stand-in service: the list is
// kept only for the current file, a choice is told to the service and the
// chosen file is downloaded into the subtitle store, and results that arrive
// after the current file changed (or after a newer load) are dropped.
#include "datacenter.h"
#include "dirnode.h"
#include "filenode.h"
#include "requester.h"
#include "standinservice.h"
#include "subtitlestore.h"

#include <QFile>
#include <QJsonArray>
#include <QTimer>
#include <QtTest>

namespace {

// The same cookie is given to the service's user list and to the login in initTestCase, so every
// request the client makes carries a cookie the service knows for user 1001.
const QString kCookie = QStringLiteral("UID=1001_A1; CID=abc");
// The two subtitle bodies differ in text and times, so a recorded load shows which of a.srt and
// b.srt was downloaded.
const QByteArray kSrtA = "1\n00:00:01,000 --> 00:00:02,000\nfirst\n";
const QByteArray kSrtB = "1\n00:00:03,000 --> 00:00:04,000\nsecond\n";

// Records what the loader hands over; a loaded file is recorded by its
// content, since every download overwrites it.
class RecordingStore : public ISubtitleStore {
public:
    // Every call the loader makes, in order; init clears it before each test and the tests compare
    // it whole, so an extra or missing call fails.
    QStringList calls;
    // The content is read at the moment of the call, because a later download may overwrite the
    // same path; a file that cannot be opened is recorded as "<unreadable>".
    void Load(const QString& file) override {
        QFile f(file);
        calls << QStringLiteral("load:") +
                     (f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<unreadable>"));
    }
    void SetTimeOffset(int ms) override { calls << QStringLiteral("offset:%1").arg(ms); }
    void SetSubtitleFileId(const QString& id) override { calls << QStringLiteral("fileid:") + id; }
    void Reset() override { calls << QStringLiteral("reset"); }
};

// The title repeats the id and the file id is "F" followed by the id, so Sub("B", ...) is expected
// to reach the store as "fileid:FB"; `selected` becomes autoLoad.
Subtitle Sub(const QString& id, const QString& url, int sync, bool selected) {
    Subtitle s;
    s.id = id;
    s.title = id;
    s.url = url;
    s.fileid = QStringLiteral("F") + id;
    s.sync = sync;
    s.autoLoad = selected;
    return s;
}

// Reads the list the data center keeps and returns its autoLoad flags in list order; an empty
// result means no list is kept.
QList<bool> Flags() {
    QList<Subtitle> list;
    DataCenter::getInstance()->GetSubtitle(list);
    QList<bool> flags;
    for (const Subtitle& s : list)
        flags << s.autoLoad;
    return flags;
}

// The three store calls of one successful load, in this order. The tests pass the negated sync as
// the offset: a sync of 1500 is expected as offset -1500, and a sync of -800 as 800.
QStringList Loaded(const QByteArray& content, int offset, const QString& fileId) {
    return {QStringLiteral("load:") + QString::fromUtf8(content), QStringLiteral("offset:%1").arg(offset),
            QStringLiteral("fileid:") + fileId};
}

}   // namespace

// Lets QList<Subtitle> be used as a QTest data column in loadDefault_data.
Q_DECLARE_METATYPE(QList<Subtitle>)

class TestDataCenterSubtitle : public QObject {
    Q_OBJECT

    StandinService m_service;
    // Holds a.srt and b.srt, which the service serves under its /media/ path.
    QTemporaryDir m_media;
    RecordingStore m_store;

    QString Media(const char* name) const { return m_service.Base() + QStringLiteral("/media/") + QLatin1String(name); }
    // The subtitle choices the service was told, in order, as "pickcode|sid".
    QStringList Attached() {
        // Only requests whose form action is "set" are counted. An empty sid is recorded as
        // "pk11|", which is how a deselection appears.
        QStringList told;
        for (const QJsonValue& v : m_service.Requests(QStringLiteral("/pc/video/user_subtitle"))) {
            const QJsonObject form = v.toObject().value(QLatin1String("form")).toObject();
            if (form.value(QLatin1String("action")).toString() == QLatin1String("set"))
                told << form.value(QLatin1String("pickcode")).toString() + QLatin1Char('|') +
                            form.value(QLatin1String("sid")).toString();
        }
        return told;
    }
    // Answers `path` after `ms` milliseconds.
    bool Slow(const QString& path, int ms, const QByteArray& body) {
        // Scripts one path to answer only after the delay, with a plain-text body, so a test can
        // act while the download is still pending.
        return m_service.Script(QJsonObject{{"path", path},
                                            {"delay_ms", ms},
                                            {"body", QString::fromUtf8(body)},
                                            {"content_type", "text/plain; charset=utf-8"}});
    }

private slots:
    void initTestCase();
    void init();
    void keptOnlyForCurrentFile();
    void listOfFileNoLongerCurrent();
    void select_data();
    void select();
    void selectWithoutCurrentFile();
    void loadDefault_data();
    void loadDefault();
    void fileSwitchDuringDownload();
    void fileSwitchDuringAttach();
    void newerLoadWins();
};

void TestDataCenterSubtitle::initTestCase() {
    QVERIFY(m_media.isValid());
    for (const auto& file : {qMakePair(QStringLiteral("a.srt"), kSrtA), qMakePair(QStringLiteral("b.srt"), kSrtB)}) {
        QFile f(m_media.filePath(file.first));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file.second);
    }
    // The service knows one user, 1001, with the same cookie the login uses.
    const QJsonObject state{{"users", QJsonArray{QJsonObject{{"user_id", "1001"}, {"cookie", kCookie}}}}};
    QVERIFY2(m_service.Start(state, m_media.path()), qPrintable(m_service.Error()));
    // The 5000 ms client timeout is well above the 600 and 800 ms delays scripted below, so slow
    // answers still arrive.
    QVERIFY(m_service.UseForClient({QStringLiteral("timeout_ms=5000")}));

    DataCenter* dc = DataCenter::getInstance();
    CLoginInfor login;
    login.m_cookie.insert(QStringLiteral("cookie"), kCookie);
    login.m_userId = QStringLiteral("1001");
    dc->SetLoginInfor(login);
    CDirNode dir;
    dir.SetId(QStringLiteral("5"));
    // The folder holds files 11 and 12 with pick codes pk11 and pk12; this is why the recorded
    // choices begin with "pk11".
    for (int id : {11, 12}) {
        CFileNode f;
        f.SetId(QString::number(id));
        f.SetPickCode(QStringLiteral("pk%1").arg(id));
        dir.AppendChild(&f);
    }
    dc->SetDir(dir);
    dc->SetSubtitleStore(&m_store);
    dc->SetSubtitleService(Requester::getInstance());
}

void TestDataCenterSubtitle::init() {
    // Reset drops the previous test's scripts, so the immediate answer to a subtitle choice is
    // scripted again here.
    QVERIFY(m_service.Reset());
    // The service answers every subtitle choice.
    QVERIFY(m_service.Script(QJsonObject{{"path", "/pc/video/user_subtitle"}, {"body", QJsonObject{{"state", true}}}}));
    // File 11 becomes current and any kept list is cleared, so each test's SetSubtitle("11", ...)
    // is accepted.
    DataCenter::getInstance()->SetCurrentId(QStringLiteral("11"));
    DataCenter::getInstance()->ResetSubtitle();
    m_store.calls.clear();
}

void TestDataCenterSubtitle::keptOnlyForCurrentFile() {
    DataCenter* dc = DataCenter::getInstance();
    const QList<Subtitle> first{Sub("A", Media("a.srt"), 0, true)};
    QVERIFY(dc->SetSubtitle(QStringLiteral("11"), first));
    // A list for a file that is not current is refused, and the list already kept stays as it was.
    QVERIFY(!dc->SetSubtitle(QStringLiteral("12"), {Sub("X", QString(), 0, false), Sub("Y", QString(), 0, false)}));
    QList<Subtitle> held;
    dc->GetSubtitle(held);
    QCOMPARE(held.size(), 1);
    QCOMPARE(held.first().id, QStringLiteral("A"));
    dc->ResetSubtitle();
    dc->GetSubtitle(held);
    QVERIFY(held.isEmpty());
}

void TestDataCenterSubtitle::listOfFileNoLongerCurrent() {
    // The list arrives after the user moved to file 12: it is not kept.
    const QJsonObject reply{{"state", true},
                            {"data", QJsonObject{{"autoload", QJsonObject{{"sid", "A"}}},
                                                 {"list", QJsonArray{QJsonObject{{"sid", "A"}, {"url", Media("a.srt")}}}}}}};
    // The 600 ms delay leaves room for the 100 ms timer to make file 12 current while the request
    // waits. The checks after the call show the timer fired during it.
    QVERIFY(m_service.Script(QJsonObject{{"path", "/pc/video/subtitle"}, {"delay_ms", 600}, {"body", reply}}));
    QTimer::singleShot(100, [] { DataCenter::getInstance()->SetCurrentId(QStringLiteral("12")); });
    QList<Subtitle> list;
    QCOMPARE(Requester::getInstance()->GetSubtitle(QStringLiteral("pk11"), list), 1);
    QCOMPARE(list.size(), 1);
    QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("12"));
    // The list still came back, but the data center no longer keeps it, because its file is no
    // longer current.
    QVERIFY(!DataCenter::getInstance()->SetSubtitle(QStringLiteral("11"), list));
    QVERIFY(Flags().isEmpty());
}

void TestDataCenterSubtitle::select_data() {
    QTest::addColumn<QList<bool>>("before");
    QTest::addColumn<int>("serial");
    QTest::addColumn<QList<bool>>("after");
    QTest::addColumn<QStringList>("attached");
    QTest::addColumn<QStringList>("store");
    const QStringList none;
    // A serial below 0 or equal to the count is out of range: no flag changes, nothing is sent and
    // the store is not touched.
    QTest::newRow("serial -1") << QList<bool>{true, false} << -1 << QList<bool>{true, false} << none << none;
    QTest::newRow("serial = count") << QList<bool>{true, false} << 2 << QList<bool>{true, false} << none << none;
    // Picking B clears A's flag, tells the service pk11|B and loads b.srt with its sync of 1500 as
    // offset -1500.
    QTest::newRow("another one") << QList<bool>{true, false} << 1 << QList<bool>{false, true} << QStringList{"pk11|B"}
                                 << Loaded(kSrtB, -1500, "FB");
    // Picking the entry that is already selected deselects it: the service gets an empty sid and
    // the store is reset.
    QTest::newRow("the selected one again") << QList<bool>{false, true} << 1 << QList<bool>{false, false}
                                            << QStringList{"pk11|"} << QStringList{"reset"};
    QTest::newRow("from none") << QList<bool>{false, false} << 0 << QList<bool>{true, false} << QStringList{"pk11|A"}
                               << Loaded(kSrtA, 0, "FA");
}

void TestDataCenterSubtitle::select() {
    QFETCH(QList<bool>, before);
    QFETCH(int, serial);
    QFETCH(QList<bool>, after);
    QFETCH(QStringList, attached);
    QFETCH(QStringList, store);
    DataCenter* dc = DataCenter::getInstance();
    QVERIFY(dc->SetSubtitle(QStringLiteral("11"),
                            {Sub("A", Media("a.srt"), 0, before.at(0)), Sub("B", Media("b.srt"), 1500, before.at(1))}));
    // Earlier requests are dropped so that Attached sees only what this selection sent.
    QVERIFY(m_service.ClearRequests());
    dc->SelectSubtitle(serial);
    QCOMPARE(Flags(), after);
    QCOMPARE(Attached(), attached);
    QCOMPARE(m_store.calls, store);
}

void TestDataCenterSubtitle::selectWithoutCurrentFile() {
    // A local file plays: the choice is made and loaded, the service is not told.
    DataCenter* dc = DataCenter::getInstance();
    QVERIFY(dc->SetSubtitle(QStringLiteral("11"), {Sub("A", Media("a.srt"), 0, false)}));
    // With no current id, the choice is applied and loaded locally, but no request is sent.
    dc->SetCurrentId(QString());
    QVERIFY(m_service.ClearRequests());
    dc->SelectSubtitle(0);
    QCOMPARE(Flags(), QList<bool>{true});
    QVERIFY(m_service.Requests(QStringLiteral("/pc/video/user_subtitle")).isEmpty());
    QCOMPARE(m_store.calls, Loaded(kSrtA, 0, "FA"));
}

void TestDataCenterSubtitle::loadDefault_data() {
    QTest::addColumn<QList<Subtitle>>("list");
    QTest::addColumn<QStringList>("store");
    // Media() needs the running service, so the URLs are filled in below.
    QTest::newRow("first of two selected") << QList<Subtitle>{Sub("A", "a.srt", 0, false), Sub("B", "b.srt", 0, true),
                                                              Sub("C", "a.srt", 0, true)}
                                           << Loaded(kSrtB, 0, "FB");
    QTest::newRow("sync 1500") << QList<Subtitle>{Sub("B", "b.srt", 1500, true)} << Loaded(kSrtB, -1500, "FB");
    QTest::newRow("sync -800") << QList<Subtitle>{Sub("A", "a.srt", -800, true)} << Loaded(kSrtA, 800, "FA");
    QTest::newRow("none selected") << QList<Subtitle>{Sub("A", "a.srt", 0, false)} << QStringList{"reset"};
    QTest::newRow("empty list") << QList<Subtitle>{} << QStringList{"reset"};
    QTest::newRow("selected without url") << QList<Subtitle>{Sub("A", "", 0, true)} << QStringList{"reset"};
    // The service has no missing.srt, so the failed download ends in a reset rather than a load.
    QTest::newRow("download fails") << QList<Subtitle>{Sub("A", "missing.srt", 0, true)} << QStringList{"reset"};
}

void TestDataCenterSubtitle::loadDefault() {
    QFETCH(QList<Subtitle>, list);
    QFETCH(QStringList, store);
    for (Subtitle& s : list) {
        // An empty url stays empty, so the "selected without url" row still has no url after the
        // prefix is added.
        if (!s.url.isEmpty())
            s.url = Media(qPrintable(s.url));
    }
    DataCenter* dc = DataCenter::getInstance();
    QVERIFY(dc->SetSubtitle(QStringLiteral("11"), list));
    dc->LoadDefaultSubtitle();
    QCOMPARE(m_store.calls, store);
}

void TestDataCenterSubtitle::fileSwitchDuringDownload() {
    // File 12 becomes current while file 11's subtitle downloads: the store
    // is left alone (file 12's own loading fills it).
    DataCenter* dc = DataCenter::getInstance();
    // Downloading slow.srt takes 800 ms, and the file switch comes at 100 ms, during the download.
    QVERIFY(Slow(QStringLiteral("/media/slow.srt"), 800, kSrtA));
    QVERIFY(dc->SetSubtitle(QStringLiteral("11"), {Sub("A", Media("slow.srt"), 0, true)}));
    QTimer::singleShot(100, [dc] { dc->SetCurrentId(QStringLiteral("12")); });
    dc->LoadDefaultSubtitle();
    // The download was requested exactly once, yet its result never reached the store.
    QCOMPARE(m_service.Requests(QStringLiteral("/media/slow.srt")).size(), 1);
    QCOMPARE(m_store.calls, QStringList());
}

void TestDataCenterSubtitle::fileSwitchDuringAttach() {
    // The file changes while the service is told the choice: nothing is
    // downloaded for the old file.
    DataCenter* dc = DataCenter::getInstance();
    // The scripts are cleared again to replace init's immediate answer with one delayed by 800 ms.
    QVERIFY(m_service.Reset());
    QVERIFY(m_service.Script(QJsonObject{
        {"path", "/pc/video/user_subtitle"}, {"delay_ms", 800}, {"body", QJsonObject{{"state", true}}}}));
    QVERIFY(dc->SetSubtitle(QStringLiteral("11"), {Sub("A", Media("a.srt"), 0, false)}));
    QTimer::singleShot(100, [dc] { dc->SetCurrentId(QStringLiteral("12")); });
    dc->SelectSubtitle(0);
    // The choice was sent for the old file, but no download of a.srt followed once file 12 became
    // current.
    QCOMPARE(Attached(), QStringList{"pk11|A"});
    QVERIFY(m_service.Requests(QStringLiteral("/media/a.srt")).isEmpty());
    QCOMPARE(m_store.calls, QStringList());
}

void TestDataCenterSubtitle::newerLoadWins() {
    // While A downloads slowly the user picks B: B is loaded, A's late
    // result is dropped.
    DataCenter* dc = DataCenter::getInstance();
    QVERIFY(Slow(QStringLiteral("/media/slow.srt"), 800, kSrtA));
    QVERIFY(dc->SetSubtitle(QStringLiteral("11"),
                            {Sub("A", Media("slow.srt"), 0, true), Sub("B", Media("b.srt"), 0, false)}));
    // B is picked at 100 ms, while A's 800 ms download started by LoadDefaultSubtitle is still
    // pending.
    QTimer::singleShot(100, [dc] { dc->SelectSubtitle(1); });
    dc->LoadDefaultSubtitle();
    QCOMPARE(m_service.Requests(QStringLiteral("/media/slow.srt")).size(), 1);
    QCOMPARE(Flags(), (QList<bool>{false, true}));
    QCOMPARE(m_store.calls, Loaded(kSrtB, 0, "FB"));
}

// The test runs without a GUI, but with an event loop that fires the single-shot timers these
// tests rely on.
QTEST_GUILESS_MAIN(TestDataCenterSubtitle)
#include "tst_datacentersubtitle.moc"
