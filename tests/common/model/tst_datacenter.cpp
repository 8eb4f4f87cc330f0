// The data center: clamps of the scalar values, setting bits, the User-Agent,
// last error and transcoding records read whole, the history node's
// ownership, the play list, lookups with the history fallback, the moves
// with the main window's retain-position call, and many threads at once.
#include "datacenter.h"
#include "filenode.h"
#include "mainwindow.h"
#include "sync.h"

#include <QPointer>
#include <QSysInfo>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// Observes the retain-position calls. It reads the data center from inside
// the call: were the call made under one of the data center's (non-recursive)
// locks, this would deadlock.
class RetainObserver : public IMainWindow {
public:
    // Reads the current id, the folder id and a pick code from the data center before taking its
    // own mutex. It then counts the call, counts retain=true calls separately, and stores the id
    // it saw.
    void SetRetainPosition(bool retain) override {
        DataCenter* dc = DataCenter::getInstance();
        const QString current = dc->GetCurrentId();
        QString dirId, pick;
        dc->GetDirId(dirId);
        dc->GetPickCode(current, pick);
        // The call can come from any thread that moves the data center, as in manyThreads. The
        // counters therefore have their own lock, separate from the data center's locks.
        Sync lock(&m_mutex);
        ++m_calls;
        if (retain)
            ++m_retainTrue;
        // Stores the id the data center reports during the call. moves() compares it with the
        // expected id to show the new id was stored before the window was told.
        m_seenId = current;
    }
    // Called by init and again just before a move, so the counts cover only the action under test.
    void Reset() {
        Sync lock(&m_mutex);
        m_calls = 0;
        m_retainTrue = 0;
        m_seenId.clear();
    }
    int Calls() {
        Sync lock(&m_mutex);
        return m_calls;
    }
    int RetainTrue() {
        Sync lock(&m_mutex);
        return m_retainTrue;
    }
    QString SeenId() {
        Sync lock(&m_mutex);
        return m_seenId;
    }

private:
    // Guards m_calls, m_retainTrue and m_seenId, which test-thread readers and caller threads
    // reach at the same time.
    QMutex m_mutex;
    int m_calls = 0;
    int m_retainTrue = 0;
    QString m_seenId;
};

// One shared instance. init stores its address in g_mainWnd, and setCurrentIdTellsWindow shows the
// data center stops calling it once g_mainWnd holds nullptr.
RetainObserver g_observer;

// A folder of files with the given ids (pick code "p"+id, hash "h"+id).
void FillFolder(CDirNode& dir, const QString& folderId, const QStringList& ids, int total) {
    dir.SetId(folderId);
    // The total is the announced item count and may exceed the number of children:
    // playListIsDeepCopy uses 1500 with three children, and GetItemCount reports the total.
    dir.SetTotal(total);
    for (const QString& id : ids) {
        // A loop-local node whose address goes to AppendChild; it goes out of scope at the end of
        // each pass.
        CFileNode file;
        file.SetId(id);
        file.SetName(id + QStringLiteral(".mp4"));
        file.SetPickCode(QStringLiteral("p") + id);
        file.SetHash(QStringLiteral("h") + id);
        file.SetParent(folderId);
        dir.AppendChild(&file);
    }
}

// A negative total, the default, means the announced count is simply the number of ids.
void SetPlayList(const QStringList& ids, int total = -1) {
    CDirNode dir;
    FillFolder(dir, QStringLiteral("folder"), ids, total < 0 ? ids.size() : total);
    DataCenter::getInstance()->SetDir(dir);
}

// Returns a heap node that SetHistoryNode takes over; historyNodeOwnership shows the data center
// deletes it. Its values differ from every play-list value: pick "ph", hash "hh", parent "hp",
// param "ph-param". A lookup's answer therefore shows which source gave it.
CFileNode* HistoryNode(const QString& id) {
    auto* node = new CFileNode;
    node->SetId(id);
    node->SetName(QStringLiteral("hist.mkv"));
    node->SetPickCode(QStringLiteral("ph"));
    node->SetHash(QStringLiteral("hh"));
    node->SetParent(QStringLiteral("hp"));
    node->SetParam(QStringLiteral("ph-param"));
    // Play length 77 with watch end set is what the watch lookup prints as "77/1".
    node->SetPlayLong(77);
    node->SetWatchEnd(true);
    return node;
}

