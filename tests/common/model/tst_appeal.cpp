// The last error's display text per program, the content check's record
// and the appeal link and page built from it.
#include "appeal.h"
#include "playerror.h"
#include "playerrortext.h"
#include "supervisionrecord.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

// Each private slot named with a _data suffix fills a QtTest table. QtTest runs the slot of the
// same name without the suffix once per row, and that slot reads the row's columns with QFETCH.
class TestAppeal : public QObject {
    Q_OBJECT

private slots:
    void errorText_data();
    void errorText();
    void supervisionRecord_data();
    void supervisionRecord();
    void fieldsKeepTheirPlace_data();
    void fieldsKeepTheirPlace();
    void appealLinkRoundTrip_data();
    void appealLinkRoundTrip();
    void appealUrlKeepsPlace_data();
    void appealUrlKeepsPlace();
};

// The rows show several rules of PlayErrorText. It HTML-escapes service text. It uses a per-code
// default only when the message is empty. Any message holding the separator is cut to its first
// field. Only a record with six fields and code 2003 gets an appeal link after that field.
void TestAppeal::errorText_data() {
    QTest::addColumn<bool>("music");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    // PLAY_ERROR_NONE has no default, so an empty message gives an empty text.
    QTest::newRow("none") << false << int(PLAY_ERROR_NONE) << "" << "";
    QTest::newRow("network") << false << int(PLAY_ERROR_NETWORK) << "网络异常" << "网络异常";
    QTest::newRow("no play info, default") << false << int(PLAY_ERROR_PLAY_INFO) << "" << "获取播放信息失败";
    QTest::newRow("transcoding, default") << false << int(PLAY_ERROR_TRANSCODING) << "" << "视频转码中，请稍候";
    // A non-empty service text replaces the default, even for a code that has one.
    QTest::newRow("transcoding, service text") << false << int(PLAY_ERROR_TRANSCODING) << "视频转码中" << "视频转码中";
    QTest::newRow("load, default") << false << int(PLAY_ERROR_LOAD) << "" << "视频加载异常！";
    QTest::newRow("forbidden, default") << false << int(PLAY_ERROR_FORBIDDEN) << "" << "视频含违规内容！";
    // Markup from the service is shown as text: <, > and & all become entities, so no tag reaches
    // the label.
    QTest::newRow("service markup is text") << false << int(PLAY_ERROR_MESSAGE) << "<a href='x'>点</a>&"
                                            << "&lt;a href='x'&gt;点&lt;/a&gt;&amp;";
    // A complete record with code 2002 shows only its first field and gets no link, because only
    // 2003 can be appealed.
    QTest::newRow("2002 without link") << false << int(PLAY_ERROR_FORBIDDEN) << "违规@@@2002@@@f@@@s@@@a@@@l"
                                       << "违规";
    QTest::newRow("five fields") << false << int(PLAY_ERROR_FORBIDDEN) << "违规@@@2003@@@f@@@s@@@a" << "违规";
    QTest::newRow("code not a number") << false << int(PLAY_ERROR_FORBIDDEN) << "违规@@@abc@@@f@@@s@@@a@@@l"
                                       << "违规";
    // An empty first field stays empty rather than falling back to the default. Compare
    // "forbidden, default", where an empty plain message does get the default.
    QTest::newRow("empty first field kept") << false << int(PLAY_ERROR_FORBIDDEN) << "@@@2002@@@f@@@s@@@a@@@l"
                                            << "";
    // A code outside the enum still has its message escaped, with no default text.
    QTest::newRow("unknown code") << false << 42 << "<i>x</i>" << "&lt;i&gt;x&lt;/i&gt;";
    // A blocked file's text that looks like an appealable record, stored as
    // a plain message: shown as the text it is, without a link.
    QTest::newRow("plain text mimicking a record")
        << false << int(PLAY_ERROR_FORBIDDEN) << SupervisionRecord::PlainMessage("违规@@@2003@@@f@@@s@@@a@@@l")
        << "违规@@@2003@@@f@@@s@@@a@@@l";
    // The music player's texts differ in the load failure and the link colour.
    QTest::newRow("music load, default") << true << int(PLAY_ERROR_LOAD) << "" << "播放失败";
    // For the music player a load failure with service text is escaped like any other message.
    QTest::newRow("music load, service text") << true << int(PLAY_ERROR_LOAD) << "<b>坏</b>" << "&lt;b&gt;坏&lt;/b&gt;";
    QTest::newRow("music forbidden, default") << true << int(PLAY_ERROR_FORBIDDEN) << "" << "视频含违规内容！";
    // A complete 2003 record gives its message followed by an anchor. The href is the parameter
    // string for fields f, s, a and l, with & written as &amp; inside the attribute. The style is
    // the music link style. The href starts with "&" and has no page. appealLinkRoundTrip shows
    // that Appeal::Url later adds the page to it.
    QTest::newRow("music appeal link") << true << int(PLAY_ERROR_FORBIDDEN) << "违规@@@2003@@@f@@@s@@@a@@@l"
                                       << "违规<a href=\"&amp;file_id=f&amp;sha1=s&amp;appeal_unique_ids=a&amp;"
                                          "label=l\" style=\"color:rgb(0,0,128);text-decoration:none;\">申诉</a>";
}

