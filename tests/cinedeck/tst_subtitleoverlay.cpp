// The subtitle overlay of the player window against cues made to break it,
// read by the subtitle parser from a file: 20,000 rows, a 200 KB garbled
// line, a 12 MB line. Each is laid out within the picture, with no more
// rows than fit between the bars and no more characters than those rows
// hold (what the window lays out, and so its cost, stays bounded), and the
// next cue shows in its usual single row inside the picture. A cue that
// fits is shown as it is.
#include "lyrics.h"
#include "lyricwnd.h"
#include "player.h"
#include "playerexit.h"
#include "subtitlesettingsfile.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr int kFontSize = 25;                // the default subtitle size
constexpr int kRowHeight = kFontSize + 20;   // one row of the overlay
constexpr int kTitleBar = 56;
constexpr int kBelowPicture = 65;   // the transport bar's band and gap at the bottom

// An SRT file of the cue `text` from 1 to 2 s and "下一句" from 3 to 4 s.
QByteArray Srt(const QByteArray& text) {
    return "1\n00:00:01,000 --> 00:00:02,000\n" + text + "\n\n2\n00:00:03,000 --> 00:00:04,000\n下一句\n";
}

QByteArray ManyRows(int rows) {
    QByteArray text;
    for (int i = 0; i < rows; ++i)
        text += QStringLiteral("第%1行\n").arg(i).toUtf8();
    text.chop(1);
    return text;
}

// Bytes of no encoding, with neither line ends nor the parser's markup.
QByteArray Garbled(int size) {
    QRandomGenerator random(42);
    QByteArray text(size, '\0');
    for (char& c : text) {
        do {
            c = static_cast<char>(random.bounded(1, 256));
        } while (c == '\n' || c == '\r' || c == '{' || c == '}' || c == '<' || c == '>');
    }
    return text;
}

QByteArray LongLine(int size) {
    const QByteArray words("subtitle words without end ");
    QByteArray text;
    text.reserve(size);
    while (text.size() < size)
        text += words;
    return text;
}
}   // namespace

class TestSubtitleOverlay : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Whether the overlay is inside the picture: below the title bar, its
    // last row above the transport bar, no wider than the window; `where`
    // tells where it is.
    static bool InPicture(const Player& window, const CLyricWnd* overlay, QString& where) {
        const QRect r = overlay->geometry();
        where = QStringLiteral("overlay at %1,%2 %3x%4 in %5x%6")
                    .arg(r.x())
                    .arg(r.y())
                    .arg(r.width())
                    .arg(r.height())
                    .arg(window.width())
                    .arg(window.height());
        return r.top() >= kTitleBar && r.bottom() < window.height() - kBelowPicture && r.left() >= 0 &&
               r.right() < window.width();
    }

    // The cue at `ms` of the loaded file, handed to the window as the
    // transport bar's refresh hands it.
    static QString ShowAt(Player& window, int ms) {
        QString cue;
        Lyrics::getInstance()->GetContent(ms, cue);
        window.ShowLyrics(cue, false);
        return cue;
    }

private slots:
    void initTestCase() {
        PlayerExit::SetEndProcess(false);
        QVERIFY(m_dir.isValid());
        QVERIFY(SubtitleSettingsFile::Replace({}));
    }

    void cleanup() {
        Lyrics::getInstance()->Reset();
    }

    void hostileCue_data() {
        QTest::addColumn<QByteArray>("cue");
        QTest::newRow("20,000 rows") << ManyRows(20000);
        QTest::newRow("200 KB garbled line") << Garbled(200 * 1024);
        QTest::newRow("12 MB line") << LongLine(12 * 1024 * 1024);
    }

    void hostileCue() {
        QFETCH(QByteArray, cue);
        const QString path = m_dir.filePath(QStringLiteral("cue.srt"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(Srt(cue)), Srt(cue).size());
        }
        Lyrics::getInstance()->Load(path);
        QVERIFY(Lyrics::getInstance()->IsLoad());

        Player window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* overlay = window.findChild<CLyricWnd*>();
        QVERIFY(overlay);
        const int W = window.width();
        const int H = window.height();
        const int roomRows = (H - kTitleBar - kBelowPicture) / kRowHeight;

        QString where;
        const QString big = ShowAt(window, 1500);
        QVERIFY(big.size() > 10000);
        QVERIFY2(InPicture(window, overlay, where), qPrintable(where));
        QVERIFY(overlay->height() <= roomRows * kRowHeight);
        // What is laid out: no more lines than rows, no more characters
        // than the rows hold at one pixel a character.
        const QString laidOut = overlay->text();
        QVERIFY(!laidOut.isEmpty());
        QVERIFY2(laidOut.count(QLatin1Char('\n')) < roomRows, qPrintable(QString::number(laidOut.count('\n'))));
        QVERIFY2(laidOut.size() <= roomRows * W, qPrintable(QString::number(laidOut.size())));
        QVERIFY(big.startsWith(laidOut.left(8)));

        // The next cue shows in one row, within the picture (a file that
        // is no UTF-8 is read in another encoding: its text differs).
        const QString next = ShowAt(window, 3500);
        QVERIFY(!next.isEmpty() && next.size() < 10);
        QCOMPARE(overlay->text(), next);
        QCOMPARE(overlay->height(), kRowHeight);
        QVERIFY2(InPicture(window, overlay, where), qPrintable(where));
        QVERIFY(overlay->isVisible());

        // So does a cue after the next video's start (no subtitle between).
        window.ShowLyrics(QString(), false);
        window.ShowLyrics(QStringLiteral("新视频的字幕"), false);
        QCOMPARE(overlay->height(), kRowHeight);
        QVERIFY2(InPicture(window, overlay, where), qPrintable(where));
    }

    // A cue that fits is laid out whole, line breaks and all.
    void fittingCueWhole() {
        Player window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* overlay = window.findChild<CLyricWnd*>();
        const QString cue = QStringLiteral("第一行\n\n第二行");
        window.ShowLyrics(cue, false);
        QCOMPARE(overlay->text(), cue);
        QCOMPARE(overlay->height(), 2 * kRowHeight);
        QString where;
        QVERIFY2(InPicture(window, overlay, where), qPrintable(where));
    }
};

QTEST_MAIN(TestSubtitleOverlay)
#include "tst_subtitleoverlay.moc"