// Play list: files a (watched to 10 s) and b, a sub-folder d; history node
// with the given id.
void SetUpLookups(const QString& historyId) {
    DataCenter* dc = DataCenter::getInstance();
    CDirNode dir;
    // Total 3 counts files a and b plus the sub-folder d appended below, which has a pick code but
    // no hash.
    FillFolder(dir, QStringLiteral("folder"), {"a", "b"}, 3);
    CDirNode sub;
    sub.SetId(QStringLiteral("d"));
    sub.SetPickCode(QStringLiteral("pd"));
    dir.AppendChild(&sub);
    dc->SetDir(dir);
    // File a is watched to 10 with no end, giving "10/0". File b is never set and reads "-1/0".
    dc->SetWatchTime(QStringLiteral("a"), 10, false);
    dc->SetParam(QStringLiteral("a"), QStringLiteral("pa-param"));
    // The history id varies per row. With "a" or "d" it clashes with a play-list entry, which
    // shows both the search order and the fallback past a folder.
    dc->SetHistoryNode(HistoryNode(historyId));
}

// Placed in the out string before a lookup. A getter that finds nothing leaves the string as is,
// so the row reads this marker.
const QString kUnchanged = QStringLiteral("<unchanged>");

QString Lookup(const QString& op, const QString& id) {
    DataCenter* dc = DataCenter::getInstance();
    QString out = kUnchanged;
    if (op == "pick") {
        dc->GetPickCode(id, out);
    } else if (op == "sha1") {
        dc->GetSha1(id, out);
    } else if (op == "name") {
        dc->GetName(id, out);
    } else if (op == "pid") {
        dc->GetPid(id, out);
    } else if (op == "watch") {
        // -99 and true are markers. If the getter changes neither, no entry matched and out keeps
        // kUnchanged. Otherwise both values are printed as "time/end".
        int time = -99;
        bool end = true;
        dc->GetWatchTime(id, time, end);
        if (time != -99 || !end)
            out = QStringLiteral("%1/%2").arg(time).arg(int(end));
    } else if (op == "param") {
        // Time starts at -5. Rows show "@0" both for a file with no param and for an unknown id,
        // so GetParam sets the time to 0 even when it leaves the string alone.
        qint64 time = -5;
        dc->GetParam(id, out, time);
        // Any positive time is printed as "@t", so only its sign is compared, not its exact value.
        out += time > 0 ? QStringLiteral("@t") : QStringLiteral("@%1").arg(time);
    }
    return out;
}

}   // namespace

class TestDataCenter : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void newInstanceValues();
    void volume_data();
    void volume();
    void speed_data();
    void speed();
    void settingBits_data();
    void settingBits();
    void userAgent_data();
    void userAgent();
    void recordsReadWhole();
    void historyNodeOwnership();
    void playListIsDeepCopy();
    void removeDirChild_data();
    void removeDirChild();
    void lookups_data();
    void lookups();
    void lookupSetters();
    void moves_data();
    void moves();
    void setCurrentIdTellsWindow();
    void creationFromWorkerThreads();
    void manyThreads();
};

// Every test starts with a new singleton and the observer installed with zero counts, so no state
// carries over between tests or rows.
void TestDataCenter::init() {
    DataCenter::destroyInstance();
    g_observer.Reset();
    g_mainWnd.store(&g_observer);
}

void TestDataCenter::cleanupTestCase() {
    // g_mainWnd is cleared before the instance is destroyed, so no call made during teardown
    // reaches the observer.
    g_mainWnd.store(nullptr);
    DataCenter::destroyInstance();
}

void TestDataCenter::newInstanceValues() {
    DataCenter* dc = DataCenter::getInstance();
    QCOMPARE(dc->GetVolume(), 50);
    QCOMPARE(dc->GetLastVomume(), 50);
    QCOMPARE(dc->GetSpeed(), 1.0f);
    QCOMPARE(dc->GetBufferTime(), qint64(0));
    // The out values start as "x" and 9 to show that the getters overwrite them with empty strings
    // and zeros.
    QString msg = QStringLiteral("x");
    QCOMPARE(dc->GetLastError(msg), int(PLAY_ERROR_NONE));
    QCOMPARE(msg, QString());
    QString id = QStringLiteral("x");
    int count = 9, time = 9, priority = 9, status = 9, result = 9;
    dc->GetTranscodeInfor(id, count, time, priority, status, result);
    QCOMPARE(id, QString());
    QCOMPARE(QList<int>({count, time, priority, status, result}), QList<int>({0, 0, 0, 0, 0}));
    QVERIFY(!dc->GetPushAll());
    QCOMPARE(dc->GetNoTransNum(), 0);
    QCOMPARE(dc->GetUserAgent(), QString());
    QCOMPARE(dc->GetCurrentId(), QString());
    QCOMPARE(dc->GetItemCount(), 0);
}

