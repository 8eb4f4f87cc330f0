// The node model: size and category texts, time texts, the play parameter's
// change time, deep copies of folders (ownership, copies onto themselves and
// from their own descendants), paging and the local thumbnail lookup; the
// photo viewer's build of them.
#include "datacenter.h"
#include "dirnode.h"
#include "filenode.h"
#include "nodebuild.h"
#include "nodeformat.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QtTest>

#include <ctime>

namespace {

CFileNode* NewFile(const QString& id, const QString& pick = QString()) {
    auto* file = new CFileNode;
    file->SetId(id);
    file->SetName(id + QStringLiteral(".mp4"));
    file->SetPickCode(pick);
    return file;
}

// A folder "top" holding files a and b and a sub-folder "sub" holding file c.
void FillTree(CDirNode& top) {
    top.SetId(QStringLiteral("top"));
    top.SetTotal(3);
    // The children are stack objects; AppendChild stores copies of them (see
    // appendChildMakesOwnCopies), so the tree stays valid after a, b, c and sub go out of scope.
    CFileNode a, b, c;
    a.SetId(QStringLiteral("a"));
    a.SetHash(QStringLiteral("ha"));
    b.SetId(QStringLiteral("b"));
    c.SetId(QStringLiteral("c"));
    CDirNode sub;
    sub.SetId(QStringLiteral("sub"));
    // sub receives c before sub is appended to top, because top holds a copy made at append time;
    // appending c afterwards would not reach top's copy.
    sub.AppendChild(&c);
    top.AppendChild(&a);
    top.AppendChild(&b);
    top.AppendChild(&sub);
}

// Ids of the direct children in their stored order, so a folder's contents can be compared with a
// plain list.
QStringList ChildIds(const CDirNode& dir) {
    QStringList ids;
    for (const CNode* child : dir.Children())
        ids << child->GetId();
    return ids;
}

}   // namespace

// Each private slot is a test run by QtTest in declaration order; a slot ending in _data supplies
// the rows for the slot of the same name without that suffix.
class TestNode : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void formatFileSize_data();
    void formatFileSize();
    void fileTypeLabel_data();
    void fileTypeLabel();
    void formatTime_data();
    void formatTime();
    void extFormatTime_data();
    void extFormatTime();
    void newNodeDefaults();
    void playParamChangeTime();
    void nodeEqualKeepsTransLoaded();
    void appendChildMakesOwnCopies();
    void appendChildByType();
    void folderCopyIsDeep();
    void folderCopyOntoItselfKeepsChildren();
    void folderCopyFromOwnDescendant();
    void totalPages_data();
    void totalPages();
    void childLookups();
    void pagingMerge();
    void pathEntries();
    void localThumb();

    // The photo viewer's build (NodeBuild::Photo).
    void photoLabels_data();
    void photoLabels();
    void photoDefaultsAndTime();
    void photoLocalThumbInCache();
    void folderPositionAndDetails();
};

// Fixes the process time zone before any time is formatted, so that texts such as 1700000000
// giving 2023-11-14 22:13 hold on any machine; tzset makes the C library read TZ again after
// qputenv changed it.
void TestNode::initTestCase() {
    qputenv("TZ", "UTC");
    tzset();
}

// A size moves to the next unit only when it is strictly above 1024 of the current one: 1048576 is
// 1024.00K while 1048577 is 1.00M. G is the largest unit, so 5 TiB shows as 5120.00G, and zero is
// still formatted as 0.00K.
void TestNode::formatFileSize_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0.00K";
    QTest::newRow("one KiB") << qint64(1024) << "1.00K";
    QTest::newRow("KiB and a half") << qint64(1536) << "1.50K";
    QTest::newRow("exactly 1 MiB stays K") << qint64(1048576) << "1024.00K";
    QTest::newRow("above 1 MiB") << qint64(1048577) << "1.00M";
    QTest::newRow("exactly 1 GiB stays M") << qint64(1073741824) << "1024.00M";
    QTest::newRow("above 1 GiB") << qint64(1073741825) << "1.00G";
    QTest::newRow("5 TiB") << qint64(5497558138880) << "5120.00G";
}

