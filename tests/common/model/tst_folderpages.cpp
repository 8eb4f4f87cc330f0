// The folder the host's list records build in the data center, page by
// page: the limit on the entries one folder gathers, pages taken in place
// (what the data center learned about earlier entries stays, also when the
// host sends the folder's list again), and the copies that follow the
// folder (FollowDir).
#include "datacenter.h"
#include "filenode.h"
#include "hostlink.h"
#include "log.h"
#include "photorecord.h"
#include "playerrecord.h"
#include "playerrecordreader.h"

#include <QtTest>

namespace {

enum class Kind { Video, Music, Photo };

QString EntryId(int page, int i) {
    return QStringLiteral("p%1-%2").arg(page).arg(i);
}

// A list record of folder `parent` with `n` entries named after `page`, fed
// to `reader` as the link would hand it out.
void Feed(CPlayerRecordReader& reader, Kind kind, const QString& parent, int isNew, int page, int n) {
    if (kind == Kind::Photo) {
        PhotoRecord rec;
        rec.user = QStringLiteral("1001");
        rec.parent = parent;
        rec.isNew = isNew;
        for (int i = 0; i < n; ++i)
            rec.files.append({EntryId(page, i), QStringLiteral("YS5qcGc="), QStringLiteral("s"), QStringLiteral("k"), 10});
        reader.Handle(rec);
        return;
    }
    PlayerRecord rec;
    rec.user = QStringLiteral("1001");
    rec.parent = parent;
    rec.isNew = isNew == 1 ? 2 : isNew;   // a new list that does not start playing
    for (int i = 0; i < n; ++i)
        rec.files.append({QStringLiteral("a.mp3"), EntryId(page, i), QStringLiteral("k"), QStringLiteral("s"),
                          parent});
    reader.Handle(rec);
}

CPlayerRecordReader::Options OptionsOf(Kind kind) {
    switch (kind) {
    case Kind::Video:
        return CPlayerRecordReader::Options::Video();
    case Kind::Music:
        return CPlayerRecordReader::Options::Music();
    case Kind::Photo:
        return CPlayerRecordReader::Options::Photo();
    }
    return {};
}

int ChildCount() {
    CDirNode dir;
    DataCenter::getInstance()->GetDir(dir);
    return dir.Children().size();
}

}   // namespace

Q_DECLARE_METATYPE(Kind)

class TestFolderPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { LogManager::GetInstance()->SetLevel(4); }

    void manyPagesStayWithinTheLimit_data();
    void manyPagesStayWithinTheLimit();
    void furtherPageLeavesEntriesHeld();
    void repeatedListKeepsWhatWasLearned();
    void copiesFollowTheFolder();
};

void TestFolderPages::manyPagesStayWithinTheLimit_data() {
    QTest::addColumn<Kind>("kind");
    QTest::newRow("video player") << Kind::Video;
    QTest::newRow("music player") << Kind::Music;
    QTest::newRow("photo viewer") << Kind::Photo;
}