// Volume is clamped to 0..100. On each set, a volume that was not zero before is remembered as the
// last volume. A fresh instance starts at 50/50, so "from zero up" runs 50→0 (last becomes 50),
// then 0→70 (last stays 50).
void TestDataCenter::volume_data() {
    QTest::addColumn<int>("previous");
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("last");
    QTest::newRow("below range") << 50 << -5 << 0 << 50;
    QTest::newRow("above range") << 50 << 150 << 100 << 50;
    QTest::newRow("mute remembers") << 30 << 0 << 0 << 30;
    // 50→0 remembers 50, then 0→0 leaves it, because a volume of zero is never remembered.
    QTest::newRow("mute from zero") << 0 << 0 << 0 << 50;
    QTest::newRow("from zero up") << 0 << 70 << 70 << 50;
    QTest::newRow("plain") << 80 << 20 << 20 << 80;
}

void TestDataCenter::volume() {
    QFETCH(int, previous);
    QFETCH(int, volume);
    QFETCH(int, stored);
    QFETCH(int, last);
    DataCenter* dc = DataCenter::getInstance();
    dc->SetVolume(previous);
    dc->SetVolume(volume);
    QCOMPARE(dc->GetVolume(), stored);
    QCOMPARE(dc->GetLastVomume(), last);
}

// Speed is clamped to [0.5, 4.0], and NaN is ignored rather than clamped.
void TestDataCenter::speed_data() {
    QTest::addColumn<float>("speed");
    QTest::addColumn<float>("stored");
    QTest::newRow("too slow") << 0.1f << 0.5f;
    QTest::newRow("negative") << -3.0f << 0.5f;
    QTest::newRow("too fast") << 10.0f << 4.0f;
    QTest::newRow("in range") << 1.5f << 1.5f;
    QTest::newRow("lower bound") << 0.5f << 0.5f;
    QTest::newRow("upper bound") << 4.0f << 4.0f;
    QTest::newRow("not a number keeps the speed") << std::nanf("") << 2.0f;
}

void TestDataCenter::speed() {
    QFETCH(float, speed);
    QFETCH(float, stored);
    DataCenter* dc = DataCenter::getInstance();
    // 2.0 is set first so the NaN row can tell a kept speed from the default 1.0.
    dc->SetSpeed(2.0f);
    dc->SetSpeed(speed);
    QCOMPARE(dc->GetSpeed(), stored);
}

// Bit 0 is rc, bit 1 https and bit 2 encrypt. For example 5 = 0b101 gives rc and encrypt. 8 sets
// only a higher bit, and -1 sets all of them.
void TestDataCenter::settingBits_data() {
    QTest::addColumn<int>("setting");
    QTest::addColumn<bool>("rc");
    QTest::addColumn<bool>("https");
    QTest::addColumn<bool>("encrypt");
    QTest::newRow("5") << 5 << true << false << true;
    QTest::newRow("0") << 0 << false << false << false;
    QTest::newRow("2") << 2 << false << true << false;
    QTest::newRow("7") << 7 << true << true << true;
    QTest::newRow("other bits ignored") << 8 << false << false << false;
    QTest::newRow("all bits") << -1 << true << true << true;
}

void TestDataCenter::settingBits() {
    QFETCH(int, setting);
    QFETCH(bool, rc);
    QFETCH(bool, https);
    QFETCH(bool, encrypt);
    DataCenter* dc = DataCenter::getInstance();
    // All three flags are set first, so each row must also clear the flags it does not carry.
    dc->SetSetting(7);
    dc->SetSetting(setting);
    QCOMPARE(dc->isRcEnvironment(), rc);
    QCOMPARE(dc->isHttpsRequest(), https);
    QCOMPARE(dc->isEncryptRequest(), encrypt);
    // Only the low three bits are kept: 8 & 7 = 0 and -1 & 7 = 7.
    QCOMPARE(dc->GetSetting(), setting & 7);
}

// Characters 0x00–0x1F and 0x7F are stripped from the version inside the User-Agent. Every other
// character, including non-ASCII and "%", is kept as written.
void TestDataCenter::userAgent_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("uaVersion");
    QTest::newRow("plain") << "1.0" << "1.0";
    // CR and LF are removed, so the version joins into one line.
    QTest::newRow("header injection") << "1.0\r\nX-Evil: 1" << "1.0X-Evil: 1";
    // Tab, 0x01 and 0x7F are removed, leaving "2.0".
    QTest::newRow("other controls") << QString::fromLatin1("2\t.\x01" "0\x7f") << "2.0";
    QTest::newRow("placeholder text stays") << "%1%2" << "%1%2";
    QTest::newRow("non-ASCII kept") << QString::fromUtf8("3.0-测试") << QString::fromUtf8("3.0-测试");
}

