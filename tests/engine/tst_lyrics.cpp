// The subtitle store: the .srt and .ass parsers over small files in a
// temporary folder, file-level loading, and the lookup by play time.
#include "lyrics.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <climits>

namespace {

// Every test works on this one shared instance, so a case sees whatever the previous one left
// unless init() resets it first.
Lyrics* store() {
    return Lyrics::getInstance();
}

// "no begin-end text", line breaks of the text shown as "\n".
QStringList Cues() {
    QStringList out;
    for (const LyricsItem& item : store()->GetItems()) {
        QString text = item.content;
        // Turning line breaks into a literal backslash-n keeps each cue on one line of the list,
        // so a failed QCOMPARE prints cue by cue. For example, item 1 from 1500 to 3000 with text
        // "first", break, "second" becomes 1 1500-3000 first\nsecond.
        text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        // The list follows GetItems order, so every comparison against it also checks the order of
        // the cues.
        out << QStringLiteral("%1 %2-%3 %4").arg(item.no).arg(item.begin).arg(item.end).arg(text);
    }
    return out;
}

QByteArray Gb18030(const char* utf8) {
    // Turns a UTF-8 literal into GB18030 bytes. The parser then gets a file with no byte-order
    // mark in an encoding other than UTF-8.
    return QTextCodec::codecForName("GB18030")->fromUnicode(QString::fromUtf8(utf8));
}

// A minimal head: two sections before [Events] and a Format line of ten fields with Text last. The
// dialogue rows append to it, and "Hello, world" shows that commas inside the text survive.
const char kAssHead[] =
    "[Script Info]\nTitle: test\n\n[V4+ Styles]\nStyle: Default,Arial,20\n\n[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

}   // namespace

class TestLyrics : public QObject {
    Q_OBJECT

private:
    // One folder serves the whole test object. Write truncates, so a reused name such as sub.srt
    // replaces the previous row's file.
    QTemporaryDir m_dir;

    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        // A partly written file would turn into a parse case of its own, so any short write ends
        // the run.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // parseSrt_data and parseAss_data share these three columns, so CheckParse can fetch them by
    // the same names.
    void Table() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QStringList>("cues");
    }

    // The cue list is compared even when loading fails. A file that fails keeps the cues parsed
    // before the error, as the structure-error rows expect.
    void CheckParse(const QString& name) {
        QFETCH(QByteArray, text);
        QFETCH(bool, loaded);
        QFETCH(QStringList, cues);
        store()->Load(Write(name, text));
        QCOMPARE(store()->IsLoad(), loaded);
        QCOMPARE(Cues(), cues);
    }