void TestNode::formatFileSize() {
    QFETCH(qint64, size);
    QFETCH(QString, text);
    QCOMPARE(FormatFileSize(size), text);
    // The free function and a node's size text must give the same text, and the stored size must
    // come back unchanged.
    CNode node;
    node.SetSize(size);
    QCOMPARE(node.GetSizeText(), text);
    QCOMPARE(node.GetSize(), size);
}

// The label depends on the text after the last dot, compared case-insensitively. A name with no
// dot, or one ending in a dot, gets the label of the first row, and an unknown extension gets that
// extension with the same word appended. Matching is by containment: tsv contains ts and gets the
// video label, while pngts gets the image label, so image extensions are tested before video ones.
void TestNode::fileTypeLabel_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::newRow("no dot") << "readme" << QString::fromUtf8("文件");
    QTest::newRow("upper-case video") << "a.MKV" << QString::fromUtf8("视频");
    QTest::newRow("contains ts") << "list.tsv" << QString::fromUtf8("视频");
    QTest::newRow("last dot decides") << "a.tar.gz" << QString::fromUtf8("压缩包");
    QTest::newRow("unknown extension") << "notes.md" << QString::fromUtf8("md文件");
    QTest::newRow("ends in a dot") << "name." << QString::fromUtf8("文件");
    QTest::newRow("image") << "photo.JPEG" << QString::fromUtf8("图片");
    QTest::newRow("audio") << "song.flac" << QString::fromUtf8("音频");
    QTest::newRow("document") << "paper.pdf" << QString::fromUtf8("文档");
    QTest::newRow("sheet") << "sheet.xlsx" << QString::fromUtf8("表格");
    QTest::newRow("application") << "setup.exe" << QString::fromUtf8("应用");
    QTest::newRow("archive") << "pack.7z" << QString::fromUtf8("压缩包");
    QTest::newRow("image before video") << "x.pngts" << QString::fromUtf8("图片");
}

void TestNode::fileTypeLabel() {
    QFETCH(QString, name);
    QFETCH(QString, label);
    // The label is derived from the name alone: setting the name is enough for GetFileType, and it
    // must agree with the free FileTypeLabel.
    CNode node;
    node.SetName(name);
    QCOMPARE(node.GetName(), name);
    QCOMPARE(node.GetFileType(), label);
    QCOMPARE(FileTypeLabel(name), label);
}

// Times are decimal seconds since the epoch, shown as yyyy-MM-dd HH:mm in UTC. 2147483648 is one
// past the largest 32-bit signed value, so that row shows the value is not narrowed. An empty
// string, letters, trailing junk, a number past 64 bits and INT64_MAX seconds, which lies beyond
// any representable date, all give an empty text.
void TestNode::formatTime_data() {
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("epoch") << "0" << "1970-01-01 00:00";
    QTest::newRow("2023") << "1700000000" << "2023-11-14 22:13";
    QTest::newRow("past 2038") << "2147483648" << "2038-01-19 03:14";
    QTest::newRow("2100") << "4102444800" << "2100-01-01 00:00";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("letters") << "abc" << "";
    QTest::newRow("trailing junk") << "12x" << "";
    QTest::newRow("beyond 64 bits") << "99999999999999999999" << "";
    QTest::newRow("beyond any date") << "9223372036854775807" << "";
}

void TestNode::formatTime() {
    QFETCH(QString, time);
    QFETCH(QString, text);
    CNode node;
    // The raw string is stored exactly as given, even when it does not parse; only the formatted
    // text is empty.
    node.SetTime(time);
    QCOMPARE(node.GetTime(), time);
    QCOMPARE(node.GetFormatTime(), text);
}