void TestDataCenter::userAgent() {
    QFETCH(QString, version);
    QFETCH(QString, uaVersion);
    DataCenter* dc = DataCenter::getInstance();
    dc->SetMainAppVersion(version);
    // The stored version keeps its control characters. Only the User-Agent built from it is
    // filtered.
    QCOMPARE(dc->GetMainAppVersion(), version);
    // The system part is the product type and kernel version, filtered with the same character
    // class as the version.
    QString system = QSysInfo::productType() + QLatin1Char('/') + QSysInfo::kernelVersion();
    system.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")));
    QCOMPARE(dc->GetUserAgent(), QStringLiteral("Mozilla/5.0; ") + system + QStringLiteral("; kestuDesktop/") + uaVersion);
    // No character of the User-Agent is below 0x20 or equal to 0x7F.
    for (const QChar c : dc->GetUserAgent())
        QVERIFY(c.unicode() >= 0x20 && c.unicode() != 0x7f);
}

void TestDataCenter::recordsReadWhole() {
    DataCenter* dc = DataCenter::getInstance();
    dc->SetLastError(PLAY_ERROR_FORBIDDEN, QStringLiteral("msg@@@2003@@@f@@@h@@@ids@@@label"));
    QString msg;
    QCOMPARE(dc->GetLastError(msg), int(PLAY_ERROR_FORBIDDEN));
    // The message is stored exactly as given, separators included. Parsing it is left to whoever
    // reads it.
    QCOMPARE(msg, QStringLiteral("msg@@@2003@@@f@@@h@@@ids@@@label"));
    // Clearing what was read fails once a newer error replaced it.
    dc->SetLastError(PLAY_ERROR_NETWORK, QStringLiteral("newer"));
    // ClearLastError clears only when the stored error still equals the given pair. Here a newer
    // error replaced what was read, so it returns false and the newer one stays.
    QVERIFY(!dc->ClearLastError(PLAY_ERROR_FORBIDDEN, QStringLiteral("msg@@@2003@@@f@@@h@@@ids@@@label")));
    QCOMPARE(dc->GetLastError(msg), int(PLAY_ERROR_NETWORK));
    // After a successful clear the code reads NONE and the message reads empty.
    QVERIFY(dc->ClearLastError(PLAY_ERROR_NETWORK, QStringLiteral("newer")));
    QCOMPARE(dc->GetLastError(msg), int(PLAY_ERROR_NONE));
    QCOMPARE(msg, QString());

    // The order is id, count, time, priority, status, result, and GetTranscodeInfor fills its
    // outputs in the same order.
    dc->SetTranscodeInfor(QStringLiteral("f1"), 3, 120, 1, 2, -1);
    QString id;
    int count = 0, time = 0, priority = 0, status = 0, result = 0;
    dc->GetTranscodeInfor(id, count, time, priority, status, result);
    QCOMPARE(id, QStringLiteral("f1"));
    QCOMPARE(QList<int>({count, time, priority, status, result}), QList<int>({3, 120, 1, 2, -1}));
    dc->SetPushAll(true);
    dc->SetNoTransNum(4);
    // 5,000,000,000 exceeds a 32-bit int, so the buffer time must round-trip as qint64.
    dc->SetBufferTime(5000000000LL);
    QVERIFY(dc->GetPushAll());
    QCOMPARE(dc->GetNoTransNum(), 4);
    QCOMPARE(dc->GetBufferTime(), 5000000000LL);
}

void TestDataCenter::historyNodeOwnership() {
    DataCenter* dc = DataCenter::getInstance();
    // QPointer becomes null when the QObject node it tracks is deleted, which lets the test see
    // the data center's deletions.
    QPointer<CFileNode> first = HistoryNode(QStringLiteral("h1"));
    QPointer<CFileNode> second = HistoryNode(QStringLiteral("h2"));
    dc->SetHistoryNode(first);
    // Setting a new node deletes the one held before.
    dc->SetHistoryNode(second);
    QVERIFY(first.isNull());
    QVERIFY(!second.isNull());
    // Passing the node already held must not delete it.
    dc->SetHistoryNode(second);   // the node already held stays
    QVERIFY(!second.isNull());
    QString pick;
    dc->GetPickCode(QStringLiteral("h2"), pick);
    QCOMPARE(pick, QStringLiteral("ph"));
    // nullptr deletes the held node and removes the history fallback. The later pick lookup for h2
    // therefore leaves pick empty.
    dc->SetHistoryNode(nullptr);
    QVERIFY(second.isNull());
    pick.clear();
    dc->GetPickCode(QStringLiteral("h2"), pick);
    QCOMPARE(pick, QString());

    QPointer<CFileNode> third = HistoryNode(QStringLiteral("h3"));
    dc->SetHistoryNode(third);
    // destroyInstance deletes the history node it holds.
    DataCenter::destroyInstance();   // the data center deletes what it owns
    QVERIFY(third.isNull());
}

