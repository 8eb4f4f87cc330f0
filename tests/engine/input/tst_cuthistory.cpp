// What the cuts of a file's sessions tell of its host: each row is a run of
// sessions as the player opens them, and for each cut whether the session
// goes on or gives out, with the pause before the next reopening. Steps:
// "open F" (a session of file F; "open -" one of a local file), "cut S
// resume P" / "cut S out P" (a transfer cut with the media read to S
// seconds, "-" nothing; then the verdict and the pause in seconds), "end"
// (the session's input came to its real end), "pause P" (the pause without
// a cut). The outages of the network: "at T" (the clock, in seconds),
// "stop S" (the session stopped short, its media read to S), "unanswered S
// resume P" (a transfer whose request the network gave no answer, at the
// place S), "noanswer resume P" / "noanswer out P" (the session's open got
// no answer from the network; "noanswer!" counts a first open too).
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

    QTest::newRow("an outage is waited out for two minutes from the stall, the pauses doubling up to 15 s")
        << "open a, cut 12 resume 1, at 10, stop 12, open a, at 11, noanswer resume 2, open a, at 14, "
           "noanswer resume 4, open a, at 20, noanswer resume 8, open a, at 29, noanswer resume 15, open a, "
           "at 45, noanswer resume 15, open a, at 129, noanswer resume 15, open a, at 130, noanswer out 15";
    QTest::newRow("byte ranges the network does not answer count in the outage, never as no further")
        << "open a, cut 12 resume 1, at 10, stop 12, open a, at 11, unanswered 12 resume 2, open a, at 14, "
           "unanswered 12 resume 4, open a, unanswered 12 resume 8, open a, noanswer resume 15, open a, at 129, "
           "unanswered 12 resume 15, open a, at 131, unanswered 12 out 15";
    QTest::newRow("a session that reads further ends the outage; the next is timed from its own stall")
        << "open a, cut 12 resume 1, at 10, stop 12, open a, at 11, noanswer resume 2, open a, at 100, stop 40, "
           "pause 0, open a, at 101, noanswer resume 2, open a, at 219, noanswer resume 4, open a, at 221, "
           "noanswer out 8";
    // A reopening that played on, then a seek the network left unanswered:
    // an outage of its own, from that cut, its pauses from 2 s.
    QTest::newRow("after an outage ridden out, a seek unanswered further on begins an outage of its own")
        << "open a, cut 12 resume 1, at 10, stop 12, open a, at 11, noanswer resume 2, open a, at 14, "
           "noanswer resume 4, open a, at 100, unanswered 84 resume 2, stop 84, open a, at 103, noanswer resume 4, "
           "open a, at 219, noanswer resume 8, open a, at 220, noanswer out 15";
    // The same when the reopening played on and the seek went back before
    // the place of the last cut ("read": how far the session had read).
    QTest::newRow("after an outage ridden out, a seek unanswered back before its cut begins an outage of its own")
        << "open a, cut 12 resume 1, at 10, stop 12, open a, at 11, noanswer resume 2, open a, at 14, "
           "noanswer resume 4, open a, read 84, at 100, unanswered 6 resume 2, open a, at 103, noanswer resume 4, "
           "open a, at 219, noanswer resume 8, open a, at 220, noanswer out 15";
    QTest::newRow("long after a stall without an outage, a seek unanswered further on is timed from itself")
        << "open a, cut 12 resume 1, at 10, stop 12, open a, at 300, unanswered 84 resume 2, open a, "
           "noanswer resume 4, open a, at 421, noanswer out 8";
    QTest::newRow("a host that answers ends the outage, and counts as no further")
        << "open a, cut 12 resume 1, at 10, stop 12, open a, noanswer resume 2, open a, at 200, cut 12 resume 2, "
           "open a, cut 12 resume 4, open a, cut 12 out 4";
    QTest::newRow("a session counts once in an outage")
        << "open a, cut 12 resume 1, stop 12, open a, unanswered 12 resume 2, unanswered 12 resume 2, "
           "open a, noanswer resume 4";
    QTest::newRow("a first open the network does not answer is no outage")
        << "open a, at 10, noanswer resume 0, open a, at 200, noanswer resume 0";
    QTest::newRow("a first open is one when asked: the window from its failure")
        << "open a, at 10, noanswer! resume 2, open a, at 12, noanswer resume 4, open a, at 129, noanswer resume 8, "
           "open a, at 130, noanswer out 15";
    QTest::newRow("given out in an outage, the next open starts afresh")
        << "open a, cut 12 resume 1, at 0, stop 12, open a, at 125, noanswer out 2, open a, cut 12 resume 1";
    QTest::newRow("the outage of another file is not this one's")
        << "open a, cut 12 resume 1, at 0, stop 12, open a, noanswer resume 2, open b, at 200, noanswer resume 0, "
           "open b, cut 5 resume 1, stop 5, open b, at 300, noanswer resume 2";
}

void TestCutHistory::sessions() {
    QFETCH(QString, steps);
    CutHistory cuts;
    qint64 nowMs = 0;
    qint64 readUs = INT64_MIN;   // how far the open session read
    auto reach = [](const QString& seconds) {
        return seconds == QLatin1String("-") ? INT64_MIN : qint64(seconds.toDouble() * 1e6);
    };
    int n = 0;
    for (const QString& step : steps.split(QStringLiteral(", "))) {
        ++n;
        const QStringList w = step.split(QLatin1Char(' '));
        const QString where = QStringLiteral("step %1 (%2)").arg(n).arg(step);
        if (w[0] == QLatin1String("open")) {
            cuts.Opened(w[1] == QLatin1String("-") ? QString() : w[1]);
            readUs = INT64_MIN;
        } else if (w[0] == QLatin1String("read")) {
            readUs = reach(w[1]);
        } else if (w[0] == QLatin1String("end")) {
            cuts.Ended();
        } else if (w[0] == QLatin1String("pause")) {
            QCOMPARE(cuts.PauseMs(), w[1].toInt() * 1000);
        } else if (w[0] == QLatin1String("at")) {
            nowMs = w[1].toLongLong() * 1000;
        } else if (w[0] == QLatin1String("stop")) {
            cuts.Stopped(reach(w[1]), nowMs);
        } else {
            const bool open = w[0].startsWith(QLatin1String("noanswer"));
            QCOMPARE(w.size(), open ? 3 : 4);
            CutHistory::Verdict verdict = CutHistory::Verdict::Resume;
            if (open)
                verdict = cuts.OpenUnanswered(nowMs, w[0].endsWith(QLatin1Char('!')));
            else
                verdict = cuts.Cut(reach(w[1]), w[0] == QLatin1String("unanswered"), nowMs, readUs);
            const bool out = w[w.size() - 2] == QLatin1String("out");
            QVERIFY2((verdict == CutHistory::Verdict::GivesOut) == out, qPrintable(where));
            QVERIFY2(cuts.PauseMs() == w.last().toInt() * 1000,
                     qPrintable(QStringLiteral("%1: %2 ms").arg(where).arg(cuts.PauseMs())));
        }
    }
}

QTEST_APPLESS_MAIN(TestCutHistory)
#include "tst_cuthistory.moc"