// A negative expiry gives the long-term label whatever the renew text is. Zero with the renew text
// exactly "1" gives the auto-renew label. Otherwise the expiry is formatted as MM-dd HH:mm: 86400
// seconds gives 01-02 00:00, and "11" does not count as renewing, so it falls through to 01-01
// 00:00.
void TestNode::extFormatTime_data() {
    QTest::addColumn<qint64>("extime");
    QTest::addColumn<QString>("autoRenew");
    QTest::addColumn<QString>("text");
    QTest::newRow("negative wins over renew") << qint64(-1) << "1" << QString::fromUtf8("长期");
    QTest::newRow("renews") << qint64(0) << "1" << QString::fromUtf8("自动续期");
    QTest::newRow("date") << qint64(86400) << "0" << "01-02 00:00";
    QTest::newRow("date past 2038") << qint64(2147483648) << "" << "01-19 03:14";
    QTest::newRow("renew text not exactly 1") << qint64(0) << "11" << "01-01 00:00";
}

void TestNode::extFormatTime() {
    QFETCH(qint64, extime);
    QFETCH(QString, autoRenew);
    QFETCH(QString, text);
    CNode node;
    // The argument order is expiry, renew text, duration, state, count and url; GetShareInfor
    // returns them through out-parameters in the same order.
    node.SetShareInfor(extime, autoRenew, QStringLiteral("7"), 1, QStringLiteral("3"), QStringLiteral("u"));
    QCOMPARE(node.GetExtFormatTime(), text);
    qint64 ext = 0;
    QString renew, duration, count, url;
    int state = 0;
    node.GetShareInfor(ext, renew, duration, state, count, url);
    QCOMPARE(ext, extime);
    QCOMPARE(renew, autoRenew);
    QCOMPARE(duration, QStringLiteral("7"));
    QCOMPARE(state, 1);
    QCOMPARE(count, QStringLiteral("3"));
    QCOMPARE(url, QStringLiteral("u"));
}

// A fresh node is type 0 on page -1. Its size text is "0" until a size is set, after which even a
// zero size shows as 0.00K, so the text tells an unset size from a zero one. A file node is type
// 1, with play length -1 and not watched to the end.
void TestNode::newNodeDefaults() {
    CNode node;
    QCOMPARE(node.GetType(), 0);
    QCOMPARE(node.GetPage(), -1);
    QCOMPARE(node.GetSizeText(), QStringLiteral("0"));
    node.SetSize(0);
    QCOMPARE(node.GetSizeText(), QStringLiteral("0.00K"));
    CFileNode file;
    QCOMPARE(file.GetType(), 1);
    QCOMPARE(file.GetPlayLong(), -1);
    QCOMPARE(file.GetWatchEnd(), false);
    CNode share;
    share.SetAutoRenew(true);
    QVERIFY(share.GetAutoRenew());
    share.SetAutoRenew(false);
    QVERIFY(!share.GetAutoRenew());
}

// GetParam returns the play parameter and writes its change time, in whole seconds since the
// epoch, into the out-argument. With no parameter it writes 0, overwriting the 123 set here.
void TestNode::playParamChangeTime() {
    CNode node;
    qint64 time = 123;
    QCOMPARE(node.GetParam(time), QString());
    QCOMPARE(time, qint64(0));

    // The stamp must fall between the clock readings taken just before and just after SetParam.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    node.SetParam(QStringLiteral("p1"));
    QCOMPARE(node.GetParam(time), QStringLiteral("p1"));
    const qint64 first = time;
    QVERIFY(first >= before && first <= QDateTime::currentSecsSinceEpoch());

    // Let the clock pass a second boundary so that a new stamp would differ.
    while (QDateTime::currentSecsSinceEpoch() == first)
        QThread::msleep(20);
    node.SetParam(QStringLiteral("p1"));
    node.GetParam(time);
    QCOMPARE(time, first);   // an equal value keeps the old change time

    // Clearing also resets the change time to 0, so the next SetParam of the same value counts as
    // a change.
    node.SetParam(QString());
    QCOMPARE(node.GetParam(time), QString());
    QCOMPARE(time, qint64(0));
    node.SetParam(QStringLiteral("p1"));   // same value after a clear: stamped anew
    node.GetParam(time);
    QVERIFY(time > first);

    CNode copy;
    copy.Equal(node);   // the change time travels with the value
    qint64 copyTime = 0;
    QCOMPARE(copy.GetParam(copyTime), QStringLiteral("p1"));
    QCOMPARE(copyTime, time);
}