void TestDataCenter::playListIsDeepCopy() {
    DataCenter* dc = DataCenter::getInstance();
    auto* mine = new CDirNode;
    FillFolder(*mine, QStringLiteral("folder"), {"a", "b", "c"}, 1500);
    dc->SetDir(*mine);
    // The data center still answers after the source folder is deleted, so SetDir kept its own
    // copies of the children.
    delete mine;   // the play list keeps its own children
    // The count is the announced total of 1500, not the three children.
    QCOMPARE(dc->GetItemCount(), 1500);
    // IndexOfId gives the child's position in the list, or -1 for an id not in it.
    QCOMPARE(dc->IndexOfId(QStringLiteral("c")), 2);
    QCOMPARE(dc->IndexOfId(QStringLiteral("zz")), -1);
    QString id;
    dc->GetDirId(id);
    QCOMPARE(id, QStringLiteral("folder"));

    CDirNode copy;
    FillFolder(copy, QStringLiteral("old"), {"x"}, 1);
    QPointer<CNode> oldChild = copy.Children().first();
    // GetDir replaces the caller's children. The old child of copy is deleted, and copies of the
    // three play-list files take its place.
    dc->GetDir(copy);
    QVERIFY(oldChild.isNull());
    QCOMPARE(copy.Children().size(), 3);
    // The caller's copy is separate: setting its play length leaves file a reporting -1 and not
    // ended, the "never watched" pair.
    qobject_cast<CFileNode*>(copy.Children().first())->SetPlayLong(99);
    int watch = 0;
    bool end = true;
    dc->GetWatchTime(QStringLiteral("a"), watch, end);
    QCOMPARE(watch, -1);   // the copy is the caller's own
    QCOMPARE(end, false);
}

void TestDataCenter::removeDirChild_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("first") << 0 << QStringList{"b", "c"};
    QTest::newRow("last") << 2 << QStringList{"a", "b"};
    // Indexes outside 0..size-1, such as -1 and 3, remove nothing.
    QTest::newRow("negative") << -1 << QStringList{"a", "b", "c"};
    QTest::newRow("one past the end") << 3 << QStringList{"a", "b", "c"};
}

void TestDataCenter::removeDirChild() {
    QFETCH(int, index);
    QFETCH(QStringList, left);
    DataCenter* dc = DataCenter::getInstance();
    SetPlayList({"a", "b", "c"}, 500);
    dc->RemoveDirChild(index);
    CDirNode dir;
    dc->GetDir(dir);
    QStringList ids;
    for (const CNode* child : dir.Children())
        ids << child->GetId();
    QCOMPARE(ids, left);
    // Removing a child leaves the announced total unchanged.
    QCOMPARE(dc->GetItemCount(), 500);   // the announced total stays
}

// Getters search the play list first, then the history node. A folder answers the pick code but
// not sha1 or watch time. For those, a folder match goes on to the history node and ends with the
// output untouched if nothing further matches.
void TestDataCenter::lookups_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("historyId");
    QTest::addColumn<QString>("expected");
    QTest::newRow("pick of a file") << "pick" << "a" << "h" << "pa";
    QTest::newRow("pick of a folder") << "pick" << "d" << "h" << "pd";
    QTest::newRow("pick from history") << "pick" << "h" << "h" << "ph";
    QTest::newRow("pick of nothing") << "pick" << "x" << "h" << kUnchanged;
    // The history id "a" clashes with a play-list file, and the play list answers with "pa" rather
    // than "ph".
    QTest::newRow("play list wins") << "pick" << "a" << "a" << "pa";
    QTest::newRow("sha1 of a file") << "sha1" << "a" << "h" << "ha";
    QTest::newRow("sha1 of a folder") << "sha1" << "d" << "h" << kUnchanged;
    // The history node also has id "d". The sha1 lookup passes over the folder and answers "hh"
    // from history.
    QTest::newRow("sha1 past a folder to history") << "sha1" << "d" << "d" << "hh";
    QTest::newRow("sha1 from history") << "sha1" << "h" << "h" << "hh";
    QTest::newRow("watch stored") << "watch" << "a" << "h" << "10/0";
    QTest::newRow("watch never") << "watch" << "b" << "h" << "-1/0";
    QTest::newRow("watch from history") << "watch" << "h" << "h" << "77/1";
    QTest::newRow("watch of nothing") << "watch" << "x" << "h" << kUnchanged;
    QTest::newRow("watch of a folder") << "watch" << "d" << "h" << kUnchanged;
    QTest::newRow("name from history") << "name" << "h" << "h" << "hist.mkv";
    QTest::newRow("name of a file") << "name" << "b" << "h" << "b.mp4";
    QTest::newRow("pid of a file") << "pid" << "a" << "h" << "folder";
    QTest::newRow("pid from history") << "pid" << "h" << "h" << "hp";
    QTest::newRow("param stored") << "param" << "a" << "h" << "pa-param@t";
    QTest::newRow("param from history") << "param" << "h" << "h" << "ph-param@t";
    // File b has no param: the string becomes empty and the time 0.
    QTest::newRow("param none held") << "param" << "b" << "h" << "@0";
    // An unknown id leaves the string unchanged but still zeroes the time.
    QTest::newRow("param of nothing") << "param" << "x" << "h" << kUnchanged + "@0";
}