void TestFolderPages::manyPagesStayWithinTheLimit() {
    QFETCH(Kind, kind);
    const int page = DataCenter::kHostPageEntries;
    const int pages = DataCenter::kMaxFolderPages;
    QObject window;
    CHostLink link(&window, QStringLiteral("tst-pages"), 64);   // no host: the acknowledgements are dropped
    CPlayerRecordReader reader(&link, OptionsOf(kind), &window);
    int handedToWindow = 0;
    connect(&reader, &CPlayerRecordReader::photosRead, this,
            [&](const PhotoRecord& rec) { handedToWindow += rec.files.size(); });

    // Three pages more than the folder holds: the later ones add nothing.
    DataCenter* dc = DataCenter::getInstance();
    for (int p = 0; p < pages + 3; ++p) {
        Feed(reader, kind, QStringLiteral("big"), p == 0 ? 1 : 0, p, page);
        QVERIFY(dc->GetItemCount() <= DataCenter::kMaxFolderEntries);
    }
    QCOMPARE(DataCenter::kMaxFolderEntries, page * pages);
    QCOMPARE(ChildCount(), DataCenter::kMaxFolderEntries);
    QCOMPARE(dc->GetItemCount(), DataCenter::kMaxFolderEntries);
    QCOMPARE(dc->IndexOfId(EntryId(pages - 1, page - 1)), DataCenter::kMaxFolderEntries - 1);
    QCOMPARE(dc->IndexOfId(EntryId(pages, 0)), -1);
    if (kind == Kind::Photo)
        QCOMPARE(handedToWindow, DataCenter::kMaxFolderEntries);   // the picture list follows the folder

    // A page that goes over the limit is cut where the limit is.
    Feed(reader, kind, QStringLiteral("cut"), 1, 0, 10);
    for (int p = 1; p < pages; ++p)
        Feed(reader, kind, QStringLiteral("cut"), 0, p, page);
    QCOMPARE(ChildCount(), DataCenter::kMaxFolderEntries - page + 10);
    Feed(reader, kind, QStringLiteral("cut"), 0, pages, page);
    QCOMPARE(ChildCount(), DataCenter::kMaxFolderEntries);
    QCOMPARE(dc->IndexOfId(EntryId(pages, page - 10 - 1)), DataCenter::kMaxFolderEntries - 1);
    QCOMPARE(dc->IndexOfId(EntryId(pages, page - 10)), -1);

    // The limit is one folder's: a new list starts from nothing.
    Feed(reader, kind, QStringLiteral("small"), 1, 0, 3);
    QCOMPARE(ChildCount(), 3);
    QCOMPARE(dc->GetItemCount(), 3);
}

void TestFolderPages::furtherPageLeavesEntriesHeld() {
    QObject window;
    CHostLink link(&window, QStringLiteral("tst-inplace"), 64);
    CPlayerRecordReader reader(&link, CPlayerRecordReader::Options::Video(), &window);
    DataCenter* dc = DataCenter::getInstance();
    Feed(reader, Kind::Video, QStringLiteral("f"), 1, 0, 2);
    // What the data center learned about an entry that no copy carries.
    dc->SetTransLoaded(EntryId(0, 0), true);
    dc->SetWatchTime(EntryId(0, 1), 42, false);

    Feed(reader, Kind::Video, QStringLiteral("f"), 0, 1, 2);
    QCOMPARE(ChildCount(), 4);
    QCOMPARE(dc->IndexOfId(EntryId(1, 1)), 3);
    QVERIFY(dc->GetTransLoaded(EntryId(0, 0)));
    int watch = -1;
    bool end = true;
    dc->GetWatchTime(EntryId(0, 1), watch, end);
    QCOMPARE(watch, 42);
    QCOMPARE(end, false);

    // A page of another folder changes nothing; a new list starts afresh.
    Feed(reader, Kind::Video, QStringLiteral("other"), 0, 2, 2);
    QCOMPARE(ChildCount(), 4);
    Feed(reader, Kind::Video, QStringLiteral("f"), 1, 3, 1);
    QCOMPARE(ChildCount(), 1);
    QVERIFY(!dc->GetTransLoaded(EntryId(3, 0)));
}