// Equal copies id, message and video flag but not the trans-loaded flag. The target keeps its own
// flag whether the source has it set or is blank, and copying onto itself changes nothing.
void TestNode::nodeEqualKeepsTransLoaded() {
    CNode source, target;
    source.SetTransLoaded(true);
    source.SetId(QStringLiteral("s"));
    source.SetMessage(QStringLiteral("m"));
    source.SetVideoFlag(true);
    target.Equal(source);
    QCOMPARE(target.GetId(), QStringLiteral("s"));
    QCOMPARE(target.GetMessage(), QStringLiteral("m"));
    QVERIFY(target.GetVideoFlag());
    QVERIFY(!target.GetTransLoaded());

    target.SetTransLoaded(true);
    CNode blank;
    // The blank source has the flag cleared, yet the target's flag stays set.
    target.Equal(blank);
    QVERIFY(target.GetTransLoaded());
    target.Equal(target);   // onto itself: nothing changes
    QVERIFY(target.GetTransLoaded());
}

// AppendChild stores a new node of the child's class with every file field copied, not the pointer
// it was given. Changing the original afterwards, here the play length to 7, does not reach the
// held copy.
void TestNode::appendChildMakesOwnCopies() {
    CFileNode mine;
    mine.SetId(QStringLiteral("f"));
    mine.SetHash(QStringLiteral("sha"));
    mine.SetPickCode(QStringLiteral("pc"));
    mine.SetPlayLong(42);
    mine.SetWatchEnd(true);
    mine.SetThumbUrl(QStringLiteral("t"));
    mine.SetDuration(90);
    mine.SetVideoType(100);
    CDirNode dir;
    dir.AppendChild(&mine);
    QCOMPARE(dir.Children().size(), 1);
    // qobject_cast returns null unless the stored node really is a CFileNode, so this also checks
    // that the class was kept.
    auto* held = qobject_cast<CFileNode*>(dir.Children().first());
    QVERIFY(held);
    QVERIFY(held != &mine);
    QCOMPARE(held->GetHash(), QStringLiteral("sha"));
    QCOMPARE(held->GetPickCode(), QStringLiteral("pc"));
    QCOMPARE(held->GetPlayLong(), 42);
    QCOMPARE(held->GetWatchEnd(), true);
    QCOMPARE(held->GetThumbUrl(), QStringLiteral("t"));
    QCOMPARE(held->GetDuration(), 90);
    QCOMPARE(held->GetVideoType(), 100);
    mine.SetPlayLong(7);
    QCOMPARE(held->GetPlayLong(), 42);
}

// A null pointer and a node of an unrecognised type (5 here) add nothing. The class of the stored
// copy follows the node's type field, not its C++ class.
void TestNode::appendChildByType() {
    CDirNode dir;
    dir.AppendChild(nullptr);
    CNode odd;
    odd.SetType(5);
    dir.AppendChild(&odd);
    QCOMPARE(dir.Children().size(), 0);

    // Nodes whose class does not match their type still give a node of the
    // class the type names, with the node fields copied.
    CNode plainFile;
    plainFile.SetType(1);
    plainFile.SetId(QStringLiteral("pf"));
    CFileNode fileAsFolder;
    fileAsFolder.SetType(0);
    fileAsFolder.SetId(QStringLiteral("ff"));
    dir.AppendChild(&plainFile);
    dir.AppendChild(&fileAsFolder);
    // Both nodes are kept, in the order they were appended.
    QCOMPARE(ChildIds(dir), QStringList({"pf", "ff"}));
    QVERIFY(qobject_cast<CFileNode*>(dir.Children().at(0)));
    QVERIFY(qobject_cast<CDirNode*>(dir.Children().at(1)));
}