void TestDataCenter::lookups() {
    QFETCH(QString, op);
    QFETCH(QString, id);
    QFETCH(QString, historyId);
    QFETCH(QString, expected);
    SetUpLookups(historyId);
    QCOMPARE(Lookup(op, id), expected);
}

// Setters follow the same search as the getters: play list, then history node. Unknown ids are
// ignored, and folders take only some values.
void TestDataCenter::lookupSetters() {
    DataCenter* dc = DataCenter::getInstance();
    SetUpLookups(QStringLiteral("h"));
    // "h" is not in the play list, so the time goes to the history node, replacing its 77/1.
    dc->SetWatchTime(QStringLiteral("h"), 30, false);
    QCOMPARE(Lookup("watch", "h"), QStringLiteral("30/0"));
    // An unknown id stores nothing and creates no entry, so the lookup still reads unchanged.
    dc->SetWatchTime(QStringLiteral("x"), 5, true);
    QCOMPARE(Lookup("watch", "x"), kUnchanged);
    QCOMPARE(Lookup("watch", "a"), QStringLiteral("10/0"));
    dc->SetSha1(QStringLiteral("d"), QStringLiteral("new"));   // folder: not a file
    dc->SetSha1(QStringLiteral("b"), QStringLiteral("hb2"));
    QCOMPARE(Lookup("sha1", "b"), QStringLiteral("hb2"));
    // SetPickCode reaches both a folder and the history node.
    dc->SetPickCode(QStringLiteral("d"), QStringLiteral("pd2"));
    dc->SetPickCode(QStringLiteral("h"), QStringLiteral("ph2"));
    QCOMPARE(Lookup("pick", "d"), QStringLiteral("pd2"));
    QCOMPARE(Lookup("pick", "h"), QStringLiteral("ph2"));

    // An empty param makes GetParam report time 0, as for a file never given one.
    dc->SetParam(QStringLiteral("a"), QString());
    QCOMPARE(Lookup("param", "a"), QStringLiteral("@0"));
    // A param set on the history node reads back with a positive time.
    dc->SetParam(QStringLiteral("h"), QStringLiteral("fresh"));
    QCOMPARE(Lookup("param", "h"), QStringLiteral("fresh@t"));

    // The transloaded flag lives on the play list only.
    dc->SetTransLoaded(QStringLiteral("h"), true);
    // The history node ignores the transloaded flag, and an unknown id reads false.
    QVERIFY(!dc->GetTransLoaded(QStringLiteral("h")));
    dc->SetTransLoaded(QStringLiteral("a"), true);
    QVERIFY(dc->GetTransLoaded(QStringLiteral("a")));
    QVERIFY(!dc->GetTransLoaded(QStringLiteral("x")));
}

// GoNext and GoLast move the current id within the play list. calls counts the window's
// SetRetainPosition calls, which happen only when the id actually moves.
void TestDataCenter::moves_data() {
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("next");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("calls");
    const QStringList abc = {"a", "b", "c"};
    QTest::newRow("next") << abc << "b" << 0 << true << "c" << 1;
    // At either end of the list nothing moves and the window is not told.
    QTest::newRow("next from last") << abc << "c" << 0 << true << "c" << 0;
    QTest::newRow("last") << abc << "b" << 0 << false << "a" << 1;
    QTest::newRow("last from first") << abc << "a" << 0 << false << "a" << 0;
    // From an id not in the list, next goes to the first item while last stays put.
    QTest::newRow("next from unknown") << abc << "x" << 0 << true << "a" << 1;
    QTest::newRow("last from unknown") << abc << "x" << 0 << false << "x" << 0;
    QTest::newRow("next from local file") << abc << "" << 0 << true << "a" << 1;
    // A pending transcoding error stops GoNext but not GoLast. Other errors, such as FORBIDDEN, do
    // not block either move.
    QTest::newRow("next while transcoding") << abc << "b" << int(PLAY_ERROR_TRANSCODING) << true << "b" << 0;
    QTest::newRow("last while transcoding") << abc << "b" << int(PLAY_ERROR_TRANSCODING) << false << "a" << 1;
    QTest::newRow("next after another error") << abc << "b" << int(PLAY_ERROR_FORBIDDEN) << true << "c" << 1;
    // An empty list moves nothing in either direction.
    QTest::newRow("next on empty list") << QStringList() << "" << 0 << true << "" << 0;
    QTest::newRow("last on empty list") << QStringList() << "q" << 0 << false << "q" << 0;
}