private slots:
    // Every Write depends on this folder, so a folder that could not be made stops the test before
    // any case runs.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    // QtTest calls init before each data row as well, so cues from one row never leak into the
    // next.
    void init() { store()->Reset(); }

    void parseSrt_data() {
        Table();
        // Worked example: 00:00:01,500 gives 1500 ms and 00:00:03,000 gives 3000 ms, and the two
        // text lines join with a line break. Several rows reuse this cue as a prefix.
        const QByteArray cue1 = "1\n00:00:01,500 --> 00:00:03,000\nfirst\nsecond\n\n";
        const QStringList one{"1 1500-3000 first\\nsecond"};
        QTest::newRow("one cue, two lines") << cue1 << true << one;
        // This row expects the same listing as the plain cue, so the UTF-8 byte-order mark and
        // every carriage return must be stripped.
        QTest::newRow("byte-order mark and CR LF")
            << QByteArray("\xEF\xBB\xBF" "1\r\n00:00:01,500 --> 00:00:03,000\r\nfirst\r\nsecond\r\n\r\n") << true
            << one;
        QTest::newRow("GB18030") << Gb18030("1\n00:00:01,000 --> 00:00:02,000\n你好，世界\n") << true
                                 << QStringList{QString::fromUtf8("1 1000-2000 你好，世界")};
        QTest::newRow("tags removed") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n<i>one</i> {\\an8}two\n")
                                      << true << QStringList{"1 1000-2000 one two"};
        // A final cue that ends at the end of the file, with no empty line after it, is still
        // listed.
        QTest::newRow("last cue without empty line")
            << cue1 + "2\n00:00:04,000 --> 00:00:05,000\nlast" << true
            << QStringList{one.first(), "2 4000-5000 last"};
        // Inside a cue's text, a line that is only a number stays text, because no timing line
        // follows it.
        QTest::newRow("number inside text is text") << QByteArray("7\n00:00:01,000 --> 00:00:02,000\nline\n42\n\n")
                                                    << true << QStringList{"7 1000-2000 line\\n42"};
        // The empty cue is dropped, but the next cue keeps its own number 2 rather than being
        // renumbered.
        QTest::newRow("cue without text dropped")
            << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n") << true
            << QStringList{"2 3000-4000 B"};
        QTest::newRow("overlapping cues kept in file order")
            << QByteArray("1\n00:00:01,000 --> 00:00:03,000\nB\n\n2\n00:00:02,000 --> 00:00:04,000\nC\n") << true
            << QStringList{"1 1000-3000 B", "2 2000-4000 C"};
        QTest::newRow("empty file") << QByteArray() << true << QStringList();
        // A number at the end with no timing after it is tolerated: the file loads and keeps its
        // one cue.
        QTest::newRow("truncated after a number") << cue1 + "2\n" << true << one;
        // chopped(1) drops the last of the three UTF-8 bytes of the final character. The file
        // still loads, but only cue 1 is listed.
        QTest::newRow("truncated inside a UTF-8 character")
            << QString::fromUtf8("1\n00:00:01,000 --> 00:00:02,000\n你好\n\n2\n00:00:03,000 --> 00:00:04,000\n世")
                   .toUtf8()
                   .chopped(1)
            << true << QStringList{QString::fromUtf8("1 1000-2000 你好")};

        // Structure errors: the file fails, the cues before stay listed.
        QTest::newRow("truncated timing line") << cue1 + "2\n00:00:04,000 --> 00:0" << false << one;
        // Hours must have two digits. This line therefore fails as a timing line, and the whole
        // file fails with no cues.
        QTest::newRow("one-digit hours is text") << QByteArray("1\n0:00:01,500 --> 0:00:03,000\ntext\n") << false
                                                 << QStringList();
        // A cue may start at the very start; the other rules stay.
        QTest::newRow("cue at 0 ms") << QByteArray("1\n00:00:00,000 --> 00:00:01,000\nx\n\n2\n00:00:02,000 --> "
                                                   "00:00:03,000\ny\n")
                                     << true << QStringList{"1 0-1000 x", "2 2000-3000 y"};
        // A begin equal to the end is accepted, here at 0 ms.
        QTest::newRow("cue from 0 to 0 ms") << QByteArray("1\n00:00:00,000 --> 00:00:00,000\nx\n") << true
                                            << QStringList{"1 0-0 x"};
        // A cue at 0 ms gets no pass for a second timing line, just as in the "second timing line"
        // row below.
        QTest::newRow("cue at 0 ms, second timing line")
            << QByteArray("1\n00:00:00,000 --> 00:00:00,000\n00:00:01,000 --> 00:00:02,000\nx\n") << false
            << QStringList();
        QTest::newRow("cue before 0 ms") << QByteArray("1\n00:00:-1,000 --> 00:00:01,000\nx\n") << false
                                         << QStringList();
        QTest::newRow("end before begin") << QByteArray("1\n00:00:03,000 --> 00:00:02,000\nx\n") << false
                                          << QStringList();
        QTest::newRow("timing without number") << QByteArray("00:00:01,000 --> 00:00:02,000\nx\n") << false
                                               << QStringList();
        QTest::newRow("second timing line")
            << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n00:00:03,000 --> 00:00:04,000\n") << false
            << QStringList();
        QTest::newRow("text before timing") << QByteArray("1\nhello\n") << false << QStringList();
        QTest::newRow("three times on a line") << QByteArray("1\n00:00:01,0 --> 00:00:02 --> 5\nx\n") << false
                                               << QStringList();
        QTest::newRow("field not a number") << QByteArray("1\n00:00:0a,000 --> 00:00:02,000\nx\n") << false
                                            << QStringList();
        // 999999 hours is 999999 × 3,600,000 = 3,599,996,400,000 ms, far above INT_MAX
        // (2,147,483,647), so the file fails instead of taking a wrapped time.
        QTest::newRow("time beyond int range") << QByteArray("1\n999999:0:0,0 --> 999999:0:0,1\nx\n") << false
                                               << QStringList();
    }
    void parseSrt() { CheckParse(QStringLiteral("sub.srt")); }

    void parseAss_data() {
        Table();
        const QByteArray head(kAssHead);
        // In .ass, 0:00:01.50 gives 1500 ms: the two digits after the point are hundredths. The
        // text is everything after the ninth comma, and \N becomes a line break.
        QTest::newRow("dialogue with comma and line break")
            << head + "Dialogue: 0,0:00:01.50,0:00:03.00,Default,,0,0,0,,Hello, world\\Nnext\n" << true
            << QStringList{"1 1500-3000 Hello, world\\nnext"};
        QTest::newRow("byte-order mark and CR LF")
            << QByteArray("\xEF\xBB\xBF[Events]\r\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,a\\Nb\r\n")
            << true << QStringList{"1 1000-2000 a\\nb"};
        QTest::newRow("GB18030") << Gb18030("[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,中文字幕\n")
                                 << true << QStringList{QString::fromUtf8("1 1000-2000 中文字幕")};
        // Dialogue lines before the [Events] header are ignored, yet the file still counts as
        // loaded.
        QTest::newRow("lines before [Events] give nothing")
            << QByteArray("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,early\n[Events]\n") << true
            << QStringList();
        QTest::newRow("no [Events]") << QByteArray("[Script Info]\nTitle: x\n") << true << QStringList();
        QTest::newRow("override tags removed")
            << head + "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\i1}a{\\i0}b\n" << true
            << QStringList{"1 1000-2000 ab"};
        // A Dialogue line with only four fields is skipped. A Comment line becomes a cue and takes
        // a number, so "said" is cue 2.
        QTest::newRow("short line skipped, comment counted")
            << head + "Dialogue: 0,0:00:01.00,0:00:02.00,Default\n"
                      "Comment: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,note\n"
                      "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,said\n"
            << true << QStringList{"1 1000-2000 note", "2 3000-4000 said"};
        // Unreadable times become -1 instead of failing the file, so "1 -1--1 t" means begin -1
        // and end -1. Both the five-field time and the huge hour count on the second line take
        // this path.
        QTest::newRow("unreadable times are -1")
            << head + "Dialogue: 0,x,0:00:02,Default,,0,0,0,,t\nDialogue: 0,0:0:1.5.0,9999999:0:0.0,S,,0,0,0,,u\n"
            << true << QStringList{"1 -1--1 t", "2 -1--1 u"};
        // Unlike a truncated .srt timing line, a cut-off last Dialogue is simply dropped and the
        // file still loads.
        QTest::newRow("truncated") << head + "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,ok\nDialogue: 0,0:0"
                                   << true << QStringList{"1 1000-2000 ok"};
    }
    void parseAss() { CheckParse(QStringLiteral("sub.ass")); }

    // The format follows the file name's ending in any letter case; a file
    // that cannot be opened counts as loaded without cues; a file too large
    // for a subtitle is refused.
    void loadByName_data() {
        QTest::addColumn<QString>("name");
        // A size of 0 creates no file at all. A positive size creates a file of that many zero
        // bytes.
        QTest::addColumn<qint64>("size");   // -1: a valid one-cue file of the name's format
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("count");
        QTest::newRow("upper-case .SRT") << "a.SRT" << qint64(-1) << true << 1;
        QTest::newRow("mixed-case .Ass") << "a.Ass" << qint64(-1) << true << 1;
        QTest::newRow("unknown ending") << "a.txt" << qint64(-1) << false << 0;
        QTest::newRow("missing file") << "missing.srt" << qint64(0) << true << 0;
        // One byte over the limit is enough to refuse the file.
        QTest::newRow("too large") << "big.srt" << Lyrics::kMaxFileBytes + 1 << false << 0;
    }
    void loadByName() {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(bool, loaded);
        QFETCH(int, count);
        QString path = m_dir.filePath(name);
        if (size < 0) {
            // Names ending in "ss" in any case get the .ass body and all others get the .srt body.
            // "a.txt" therefore carries valid .srt content and still fails, because only its
            // ending is wrong.
            const bool ass = name.endsWith(QLatin1String("ss"), Qt::CaseInsensitive);
            Write(name, ass ? QByteArray("[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,,x\n")
                            : QByteArray("1\n00:00:01,000 --> 00:00:02,000\nx\n"));
        } else if (size > 0) {
            QFile file(path);
            // resize fills the file with zero bytes without writing its content from memory.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
        }
        store()->Load(path);
        QCOMPARE(store()->IsLoad(), loaded);
        QCOMPARE(store()->GetItems().size(), count);
        // The name is recorded whether the load succeeds, fails or finds no file.
        QCOMPARE(store()->GetFileName(), path);
    }

    // Load keeps the subtitle file id and clears the offset; Reset clears all.
    void loadAndReset() {
        const QString path = Write(QStringLiteral("keep.srt"), "1\n00:00:01,000 --> 00:00:02,000\nx\n");
        store()->SetSubtitleFileId(QStringLiteral("fid1"));
        store()->SetTimeOffset(-1500);
        store()->Load(path);
        QCOMPARE(store()->GetSubtitleFileId(), QStringLiteral("fid1"));
        // An offset of -1500 set before Load reads back as 0 afterwards, while the id set before
        // it survives.
        QCOMPARE(store()->GetTimeOffset(), 0);
        QVERIFY(store()->IsLoad());

        store()->SetTimeOffset(700);
        store()->Reset();
        QVERIFY(!store()->IsLoad());
        QVERIFY(store()->GetItems().isEmpty());
        QVERIFY(store()->GetFileName().isEmpty());
        QVERIFY(store()->GetSubtitleFileId().isEmpty());
        QCOMPARE(store()->GetTimeOffset(), 0);
        // The text is preset so that an empty result proves GetContent cleared it rather than
        // leaving it untouched.
        QString content = QStringLiteral("stale");
        store()->GetContent(1500, content);
        QVERIFY(content.isEmpty());
    }

    // The lookup file's cues are B at 1000–3000, C at 2000–4000 and A at 5000–6000. With an
    // offset, each cue shows from begin+offset to end+offset, both ends included.
    void getContent_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("time");
        QTest::addColumn<QString>("content");
        QTest::newRow("at begin") << 0 << 5000 << "A";
        // The end is inclusive: 6000 still shows A, while 6001 does not.
        QTest::newRow("at end") << 0 << 6000 << "A";
        QTest::newRow("after end") << 0 << 6001 << "";
        QTest::newRow("before begin") << 0 << 4999 << "";
        // At 2500 both B and C cover the time, and the cue earlier in the file wins.
        QTest::newRow("overlap: earlier cue wins") << 0 << 2500 << "B";
        QTest::newRow("overlap: later cue alone") << 0 << 3500 << "C";
        // With -2000, A moves to 3000–4000: 5000−2000 = 3000 and 6000−2000 = 4000. Its old time of
        // 5500 then shows nothing.
        QTest::newRow("offset -2000 at begin") << -2000 << 3000 << "A";
        QTest::newRow("offset -2000 at end") << -2000 << 4000 << "A";
        QTest::newRow("offset -2000 after end") << -2000 << 4001 << "";
        QTest::newRow("offset -2000 original time") << -2000 << 5500 << "";
        // With +1000, A covers 6000–7000, so 7000 is its inclusive end.
        QTest::newRow("offset +1000") << 1000 << 7000 << "A";
        // At the extreme offsets, A would sit at 5000+INT_MAX, past the int range. Both extremes
        // must show nothing.
        QTest::newRow("largest offset") << INT_MAX << INT_MAX << "";
        QTest::newRow("smallest offset") << INT_MIN << INT_MIN << "";
    }
    void getContent() {
        QFETCH(int, offset);
        QFETCH(int, time);
        QFETCH(QString, content);
        store()->Load(Write(QStringLiteral("lookup.srt"), "1\n00:00:01,000 --> 00:00:03,000\nB\n\n"
                                                           "2\n00:00:02,000 --> 00:00:04,000\nC\n\n"
                                                           "3\n00:00:05,000 --> 00:00:06,000\nA\n"));
        store()->SetTimeOffset(offset);
        // The text is preset so that the empty expected rows prove it was cleared.
        QString got = QStringLiteral("stale");
        store()->GetContent(time, got);
        QCOMPARE(got, content);
    }

    // A file whose first cue starts at 0 ms shows that cue from the start.
    void cueAtStartShows() {
        store()->Load(Write(QStringLiteral("start.srt"), "1\n00:00:00,000 --> 00:00:02,000\nfirst\n\n"
                                                          "2\n00:00:03,000 --> 00:00:04,000\nsecond\n"));
        QVERIFY(store()->IsLoad());
        QString got;
        for (int t : {0, 2000}) {
            store()->GetContent(t, got);
            QCOMPARE(got, QStringLiteral("first"));
        }
        // 2001 lies after the first cue ends and before the second begins at 3000.
        store()->GetContent(2001, got);
        QVERIFY(got.isEmpty());
        store()->GetContent(-1, got);   // nothing open
        QVERIFY(got.isEmpty());
    }

    // Cues of a failed file stay listed but never show; an .ass cue with an
    // unreadable time never shows, whatever the offset.
    void hiddenCues() {
        QString got;
        // The "broken" line makes the file fail after cue 1. Cue 1 stays listed, yet 2000, well
        // inside its 1000–3000, shows nothing.
        store()->Load(Write(QStringLiteral("fail.srt"), "1\n00:00:01,000 --> 00:00:03,000\nB\n\n2\nbroken\n"));
        QCOMPARE(store()->GetItems().size(), 1);
        store()->GetContent(2000, got);
        QVERIFY(got.isEmpty());

        store()->Load(Write(QStringLiteral("bad.ass"), "[Events]\nDialogue: 0,x,y,D,,0,0,0,,never\n"));
        QVERIFY(store()->IsLoad());
        for (int offset : {0, 1, 5000}) {
            store()->SetTimeOffset(offset);
            // The times checked sit just around each offset, and -1 is included. With begin and
            // end both -1, no shift may let the cue show.
            for (int t : {-1, 0, offset - 1, offset}) {
                store()->GetContent(t, got);
                QVERIFY(got.isEmpty());
            }
        }
    }

    // The in-memory entry point parses as the file loader does.
    void loadBytes() {
        // The format comes from the given name in any letter case, and that name is stored as the
        // file name though no file exists.
        store()->LoadBytes(QStringLiteral("mem.ASS"),
                           QByteArray(kAssHead) + "Dialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,,mem\n");
        QVERIFY(store()->IsLoad());
        QCOMPARE(Cues(), QStringList{"1 1000-2000 mem"});
        QCOMPARE(store()->GetFileName(), QStringLiteral("mem.ASS"));
        // An unknown ending fails here, even right after a successful load, so IsLoad does not
        // carry over.
        store()->LoadBytes(QStringLiteral("mem.vtt"), "WEBVTT\n");
        QVERIFY(!store()->IsLoad());
    }
};

// The generated main uses only a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestLyrics)
#include "tst_lyrics.moc"