// The copy constructor duplicates the whole tree: each child pointer differs from the source's,
// and the copied children outlive the deleted source.
void TestNode::folderCopyIsDeep() {
    auto* source = new CDirNode;
    FillTree(*source);
    source->SetParam(QStringLiteral("param"));
    CDirNode copy(*source);
    QCOMPARE(ChildIds(copy), QStringList({"a", "b", "sub"}));
    for (int i = 0; i < copy.Children().size(); ++i)
        QVERIFY(copy.Children().at(i) != source->Children().at(i));
    // QPointer becomes null when the QObject it tracks is destroyed, which shows that the source
    // owned and freed its children.
    QPointer<CNode> sourceChild = source->Children().first();
    delete source;
    QVERIFY(sourceChild.isNull());   // the source deleted its own children
    QCOMPARE(ChildIds(copy), QStringList({"a", "b", "sub"}));
    // The deep copy keeps the file class and hash at depth one, and sub keeps its own child c at
    // depth two.
    QCOMPARE(qobject_cast<CFileNode*>(copy.Children().first())->GetHash(), QStringLiteral("ha"));
    auto* sub = qobject_cast<CDirNode*>(copy.Children().at(2));
    QVERIFY(sub);
    QCOMPARE(ChildIds(*sub), QStringList({"c"}));
    QCOMPARE(copy.GetTotal(), 3);
    qint64 time = 0;
    QCOMPARE(copy.GetParam(time), QStringLiteral("param"));

    // Copying into a folder deletes what it held before.
    QPointer<CNode> old = copy.Children().first();
    CDirNode other;
    other.SetId(QStringLiteral("other"));
    // Equal from an empty folder replaces the id and the children alike, leaving none.
    copy.Equal(other);
    QVERIFY(old.isNull());
    QCOMPARE(copy.Children().size(), 0);
    QCOMPARE(copy.GetId(), QStringLiteral("other"));
}

// The QPointer shows that the first child is the very same object afterwards. Equal onto itself
// therefore neither deletes nor re-copies the children, and a merge of the folder into itself
// appends nothing.
void TestNode::folderCopyOntoItselfKeepsChildren() {
    CDirNode dir;
    FillTree(dir);
    QPointer<CNode> first = dir.Children().first();
    dir.Equal(dir);
    QCOMPARE(ChildIds(dir), QStringList({"a", "b", "sub"}));
    QVERIFY(!first.isNull());
    QCOMPARE(dir.GetTotal(), 3);
    dir.AppendDir(&dir, true);   // merging itself changes nothing
    QCOMPARE(ChildIds(dir), QStringList({"a", "b", "sub"}));
}

void TestNode::folderCopyFromOwnDescendant() {
    CDirNode dir;
    FillTree(dir);
    // This is a raw pointer into dir's own children, which the reset inside Equal frees.
    auto* sub = qobject_cast<CDirNode*>(dir.Children().at(2));
    QVERIFY(sub);
    dir.Equal(*sub);   // the source is deleted by the reset; the copy was made first
    QCOMPARE(dir.GetId(), QStringLiteral("sub"));
    QCOMPARE(ChildIds(dir), QStringList({"c"}));
}

// A page holds 100 entries and the count rounds up: 100 gives 1, 101 gives 2, 250 gives 3, and an
// empty folder has 0 pages.
void TestNode::totalPages_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("pages");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("100") << 100 << 1;
    QTest::newRow("101") << 101 << 2;
    QTest::newRow("250") << 250 << 3;
}

void TestNode::totalPages() {
    QFETCH(int, total);
    QFETCH(int, pages);
    CDirNode dir;
    dir.SetTotal(total);
    QCOMPARE(dir.GetTotal(), total);
    QCOMPARE(dir.GetTotalPage(), pages);
}

// Index lookups return an empty id outside 0..size-1 on either side. IndexOfId searches direct
// children only, so c inside sub gives -1.
void TestNode::childLookups() {
    CDirNode dir;
    FillTree(dir);
    QCOMPARE(dir.GetIdByIndex(-1), QString());
    QCOMPARE(dir.GetIdByIndex(3), QString());
    QCOMPARE(dir.GetIdByIndex(1), QStringLiteral("b"));
    QCOMPARE(dir.IndexOfId(QStringLiteral("sub")), 2);
    QCOMPARE(dir.IndexOfId(QStringLiteral("c")), -1);   // only direct children
    // The non-null sentinel shows that GetNode writes nullptr when the id is missing, rather than
    // leaving the out-parameter as it was.
    CNode* node = reinterpret_cast<CNode*>(0x1);
    dir.GetNode(QStringLiteral("zz"), node);
    QCOMPARE(node, static_cast<CNode*>(nullptr));
    dir.GetNode(QStringLiteral("b"), node);
    QCOMPARE(node, dir.Children().at(1));
    // IsChildExist matches by id, not by pointer: a separate node with id a counts as present.
    CFileNode probe;
    probe.SetId(QStringLiteral("a"));
    QVERIFY(dir.IsChildExist(&probe));
    probe.SetId(QStringLiteral("q"));
    QVERIFY(!dir.IsChildExist(&probe));
    QVERIFY(!dir.IsChildExist(nullptr));
    QList<CNode*>* children = nullptr;
    dir.GetAllChild(children);
    QCOMPARE(children->size(), 3);

    // ReSet empties the children and zeroes the total, so the page count drops to 0 as well.
    dir.ReSet();
    QCOMPARE(dir.Children().size(), 0);
    QCOMPARE(dir.GetTotal(), 0);
    QCOMPARE(dir.GetTotalPage(), 0);
}