void TestDataCenter::moves() {
    QFETCH(QStringList, list);
    QFETCH(QString, current);
    QFETCH(int, error);
    QFETCH(bool, next);
    QFETCH(QString, expected);
    QFETCH(int, calls);
    DataCenter* dc = DataCenter::getInstance();
    SetPlayList(list);
    dc->SetCurrentId(current);
    // Error 0 is PLAY_ERROR_NONE; the message "e" is never checked.
    dc->SetLastError(error, QStringLiteral("e"));
    // SetCurrentId above already called the observer, so counting starts here to cover only the
    // move.
    g_observer.Reset();
    if (next)
        dc->GoNext();
    else
        dc->GoLast();
    QCOMPARE(dc->GetCurrentId(), expected);
    QCOMPARE(g_observer.Calls(), calls);
    // Every move asks the window not to retain the position.
    QCOMPARE(g_observer.RetainTrue(), 0);
    if (calls)
        QCOMPARE(g_observer.SeenId(), expected);   // stored before the window hears of it
}

void TestDataCenter::setCurrentIdTellsWindow() {
    DataCenter* dc = DataCenter::getInstance();
    dc->SetCurrentId(QStringLiteral("f1"));
    // SetCurrentId tells the window on each call, even when the id is unchanged.
    dc->SetCurrentId(QStringLiteral("f1"));   // also when the id did not change
    QCOMPARE(g_observer.Calls(), 2);
    QCOMPARE(g_observer.SeenId(), QStringLiteral("f1"));
    dc->SetParentId(QStringLiteral("p"));
    dc->SetCurrentName(QStringLiteral("title"));
    QCOMPARE(dc->GetParentId(), QStringLiteral("p"));
    QCOMPARE(dc->GetCurrentName(), QStringLiteral("title"));

    // With no window, GoNext still moves the id to "a", and the count stays at 2 because no call
    // reached the observer.
    g_mainWnd.store(nullptr);   // no window: the id is still stored
    SetPlayList({"a", "b"});
    dc->SetCurrentId(QString());
    dc->GoNext();
    QCOMPARE(dc->GetCurrentId(), QStringLiteral("a"));
    QCOMPARE(g_observer.Calls(), 2);
}

void TestDataCenter::creationFromWorkerThreads() {
    // The singleton is destroyed first, so the eight threads released together by the atomic flag
    // race to create it. Every thread must get the same pointer.
    DataCenter::destroyInstance();
    std::atomic<bool> go{false};
    std::vector<DataCenter*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] {
            while (!go)
                std::this_thread::yield();
            seen[i] = DataCenter::getInstance();
            // Each thread writes through its pointer at once, so all of them use the instance
            // straight after creating or finding it.
            seen[i]->SetVolume(int(i));
        });
    }
    go = true;
    for (std::thread& t : threads)
        t.join();
    for (DataCenter* dc : seen)
        QCOMPARE(dc, seen.front());
    // The test thread later gets the same instance the workers created.
    QCOMPARE(DataCenter::getInstance(), seen.front());
}