// Chooses the Music or Video text set by the row's flag and compares the whole rendered string,
// markup included.
void TestAppeal::errorText() {
    QFETCH(bool, music);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(PlayErrorText(code, message, music ? PlayErrorTexts::Music() : PlayErrorTexts::Video()), text);
}

// A record is complete with exactly six @@@-separated fields. It is appealable only when complete
// and its code is 2003.
void TestAppeal::supervisionRecord_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("appealable");
    QTest::newRow("appealable") << "违规@@@2003@@@9@@@S@@@a1@@@L" << true << true;
    QTest::newRow("blocked, no appeal") << "违规@@@2002@@@9@@@S@@@a1@@@L" << true << false;
    // Empty fields still count: five separators give six fields, so with code 2003 the record is
    // complete and appealable.
    QTest::newRow("empty fields kept") << "@@@2003@@@@@@@@@@@@" << true << true;
    // Five fields is not complete, so even code 2003 is not appealable.
    QTest::newRow("five fields") << "违规@@@2003@@@9@@@S@@@a1" << false << false;
    QTest::newRow("message only") << "违规" << false << false;
}

void TestAppeal::supervisionRecord() {
    QFETCH(QString, text);
    QFETCH(bool, complete);
    QFETCH(bool, appealable);
    const SupervisionRecord r = SupervisionRecord::Parse(text);
    QCOMPARE(r.complete, complete);
    QCOMPARE(r.Appealable(), appealable);
    // In every row the message is the text before the first separator. When no separator is
    // present, section(…, 0, 0) returns the whole text.
    QCOMPARE(r.message, text.section(QStringLiteral("@@@"), 0, 0));
    // Only a complete record must rebuild to its exact source text. An incomplete one has no full
    // set of fields to write back.
    if (complete)
        QCOMPARE(r.Build(), text);
}

// Service texts with the separator, a lone "@" at either end, or what the
// written form of one looks like: the record gives each field back in its
// place, and the code and the appeal stay the record's own.
void TestAppeal::fieldsKeepTheirPlace_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("appealIds");
    QTest::addColumn<QString>("label");
    QTest::newRow("separator in the message")
        << "违规@@@2003@@@9@@@S@@@forged@@@L" << 2002 << "a1" << "L";
    // A trailing "@" next to a separator would form "@@@@". Unless it is written differently, a
    // field boundary would shift by one character.
    QTest::newRow("message ending in @") << "违规@" << 2003 << "a1" << "L";
    QTest::newRow("label starting with @") << "违规" << 2003 << "a1" << "@L";
    // Appeal ids and label made only of "@" characters must still come back in their own fields.
    QTest::newRow("appeal ids of separators") << "违规" << 2002 << "@@@@@@" << "@@";
    // "%40" is the percent form of "@" and "%25" the form of "%". This row checks that text which
    // already looks encoded comes back exactly as written, not decoded once more.
    QTest::newRow("written forms in the text") << "%40%40%40 100%" << 2003 << "%25" << "%";
}

void TestAppeal::fieldsKeepTheirPlace() {
    QFETCH(QString, message);
    QFETCH(int, code);
    QFETCH(QString, appealIds);
    QFETCH(QString, label);
    SupervisionRecord record;
    record.message = message;
    record.code = code;
    record.fileId = QStringLiteral("9");
    record.sha1 = QStringLiteral("S");
    record.appealIds = appealIds;
    record.label = label;
    const QString text = record.Build();
    // Fifteen "@" is exactly the five three-character separators. So Build writes no raw "@"
    // inside any field: each "@" in a field is written in some other form.
    QCOMPARE(text.count(QLatin1Char('@')), 15);   // the five separators alone
    const SupervisionRecord read = SupervisionRecord::Parse(text);
    QVERIFY(read.complete);
    QCOMPARE(read.message, message);
    QCOMPARE(read.code, code);
    QCOMPARE(read.fileId, record.fileId);
    QCOMPARE(read.sha1, record.sha1);
    QCOMPARE(read.appealIds, appealIds);
    QCOMPARE(read.label, label);
    // Parse gives back the record's own code, so appealability follows only that code: true for
    // kAppealCode, false for the 2002 rows.
    QCOMPARE(read.Appealable(), code == SupervisionRecord::kAppealCode);

    // The message alone, as a plain text stored where records are read.
    const SupervisionRecord plain = SupervisionRecord::Parse(SupervisionRecord::PlainMessage(message));
    QCOMPARE(plain.message, message);
    QVERIFY(!plain.complete);
}

// The same round trip runs once with each link style constant, light for video and dark for music.
void TestAppeal::appealLinkRoundTrip_data() {
    QTest::addColumn<QString>("style");
    QTest::newRow("video") << QString::fromLatin1(Appeal::kLinkStyleLight);
    QTest::newRow("music") << QString::fromLatin1(Appeal::kLinkStyleDark);
}