// The host sends the list of the folder shown again (two pages): its files
// keep their play parameters (with their time) and watch positions, in the
// later page too; after another folder's list nothing is taken over.
void TestFolderPages::repeatedListKeepsWhatWasLearned() {
    QObject window;
    CHostLink link(&window, QStringLiteral("tst-repeat"), 64);
    CPlayerRecordReader reader(&link, CPlayerRecordReader::Options::Video(), &window);
    DataCenter* dc = DataCenter::getInstance();
    const auto feedList = [&](const QString& folder) {
        Feed(reader, Kind::Video, folder, 1, 0, 2);
        Feed(reader, Kind::Video, folder, 0, 1, 2);
    };
    feedList(QStringLiteral("f"));
    dc->SetParam(EntryId(0, 1), QStringLiteral("param"));
    QString param;
    qint64 fetched = 0;
    dc->GetParam(EntryId(0, 1), param, fetched);
    dc->SetWatchTime(EntryId(0, 1), 42, false);
    dc->SetWatchTime(EntryId(1, 1), 7, true);

    QTest::qWait(1100);   // a parameter stored anew would get a later time
    feedList(QStringLiteral("f"));
    QCOMPARE(ChildCount(), 4);
    qint64 time = 0;
    dc->GetParam(EntryId(0, 1), param, time);
    QCOMPARE(param, QStringLiteral("param"));
    QCOMPARE(time, fetched);
    int watch = -1;
    bool end = false;
    dc->GetWatchTime(EntryId(0, 1), watch, end);
    QCOMPARE(watch, 42);
    QVERIFY(dc->IsWatchKnown(EntryId(0, 1)));
    dc->GetWatchTime(EntryId(1, 1), watch, end);
    QCOMPARE(watch, 7);
    QVERIFY(end);
    QVERIFY(!dc->IsWatchKnown(EntryId(0, 0)));
    dc->GetParam(EntryId(0, 0), param, time);
    QVERIFY(param.isEmpty());

    feedList(QStringLiteral("g"));
    feedList(QStringLiteral("f"));
    QVERIFY(!dc->IsWatchKnown(EntryId(0, 1)));
    dc->GetParam(EntryId(0, 1), param, time);
    QVERIFY(param.isEmpty());
}

void TestFolderPages::copiesFollowTheFolder() {
    QObject window;
    CHostLink link(&window, QStringLiteral("tst-follow"), 64);
    CPlayerRecordReader reader(&link, CPlayerRecordReader::Options::Music(), &window);
    DataCenter* dc = DataCenter::getInstance();
    const auto ids = [](const CDirNode& dir) {
        QStringList out;
        for (CNode* node : dir.Children())
            out << node->GetId();
        return out;
    };

    Feed(reader, Kind::Music, QStringLiteral("album"), 1, 0, 2);
    CDirNode copy;
    quint64 stamp = 0;
    dc->GetDir(copy, &stamp);
    QCOMPARE(ids(copy), (QStringList{EntryId(0, 0), EntryId(0, 1)}));

    // Pages appended: the copy takes the new entries, in order, and the
    // total; its own entries stay (here: a mark that the data center's
    // entry does not have).
    copy.Children().first()->SetTransLoaded(true);
    Feed(reader, Kind::Music, QStringLiteral("album"), 0, 1, 1);
    Feed(reader, Kind::Music, QStringLiteral("album"), 0, 2, 1);
    QVERIFY(dc->FollowDir(copy, stamp));
    QCOMPARE(ids(copy), (QStringList{EntryId(0, 0), EntryId(0, 1), EntryId(1, 0), EntryId(2, 0)}));
    QCOMPARE(copy.GetTotal(), 4);
    QCOMPARE(copy.GetId(), QStringLiteral("album"));
    QVERIFY(copy.Children().first()->GetTransLoaded());
    QVERIFY(dc->FollowDir(copy, stamp));   // nothing new: nothing changes
    QCOMPARE(copy.Children().size(), 4);

    // Anything but an append: the copy cannot follow and is left alone.
    const auto cannotFollow = [&](const std::function<void()>& change) {
        CDirNode fresh;
        quint64 freshStamp = 0;
        dc->GetDir(fresh, &freshStamp);
        change();
        const QStringList before = ids(fresh);
        const bool followed = dc->FollowDir(fresh, freshStamp);
        return !followed && ids(fresh) == before;
    };
    QVERIFY(cannotFollow([&] { dc->RemoveDirChildById(EntryId(1, 0)); }));
    QVERIFY(cannotFollow([&] { dc->RemoveDirChild(0); }));
    QVERIFY(cannotFollow([&] { Feed(reader, Kind::Music, QStringLiteral("album2"), 1, 4, 5); }));
    QVERIFY(cannotFollow([&] {
        CDirNode dir;
        dir.SetId(QStringLiteral("set"));
        dc->SetDir(dir);
    }));
    // A copy never taken from the data center does not follow it.
    CDirNode empty;
    QVERIFY(!dc->FollowDir(empty, 0));
}

QTEST_GUILESS_MAIN(TestFolderPages)
#include "tst_folderpages.moc"