// The GUI, play-URL, decode and render threads at once: the play list is
// replaced over and over while others look up, store, move and read records
// that must come out whole.
void TestDataCenter::manyThreads() {
    // Scales the work of every thread. The threads that make lighter calls run four times as many
    // rounds.
    constexpr int kRounds = 1500;
    QStringList idsA, idsB;
    // Thirty ids per folder, named "a0".."a29" and "b0".."b29" for folders A and B. A lower-cased
    // folder id is the prefix of all its children's ids.
    for (int i = 0; i < 30; ++i) {
        idsA << QStringLiteral("a%1").arg(i);
        idsB << QStringLiteral("b%1").arg(i);
    }
    DataCenter* dc = DataCenter::getInstance();
    std::atomic<int> running{0};
    std::atomic<int> faults{0};
    // Checks in worker threads only increment an atomic count. The test thread compares that count
    // with zero after all threads are joined.
    auto fault = [&](bool bad) {
        if (bad)
            ++faults;
    };
    std::vector<std::thread> threads;
    // running counts threads still in their bodies and must be zero once all threads are joined.
    auto spawn = [&](std::function<void()> body) {
        ++running;
        threads.emplace_back([&running, body] {
            body();
            --running;
        });
    };

    // Folders A and B alternate. Each copy read back must be one whole folder: every child has the
    // prefix of its folder id, and the count is 30 (an empty copy is also accepted).
    spawn([&] {   // host records: new folder or the same folder again
        for (int r = 0; r < kRounds; ++r) {
            CDirNode dir;
            FillFolder(dir, r % 2 ? QStringLiteral("B") : QStringLiteral("A"), r % 2 ? idsB : idsA, 30);
            dc->SetDir(dir);
            CDirNode copy;
            dc->GetDir(copy);
            const QString prefix = copy.GetId().toLower();
            for (const CNode* child : copy.Children())
                fault(!child->GetId().startsWith(prefix));
            fault(copy.Children().size() != 30 && copy.Children().size() != 0);
        }
    });
    spawn([&] {   // play-URL thread: lookups and stores by id
        for (int r = 0; r < kRounds * 4; ++r) {
            // Ids come from both lists while the other thread swaps folders, so lookups may miss.
            // A pick code that is found must still be "p" followed by that same id, never another
            // file's.
            const QString id = (r % 3 ? idsA : idsB).at(r % 30);
            QString param;
            qint64 time = 0;
            dc->GetParam(id, param, time);
            dc->SetParam(id, QStringLiteral("param%1").arg(r % 5));
            dc->SetWatchTime(id, r, false);
            int watch = 0;
            bool end = false;
            // Reads the watch time of "h" while the history thread keeps replacing and deleting
            // that node.
            dc->GetWatchTime(QStringLiteral("h"), watch, end);
            QString pick;
            dc->GetPickCode(id, pick);
            fault(!pick.isEmpty() && pick != QStringLiteral("p") + id);
            // All five numbers equal r and the id is r as text. A reader can then tell a record
            // mixed from two writes.
            dc->SetTranscodeInfor(QString::number(r), r, r, r, r, r);
        }
    });
    spawn([&] {   // decode thread and menus: moves
        for (int r = 0; r < kRounds * 4; ++r) {
            // Every seventh round clears the current id, so the next GoNext starts again from the
            // first item.
            if (r % 7 == 0)
                dc->SetCurrentId(QString());
            if (r % 3 == 0)
                dc->GoLast();
            else
                dc->GoNext();
            // The code r % 9 is paired with the same number as its message, so a reader can check
            // the pair came from one write.
            dc->SetLastError(r % 9, QString::number(r % 9));
        }
    });
    spawn([&] {   // history list: picks
        for (int r = 0; r < kRounds; ++r)
            dc->SetHistoryNode(HistoryNode(r % 2 ? QStringLiteral("h") : QStringLiteral("a3")));
    });
    spawn([&] {   // render threads and bars: scalar values and whole records
        for (int r = 0; r < kRounds * 4; ++r) {
            dc->SetVolume(r % 120);
            // r % 120 reaches 119, but the stored volume must stay within 0..100.
            fault(dc->GetVolume() < 0 || dc->GetVolume() > 100);
            // Speeds from 0.0 to 4.9 are set, and the read value must stay clamped to [0.5, 4.0].
            dc->SetSpeed(float(r % 50) / 10.0f);
            const float speed = dc->GetSpeed();
            fault(speed < 0.5f || speed > 4.0f);
            QString msg;
            const int code = dc->GetLastError(msg);
            // The message must equal the code as text, or be empty with code 0 for the state
            // before any error was set.
            fault(msg != QString::number(code) && !(code == 0 && msg.isEmpty()));
            QString id;
            int count = 0, time = 0, priority = 0, status = 0, result = 0;
            dc->GetTranscodeInfor(id, count, time, priority, status, result);
            // All five numbers must come from one write. The id, when not empty, must be the text
            // of that same number.
            fault(!(count == time && time == priority && priority == status && status == result));
            fault(!id.isEmpty() && id != QString::number(count));
            dc->SetMainAppVersion(QString::number(r));
            // Rewriting the version keeps the product token in every User-Agent that is read.
            fault(!dc->GetUserAgent().contains(QStringLiteral("kestuDesktop/")));
            dc->GetCurrentId();
        }
    });
    for (std::thread& t : threads)
        t.join();
    QCOMPARE(running.load(), 0);
    QCOMPARE(faults.load(), 0);
    // The moves did reach the observer during the threads, and never asked to retain the position.
    QVERIFY(g_observer.Calls() > 0);
    QCOMPARE(g_observer.RetainTrue(), 0);
}

QTEST_GUILESS_MAIN(TestDataCenter)
#include "tst_datacenter.moc"