// Each page is a separate folder node with the same id, parent, total of 250 and path, but its own
// page number and files. AppendDir merges these pages into one folder.
void TestNode::pagingMerge() {
    auto page = [](int no, const QStringList& ids) {
        auto* dir = new CDirNode;
        dir->SetPage(no);
        dir->SetId(QStringLiteral("folder"));
        dir->SetParent(QStringLiteral("root"));
        dir->SetTotal(250);
        dir->AppendPath({QStringLiteral("0"), QStringLiteral("root")});
        for (const QString& id : ids) {
            // AppendChild copies the file, so the scoped pointer frees the original at the end of
            // each loop pass.
            QScopedPointer<CFileNode> file(NewFile(id));
            dir->AppendChild(file.data());
        }
        return dir;
    };
    QScopedPointer<CDirNode> p0(page(0, {"a", "b"})), p1(page(1, {"c"})), p2(page(2, {"d"}));
    CDirNode dir;
    QCOMPARE(dir.GetNextUnloadedPage(), -1);   // no pages announced
    // With true the merge also takes the folder's own fields: id, parent, total and paths, and,
    // per folderPositionAndDetails, the position. A total of 250 means pages 0 to 2.
    dir.AppendDir(p0.data(), true);
    QCOMPARE(dir.GetId(), QStringLiteral("folder"));
    QCOMPARE(dir.GetParent(), QStringLiteral("root"));
    QCOMPARE(dir.GetTotalPage(), 3);
    QList<CPath>* paths = nullptr;
    dir.GetAllPath(paths);
    QCOMPARE(paths->size(), 1);
    // Page 2 arrives before page 1: its children go to the end, and GetNextUnloadedPage then
    // reports the gap at page 1.
    dir.AppendDir(p2.data(), false);
    dir.AppendDir(p2.data(), false);   // already loaded: no second copy
    QCOMPARE(ChildIds(dir), QStringList({"a", "b", "d"}));
    QCOMPARE(dir.GetNextUnloadedPage(), 1);
    dir.AppendDir(p1.data(), false);
    // Once every announced page is loaded the result is -1, the same as when no pages were
    // announced.
    QCOMPARE(dir.GetNextUnloadedPage(), -1);
    QVERIFY(dir.IsPageLoaded(1));
    QList<int>* loaded = nullptr;
    dir.GetLoadedPages(loaded);
    QVERIFY(loaded->contains(2));
}

void TestNode::pathEntries() {
    CDirNode dir;
    // The first entry's empty id is stored as "0" and the later entry with id "0" ("again") is not
    // added. The final entry, with both fields empty, is kept with its id still empty, which gives
    // three entries.
    dir.AppendPath({QString(), QStringLiteral("root")});
    dir.AppendPath({QStringLiteral("0"), QStringLiteral("again")});
    dir.AppendPath({QStringLiteral("7"), QStringLiteral("films")});
    dir.AppendPath({QString(), QString()});
    QList<CPath>* paths = nullptr;
    dir.GetAllPath(paths);
    QCOMPARE(paths->size(), 3);
    QCOMPARE(paths->at(0).m_id, QStringLiteral("0"));
    QCOMPARE(paths->at(0).m_name, QStringLiteral("root"));
    QCOMPARE(paths->at(1).m_id, QStringLiteral("7"));
    QCOMPARE(paths->at(2).m_id, QString());
}