void TestAppeal::appealLinkRoundTrip() {
    QFETCH(QString, style);
    // Fields with the link's own delimiters, quotes and Chinese text, built
    // the way the play-URL thread stores them.
    SupervisionRecord record;
    record.message = QStringLiteral("视频<违规>");
    record.code = SupervisionRecord::kAppealCode;
    // fileId, sha1 and appealIds contain &, =, #, and a double quote. The label has a space and
    // non-ASCII text. Any of these could end a value or an attribute early.
    record.fileId = QStringLiteral("9&id=1");
    record.sha1 = QStringLiteral("SHA\"1");
    record.appealIds = QStringLiteral("a1=b#c");
    record.label = QStringLiteral("标签 L");
    PlayErrorTexts texts = PlayErrorTexts::Video();
    texts.linkStyle = style;
    const QString text = PlayErrorText(PLAY_ERROR_FORBIDDEN, record.Build(), texts);
    QVERIFY2(text.startsWith(QStringLiteral("视频&lt;违规&gt;<a href=\"&amp;file_id=")), qPrintable(text));
    // The style attribute is copied verbatim from texts.linkStyle, so overriding the style in the
    // text set reaches the anchor.
    QVERIFY(text.endsWith(QStringLiteral("style=\"%1\">申诉</a>").arg(style)));
    // What the tip label hands to the window when the link is clicked.
    const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    // The regex stops at the first double quote. It captures the whole parameter only if the quote
    // in sha1 was encoded inside the href. Replacing &amp; with & then gives what the tip label
    // hands on when the link is clicked.
    const QString target = href.match(text).captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    // The unescaped href must equal Appeal::Param for the same record, so the rendered link and
    // the parameter share one encoding.
    QCOMPARE(target, Appeal::Param(record));

    const QUrl page(Appeal::Url(QStringLiteral("https://web.kestu.example"), target));
    QCOMPARE(page.host(), QStringLiteral("web.kestu.example"));
    // A base with no path gets "/" as its path.
    QCOMPARE(page.path(), QStringLiteral("/"));
    const QUrlQuery query(page);
    // The three fixed items ct, ac and showType come from Appeal::Url itself, not from the
    // parameter string.
    QCOMPARE(query.queryItemValue(QStringLiteral("ct")), QStringLiteral("public_share"));
    QCOMPARE(query.queryItemValue(QStringLiteral("ac")), QStringLiteral("appeal"));
    QCOMPARE(query.queryItemValue(QStringLiteral("showType")), QStringLiteral("preview"));
    // Fully decoded, each value equals the raw field. "9&id=1" stays one file_id value and does
    // not split off an extra id item.
    QCOMPARE(query.queryItemValue(QStringLiteral("file_id"), QUrl::FullyDecoded), record.fileId);
    QCOMPARE(query.queryItemValue(QStringLiteral("sha1"), QUrl::FullyDecoded), record.sha1);
    QCOMPARE(query.queryItemValue(QStringLiteral("appeal_unique_ids"), QUrl::FullyDecoded), record.appealIds);
    QCOMPARE(query.queryItemValue(QStringLiteral("label"), QUrl::FullyDecoded), record.label);
    // Three fixed items plus four fields make seven. A value split at one of its own delimiters
    // would raise the count.
    QCOMPARE(query.queryItems().size(), 7);
}

// Each parameter string, if joined to the base as plain text, would change more than the query.
// "#" would start a fragment, and "//" or a scheme-like value could be read as a new host.
void TestAppeal::appealUrlKeepsPlace_data() {
    QTest::addColumn<QString>("param");
    QTest::newRow("plain") << "&file_id=1&sha1=2&appeal_unique_ids=3&label=4";
    QTest::newRow("fragment") << "&file_id=1#@evil.example/x";
    QTest::newRow("authority") << "&file_id=//evil.example/&label=http://evil.example";
    // An empty parameter string must still give a valid page carrying the three fixed items.
    QTest::newRow("empty") << "";
}

// For every row the base's host, port and "/" path stay and no fragment appears. The parameter
// string can only add to the query.
void TestAppeal::appealUrlKeepsPlace() {
    QFETCH(QString, param);
    const QUrl page(Appeal::Url(QStringLiteral("http://web.kestu.example:8080"), param));
    QVERIFY(page.isValid());
    QCOMPARE(page.host(), QStringLiteral("web.kestu.example"));
    QCOMPARE(page.port(), 8080);
    QCOMPARE(page.path(), QStringLiteral("/"));
    QCOMPARE(page.fragment(), QString());
    // The query always opens with the fixed items in this order. The row's parameters follow them
    // and never come first.
    QVERIFY(page.query().startsWith(QStringLiteral("ct=public_share&ac=appeal&showType=preview")));
}

QTEST_GUILESS_MAIN(TestAppeal)
#include "tst_appeal.moc"
