// What the cuts of a file's sessions tell of its host: each row is a run of
// sessions as the player opens them, and for each cut whether the session
// goes on or gives out, with the pause before the next reopening. Steps:
// "open F" (a session of file F; "open -" one of a local file), "cut S
// resume P" / "cut S out P" (a transfer cut with the media read to S
// seconds, "-" nothing; then the verdict and the pause in seconds), "end"
// (the session's input came to its real end), "pause P" (the pause without
// a cut).
#include "cuthistory.h"

#include <QtTest>

class TestCutHistory : public QObject {
    Q_OBJECT

private slots:
    void sessions_data();
    void sessions();
};

void TestCutHistory::sessions_data() {
    QTest::addColumn<QString>("steps");
    QTest::newRow("each reopening further on: never given out")
        << "open a, cut 3 resume 1, open a, cut 6 resume 1, open a, cut 9 resume 1, open a, cut 12 resume 1, "
           "open a, cut 15 resume 1, open a, cut 18 resume 1";
    QTest::newRow("three reopenings no further: given out")
        << "open a, cut 12 resume 1, open a, cut 12 resume 2, open a, cut 12.5 resume 4, open a, cut 11 out 4";
    QTest::newRow("a second or less further each time is no further")
        << "open a, cut 12 resume 1, open a, cut 13 resume 2, open a, cut 14 resume 4, open a, cut 15 out 4";
    QTest::newRow("progress starts the count again")
        << "open a, cut 12 resume 1, open a, cut 12 resume 2, open a, cut 12 resume 4, open a, cut 15 resume 1, "
           "open a, cut 15 resume 2, open a, cut 15 resume 4, open a, cut 15 out 4";
    QTest::newRow("a session counts once, however often it is cut")
        << "open a, cut 12 resume 1, open a, cut 12 resume 2, cut 12 resume 2, cut 12 resume 2, "
           "open a, cut 12 resume 4, cut 12 resume 4, open a, cut 12 out 4";
    QTest::newRow("the next reopening is measured against the session's last cut")
        << "open a, cut 12 resume 1, open a, cut 16 resume 1, cut 8 resume 1, open a, cut 11 resume 1";
    QTest::newRow("nothing read is no further")
        << "open a, cut 12 resume 1, open a, cut - resume 2, open a, cut - resume 4, open a, cut - out 4";
    QTest::newRow("a reopening of the first session that read nothing gets further")
        << "open a, cut - resume 1, open a, cut 2 resume 1";
    QTest::newRow("another file's cut starts afresh")
        << "open a, cut 12 resume 1, open a, cut 12 resume 2, open b, cut 5 resume 1, open a, cut 12 resume 1, "
           "open a, cut 12 resume 2";
    QTest::newRow("another file opened without a cut changes nothing")
        << "open a, cut 12 resume 1, open a, cut 12 resume 2, open b, pause 0, open a, cut 12 resume 4";
    QTest::newRow("an end forgets the file's cuts")
        << "open a, cut 12 resume 1, open a, cut 12 resume 2, open a, end, pause 0, open a, cut 12 resume 1";
    QTest::newRow("given out, the next open starts afresh")
        << "open a, cut 12 resume 1, open a, cut 12 resume 2, open a, cut 12 resume 4, open a, cut 12 out 4, "
           "cut 12 out 4, open a, cut 12 resume 1, open a, cut 12 resume 2";
    QTest::newRow("a local file is never counted")
        << "open -, cut 12 resume 0, open -, cut 12 resume 0, open -, cut 12 resume 0, open -, cut 12 resume 0";
    QTest::newRow("no pause before a session is cut") << "pause 0, open a, pause 0, cut 12 resume 1, open a, pause 0";
    // Timestamps that jump years back or ahead: no overflow.
    QTest::newRow("a reach years past the last is further") << "open a, cut -9e12 resume 1, open a, cut 9e12 resume 1";
}

void TestCutHistory::sessions() {
    QFETCH(QString, steps);
    CutHistory cuts;
    int n = 0;
    for (const QString& step : steps.split(QStringLiteral(", "))) {
        ++n;
        const QStringList w = step.split(QLatin1Char(' '));
        const QString where = QStringLiteral("step %1 (%2)").arg(n).arg(step);
        if (w[0] == QLatin1String("open")) {
            cuts.Opened(w[1] == QLatin1String("-") ? QString() : w[1]);
        } else if (w[0] == QLatin1String("end")) {
            cuts.Ended();
        } else if (w[0] == QLatin1String("pause")) {
            QCOMPARE(cuts.PauseMs(), w[1].toInt() * 1000);
        } else {
            QCOMPARE(w.size(), 4);
            const qint64 reachUs = w[1] == QLatin1String("-") ? INT64_MIN : qint64(w[1].toDouble() * 1e6);
            const CutHistory::Verdict verdict = cuts.Cut(reachUs);
            const bool out = w[2] == QLatin1String("out");
            QVERIFY2((verdict == CutHistory::Verdict::GivesOut) == out, qPrintable(where));
            QVERIFY2(cuts.PauseMs() == w[3].toInt() * 1000,
                     qPrintable(QStringLiteral("%1: %2 ms").arg(where).arg(cuts.PauseMs())));
        }
    }
}

QTEST_APPLESS_MAIN(TestCutHistory)
#include "tst_cuthistory.moc"