// With no thumbnail URL, GetLocalThumb returns 1 and leaves the out-string alone. With a URL it
// looks for a file named by the hash in a thumb folder beside the executable, returning 1 with
// that file's path when found and -1 otherwise.
void TestNode::localThumb() {
    CFileNode file;
    QString thumb = QStringLiteral("unchanged");
    file.SetHash(QStringLiteral("abc"));
    QCOMPARE(file.GetLocalThumb(thumb), 1);   // no thumbnail URL
    QCOMPARE(thumb, QStringLiteral("unchanged"));

    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/thumb");
    // Records whether the test creates the folder, so that cleanup removes only what the test
    // added.
    const bool madeFolder = !QDir(folder).exists();
    QVERIFY(QDir().mkpath(folder));
    // The process id keeps the file name distinct when several runs share the folder.
    const QString hash = QStringLiteral("tst_node_%1").arg(QCoreApplication::applicationPid());
    QFile shot(folder + QLatin1Char('/') + hash);
    QVERIFY(shot.open(QIODevice::WriteOnly));
    shot.close();

    file.SetThumbUrl(QStringLiteral("https://thumb.example/x.jpg"));
    file.SetHash(hash);
    QCOMPARE(file.GetLocalThumb(thumb), 1);
    QCOMPARE(thumb, shot.fileName());

    // A hash with no file, an empty hash, "..", and a hash that climbs out of the folder and back
    // into it are all refused with -1 and the string left untouched. The last one is refused even
    // though it names the file created above.
    const QStringList refused = {QStringLiteral("missing_hash"), QString(), QStringLiteral(".."),
                                 QStringLiteral("../thumb/") + hash};
    for (const QString& bad : refused) {
        thumb = QStringLiteral("unchanged");
        file.SetHash(bad);
        QCOMPARE(file.GetLocalThumb(thumb), -1);
        QCOMPARE(thumb, QStringLiteral("unchanged"));
    }
    shot.remove();
    if (madeFolder)
        QDir().rmdir(folder);
}

namespace {
// The photo build for one test; the video build again afterwards.
struct PhotoBuild {
    // Construction switches every node to the photo build's rules and destruction switches back to
    // the video build. A failed QCOMPARE returns early, and the destructor still restores the
    // default for later tests.
    PhotoBuild() { NodeBuild::Use(NodeBuild::Photo()); }
    ~PhotoBuild() { NodeBuild::Use(NodeBuild::Video()); }
};
}   // namespace

// Under the photo build, a name with no dot gets its own label, while a name ending in a dot and
// an unknown extension share another one. Unknown extensions are not prepended to the label as
// they are in the video build.
void TestNode::photoLabels_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::newRow("no dot") << "readme" << QString::fromUtf8("自定义格式");
    QTest::newRow("ends in a dot") << "name." << QString::fromUtf8("文件");
    QTest::newRow("unknown extension") << "notes.md" << QString::fromUtf8("文件");
    QTest::newRow("image") << "photo.JPEG" << QString::fromUtf8("图片");
    QTest::newRow("contains ts") << "clip.tsx" << QString::fromUtf8("视频");
    QTest::newRow("archive") << "a.tar.gz" << QString::fromUtf8("压缩包");
}

void TestNode::photoLabels() {
    QFETCH(QString, name);
    QFETCH(QString, label);
    PhotoBuild build;
    CFileNode node;
    node.SetName(name);
    QCOMPARE(node.GetFileType(), label);
    // The node's file type, its FormatType and the free function with the Plain style must all
    // agree under the photo build.
    QCOMPARE(node.FormatType(), label);
    QCOMPARE(FileTypeLabel(name, FileLabelStyle::Plain), label);
}

