// The document viewer's task list (the JSON behind a page's download
// button) into the entries of a download record, and that record as the
// host receives it.
#include "common.h"
#include "mainrecord.h"
#include "requester.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Expected form of one parsed entry, compared field by field with the record's list.
struct Entry {
    QString name;
    QString pick;
    bool dir;
};

// Builds one task-list item; with no dir given, "is_dir" is left out entirely, so rows can test
// the key's absence as well as values of the wrong type.
QJsonObject Item(const QJsonValue& name, const QString& pick, const QJsonValue& dir = QJsonValue::Undefined) {
    QJsonObject o{{"n", name}, {"pc", pick}};
    if (!dir.isUndefined())
        o.insert(QStringLiteral("is_dir"), dir);
    return o;
}

// Compact {"list": [...]} text; "ref_url" is added only when given, so an empty string and a
// missing key are separate cases.
QByteArray List(const QJsonArray& items, const QJsonValue& ref = QJsonValue::Undefined) {
    QJsonObject o{{"list", items}};
    if (!ref.isUndefined())
        o.insert(QStringLiteral("ref_url"), ref);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

}   // namespace

// QFETCH of a QVector<Entry> column needs the type registered with the meta-type system.
Q_DECLARE_METATYPE(QVector<Entry>)

class TestFileList : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void longListKeepsItsCount();
    void notAListLeavesRecord();
};

void TestFileList::parse_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("count");
    QTest::addColumn<QVector<Entry>>("entries");

    QTest::newRow("files and a folder")
        << List({Item("a.docx", "pa", false), Item("文件夹", "pf", true)}) << 2
        << QVector<Entry>{{"a.docx", "pa", false}, {"文件夹", "pf", true}};
    // Names are the files' own: blanks and line feeds inside stay.
    QTest::newRow("chinese names with blanks")
        << List({Item(" 季度 报告 .pdf", "p1"), Item("两行\n名字", "p2"), Item("tab\there", "p3")}) << 3
        << QVector<Entry>{{" 季度 报告 .pdf", "p1", false}, {"两行\n名字", "p2", false}, {"tab\there", "p3", false}};
    // Only a JSON true marks a folder: the number 1, the strings "1" and "true" and a missing key
    // all give false.
    QTest::newRow("is_dir not a boolean")
        << List({Item("n1", "p1", 1), Item("n2", "p2", "1"), Item("n3", "p3", "true"), Item("n4", "p4")}) << 4
        << QVector<Entry>{{"n1", "p1", false}, {"n2", "p2", false}, {"n3", "p3", false}, {"n4", "p4", false}};
    QTest::newRow("path in a folder name, no ref_url")
        << List({Item("a/b", "p1", true)}) << 1 << QVector<Entry>{{"a/b", "p1", true}};
    QTest::newRow("path in a folder name, empty ref_url")
        << List({Item("a/b", "p1", true)}, "") << 1 << QVector<Entry>{{"a/b", "p1", true}};
    // With a non-empty ref_url, a folder name holding a slash is read as a file while "c" stays a
    // folder; the two rows above keep "a/b" a folder.
    QTest::newRow("path in a folder name, ref_url")
        << List({Item("a/b", "p1", true), Item("c", "p2", true)}, "https://www.kestu.example/s/x") << 2
        << QVector<Entry>{{"a/b", "p1", false}, {"c", "p2", true}};
    QTest::newRow("empty list") << List({}) << 0 << QVector<Entry>{};
    // An object without "list" still resets the record to count 0 and no entries, unlike the
    // unparsable texts in notAListLeavesRecord.
    QTest::newRow("no list") << QByteArray("{\"ref_url\":\"x\"}") << 0 << QVector<Entry>{};
    // Non-object items still take a slot, as empty entries, so the count here is 3.
    QTest::newRow("entries not objects")
        << QByteArray("{\"list\":[1,\"x\",{\"n\":\"ok\",\"pc\":\"p\"}]}") << 3
        << QVector<Entry>{{"", "", false}, {"", "", false}, {"ok", "p", false}};
}

void TestFileList::parse() {
    QFETCH(QByteArray, json);
    QFETCH(int, count);
    QFETCH(QVector<Entry>, entries);
    MainRecord rec;
    rec.operate = OPERATE_DOWNLOAD;
    Requester::GetFileList(json, rec);
    QCOMPARE(rec.count, count);
    QCOMPARE(rec.list.size(), entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        QCOMPARE(rec.list.at(i).name, entries.at(i).name);
        QCOMPARE(rec.list.at(i).pick, entries.at(i).pick);
        QCOMPARE(rec.list.at(i).dir, entries.at(i).dir);
    }

    // As the host receives it (an all-zero entry reads as none).
    MainRecord back;
    QVERIFY(MainRecord::Decode(rec.Encode(), back));
    QCOMPARE(back.count, count);
    // Expected wire list: entries empty in all three fields are dropped; "entries not objects"
    // keeps one of three while back.count stays 3.
    QVector<Entry> wire;
    for (const Entry& e : entries)
        if (!e.name.isEmpty() || !e.pick.isEmpty() || e.dir)
            wire.append(e);
    QCOMPARE(back.list.size(), wire.size());
    for (int i = 0; i < wire.size(); ++i) {
        QCOMPARE(back.list.at(i).name, wire.at(i).name);
        QCOMPARE(back.list.at(i).pick, wire.at(i).pick);
        QCOMPARE(back.list.at(i).dir, wire.at(i).dir);
    }
}

void TestFileList::longListKeepsItsCount() {
    for (const int n : {115, 116, 300}) {
        QJsonArray items;
        for (int i = 0; i < n; ++i)
            items.append(Item(QStringLiteral("名 %1").arg(i), QStringLiteral("pc%1").arg(i)));
        MainRecord rec;
        Requester::GetFileList(List(items), rec);
        // The whole count, so that the window refuses more than a record holds.
        QCOMPARE(rec.count, n);
        // The parsed list is cut at kMaxDownloadEntries while count keeps n. Because back must
        // hold exactly kMaxDownloadEntries for n=115 and still have index 114, these checks pass
        // only with a cap of 115: n=115 fills it, while 116 and 300 overflow it.
        QCOMPARE(rec.list.size(), qMin(n, kMaxDownloadEntries));
        MainRecord back;
        QVERIFY(MainRecord::Decode(rec.Encode(), back));
        QCOMPARE(back.count, n);
        QCOMPARE(back.list.size(), kMaxDownloadEntries);
        QCOMPARE(back.list.at(114).name, QStringLiteral("名 114"));
        QCOMPARE(back.list.at(114).pick, QStringLiteral("pc114"));
    }
}

// Plain text, a top-level array, empty input, a truncated object and a bare string must all leave
// the record as it was.
void TestFileList::notAListLeavesRecord() {
    for (const QByteArray& text : {QByteArray("not json"), QByteArray("[1,2]"), QByteArray(""),
                                   QByteArray("{\"list\":[{\"n\":\"a\",\"pc\":\"p\"}"), QByteArray("\"list\"")}) {
        MainRecord rec;
        // Seeded with a non-zero count and one entry, so any reset or partial fill shows up in the
        // checks below.
        rec.count = 7;
        rec.list.append({QStringLiteral("kept"), QStringLiteral("k"), true});
        Requester::GetFileList(text, rec);
        QCOMPARE(rec.count, 7);
        QCOMPARE(rec.list.size(), 1);
        QCOMPARE(rec.list.first().name, QStringLiteral("kept"));
    }
}

QTEST_GUILESS_MAIN(TestFileList)
#include "tst_filelist.moc"