// Photo-build nodes start with id and parent "0" and page 0, and format times with seconds. An
// unparsable time shows the epoch rather than an empty text.
void TestNode::photoDefaultsAndTime() {
    {
        PhotoBuild build;
        CNode node;
        QCOMPARE(node.GetId(), QStringLiteral("0"));
        QCOMPARE(node.GetParent(), QStringLiteral("0"));
        QCOMPARE(node.GetPage(), 0);
        QCOMPARE(node.GetSizeText(), QStringLiteral("0"));
        CDirNode dir;
        QCOMPARE(dir.GetId(), QStringLiteral("0"));
        node.SetTime(QStringLiteral("1700000000"));
        QCOMPARE(node.GetFormatTime(), QStringLiteral("2023-11-14 22:13:20"));
        node.SetTime(QStringLiteral("letters"));
        QCOMPARE(node.GetFormatTime(), QStringLiteral("1970-01-01 00:00:00"));
        node.SetTime(QStringLiteral("2147483648"));   // not narrowed to 32 bits
        QCOMPARE(node.GetFormatTime(), QStringLiteral("2038-01-19 03:14:08"));
    }
    // The video build is untouched by it.
    CNode node;
    // PhotoBuild's destructor ran at the closing brace, so the defaults are back to an empty id
    // and page -1.
    QCOMPARE(node.GetId(), QString());
    QCOMPARE(node.GetPage(), -1);
    node.SetName(QStringLiteral("readme"));
    QCOMPARE(node.GetFileType(), QString::fromUtf8("文件"));
}

// Under the photo build, the thumb folder lies under the data center's execute path as reported
// after a login with a user id; with that user set, the cached file is found.
void TestNode::photoLocalThumbInCache() {
    PhotoBuild build;
    CLoginInfor login;
    login.m_userId = QStringLiteral("4242");
    DataCenter::getInstance()->SetLoginInfor(login);
    const QString root = DataCenter::getInstance()->GetExecutePath();
    QVERIFY(!root.isEmpty());
    QVERIFY(QDir().mkpath(root + QStringLiteral("/thumb")));
    const QString hash = QStringLiteral("cachedhash");
    QFile shot(root + QStringLiteral("/thumb/") + hash);
    QVERIFY(shot.open(QIODevice::WriteOnly));
    shot.close();
    CFileNode file;
    file.SetThumbUrl(QStringLiteral("https://thumb.example/x.jpg"));
    file.SetHash(hash);
    QString thumb;
    QCOMPARE(file.GetLocalThumb(thumb), 1);
    QCOMPARE(thumb, shot.fileName());
    // No user, no cache: nothing is looked for at the file-system root.
    DataCenter::getInstance()->SetLoginInfor(CLoginInfor());
    thumb.clear();
    QCOMPARE(file.GetLocalThumb(thumb), -1);
    QCOMPARE(thumb, QString());
    // Removes the execute-path directory together with the cached file the test wrote there.
    QVERIFY(QDir(root).removeRecursively());
}

void TestNode::folderPositionAndDetails() {
    CDirNode page;
    page.SetPage(0);
    page.SetId(QStringLiteral("f"));
    page.SetPosition(7);
    CDirNode dir;
    dir.AppendDir(&page, false);
    QCOMPARE(dir.GetPosition(), 0);   // only a first page brings its position
    CDirNode first;
    first.AppendDir(&page, true);
    QCOMPARE(first.GetPosition(), 7);

    // The arguments are the size text, the folder count, the file count and a fourth value, which
    // GetOpenTime also reports.
    dir.SetDetailInfor(QStringLiteral("1.00M"), 2, 3, 4);
    QString size;
    int folders = 0, files = 0, n = 0;
    dir.GetDetailInfor(size, folders, files, n);
    QCOMPARE(size, QStringLiteral("1.00M"));
    QCOMPARE(folders, 2);
    QCOMPARE(files, 3);
    QCOMPARE(n, 4);
    QCOMPARE(dir.GetOpenTime(), qint64(4));
    // Setting the details this way does not make HasDetailInfor true.
    QVERIFY(!dir.HasDetailInfor());
    // The copy constructor carries the details along with the other folder fields.
    CDirNode copy(dir);
    copy.GetDetailInfor(size, folders, files, n);
    QCOMPARE(files, 3);
}

// A QCoreApplication is enough, since nothing here creates widgets or pixmaps.
QTEST_GUILESS_MAIN(TestNode)
#include "tst_node.moc"
