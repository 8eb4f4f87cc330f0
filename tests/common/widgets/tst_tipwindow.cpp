// The sliding tip: colours by kind, supervision records with and without
// the appeal link (clicked for real), hostile texts shown literally, the
// plain-text build, and the slide-in, display, slide-out and close cycle
// with a new tip never closed by the timers of the one before.
#include "tipwindow.h"
#include "widgetevents.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

using namespace widgetevents;
using Messages = CTipWindow::Messages;

Q_DECLARE_METATYPE(CTipWindow::Messages)

namespace {

// What a label shows, as plain text.
QString Shown(const QLabel* label) {
    if (label->textFormat() == Qt::PlainText)
        return label->text();
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText();
}

QString Href(const QLabel* label) {
    if (label->textFormat() == Qt::PlainText)
        return QString();
    QTextDocument doc;
    doc.setHtml(label->text());
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                return it.fragment().charFormat().anchorHref();
    return QString();
}

// When a widget was hidden, on a clock the test started: a timer that
// hides it never does so before it is due, however slow the machine, so
// this is checked as a lower bound.
struct HideTime : QObject {
    HideTime(QWidget* widget, const QElapsedTimer& clock) : clock(clock) { widget->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && at < 0)
            at = clock.elapsed();
        return QObject::eventFilter(watched, event);
    }
    const QElapsedTimer& clock;
    qint64 at = -1;
};

// A window with a tip placed as the viewers place it.
struct Window {
    explicit Window(Messages messages = Messages::Records) {
        top.resize(800, 600);
        tip = new CTipWindow(&top, messages);
        tip->resize(330, 35);
        tip->Resize();
        top.show();
    }
    QWidget top;
    CTipWindow* tip;
};

}   // namespace

class TestTipWindow : public QObject {
    Q_OBJECT

private slots:
    void form() {
        QWidget top;
        CTipWindow tip(&top);
        QCOMPARE(tip.objectName(), QStringLiteral("CTipWindow"));
        QCOMPARE(tip.size(), QSize(406, 52));
        QVERIFY(tip.isHidden());
        QCOMPARE(tip.Label()->geometry(), QRect(50, 10, 291, 31));
        QCOMPARE(tip.Label()->text(), QStringLiteral("该任务已加入到下载列表！"));
        tip.resize(330, 35);
        tip.Resize();
        QCOMPARE(tip.Label()->geometry(), QRect(0, 0, 330, 35));
    }

    void messages_data() {
        QTest::addColumn<Messages>("messages");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("href");
        QTest::addColumn<int>("time");
        const Messages r = Messages::Records, p = Messages::PlainText;
        const QColor blue(0x27, 0x77, 0xfb), orange(0xff, 0x92, 0x00), red(0xb9, 0x18, 0x10),
            green(0x00, 0x96, 0x70);
        const QString appeal = QStringLiteral("图片违规@@@2003@@@F1@@@S1@@@A1@@@L1");
        QTest::newRow("appeal record") << r << appeal << 2 << red << QStringLiteral("图片违规申诉")
                                       << "&file_id=F1&sha1=S1&appeal_unique_ids=A1&label=L1" << 3000;
        QTest::newRow("five parts are text") << r << "M@@@2003@@@F1@@@S1@@@A1" << 0 << blue << "M" << "" << 3000;
        QTest::newRow("code 2001 stays long") << r << "M@@@2001@@@F1@@@S1@@@A1@@@L1" << 1 << orange << "M" << ""
                                              << 9000;
        QTest::newRow("code not a number") << r << "M@@@x@@@F1@@@S1@@@A1@@@L1" << 1 << orange << "M" << "" << 3000;
        QTest::newRow("plain text") << r << "已复制" << 0 << blue << "已复制" << "" << 3000;
        QTest::newRow("type 3") << r << "ok" << 3 << green << "ok" << "" << 3000;
        QTest::newRow("type 7") << r << "ok" << 7 << green << "ok" << "" << 3000;
        QTest::newRow("type -1") << r << "ok" << -1 << green << "ok" << "" << 3000;
        // Service texts stay text, and fields stay inside their own values.
        QTest::newRow("markup in the message") << r << "<b>x</b><a href='y'>z</a>@@@2003@@@F&x=1@@@S 1@@@A/1@@@L#1"
                                               << 2 << red << "<b>x</b><a href='y'>z</a>申诉"
                                               << "&file_id=F%26x%3D1&sha1=S%201&appeal_unique_ids=A%2F1&label=L%231"
                                               << 3000;
        QTest::newRow("markup without link") << r << "<img src=x>" << 2 << red << "<img src=x>" << "" << 3000;
        QTest::newRow("plain build keeps records whole") << p << appeal << 2 << red << appeal << "" << 3000;
        QTest::newRow("plain build, 2001") << p << "M@@@2001@@@F@@@S@@@A@@@L" << 0 << blue
                                           << "M@@@2001@@@F@@@S@@@A@@@L" << "" << 3000;
        QTest::newRow("plain build, markup") << p << "<b>x</b>" << 1 << orange << "<b>x</b>" << "" << 3000;
    }
    void messages() {
        QFETCH(Messages, messages);
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(QColor, colour);
        QFETCH(QString, shown);
        QFETCH(QString, href);
        QFETCH(int, time);
        Window w(messages);
        w.tip->SetTip(text, type);
        QCOMPARE(Shown(w.tip->Label()), shown);
        QCOMPARE(Href(w.tip->Label()), href);
        QCOMPARE(w.tip->DisplayTime(), time);
        w.tip->show();
        // Its colour, read above the line of text: a long text in a wide
        // font reaches the tip's ends.
        QCOMPARE(Painted(w.tip).pixelColor(w.tip->width() / 2, 2), colour);
        // Rich text only for the link; every other text is plain.
        QCOMPARE(w.tip->Label()->textFormat(), href.isEmpty() ? Qt::PlainText : Qt::RichText);
    }

    void appealClick() {
        Window w;
        QSignalSpy spy(w.tip, &CTipWindow::appealRequested);
        w.tip->SetTip(QStringLiteral("M@@@2003@@@F1@@@S1@@@A1@@@L1"), 2);
        w.tip->ShowTip();
        QVERIFY(QTest::qWaitForWindowExposed(&w.top));
        // The link is the last two glyphs of the centred line.
        QLabel* label = w.tip->Label();
        const QFontMetrics metrics(label->font());
        const int whole = metrics.horizontalAdvance(QStringLiteral("M申诉"));
        const int link = metrics.horizontalAdvance(QStringLiteral("申诉"));
        const QPoint pos((label->width() + whole) / 2 - link / 2, label->height() / 2);
        QTest::mouseMove(label, pos);
        QTest::mouseClick(label, Qt::LeftButton, {}, pos);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("&file_id=F1&sha1=S1&appeal_unique_ids=A1&label=L1"));
        // A click on the message is no appeal.
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint((label->width() - whole) / 2 + 2, pos.y()));
        QCOMPARE(spy.count(), 1);
        QVERIFY(w.tip->isVisible());
    }

    void slideCycle() {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.top));
        const QPoint shown(800 - 330, 600 - 35), below(800 - 330, 600);
        w.tip->SetTip(QStringLiteral("一"), 0);
        w.tip->ShowTip();
        QVERIFY(w.tip->isVisible());
        QVERIFY(w.tip->y() > shown.y());   // rising from below the edge
        QTRY_COMPARE_WITH_TIMEOUT(w.tip->pos(), shown, 15000);

        // The display ends: the tip slides down; then it closes.
        QTRY_VERIFY_WITH_TIMEOUT(w.tip->y() > shown.y(), 30000);
        // Hidden now and shown again at once: the old close timer (due a
        // second after the slide-down began) must not end the new tip,
        // which stays for its whole display time, slides down and closes.
        w.tip->HideTip();
        QVERIFY(w.tip->isHidden());
        QElapsedTimer clock;
        clock.start();
        HideTime hidden(w.tip, clock);
        w.tip->SetTip(QStringLiteral("二"), 1);
        w.tip->ShowTip();
        QTRY_COMPARE_WITH_TIMEOUT(w.tip->pos(), shown, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(w.tip->isHidden(), 60000);
        QVERIFY2(hidden.at >= w.tip->DisplayTime(), qPrintable(QString::number(hidden.at)));
        QCOMPARE(w.tip->pos(), below);
    }

    // A second message while one shows restarts the slide-in and the full
    // time; a hidden tip stays hidden.
    void restartAndHide() {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.top));
        w.tip->SetTip(QStringLiteral("一"), 0);
        w.tip->ShowTip();
        QTRY_COMPARE_WITH_TIMEOUT(w.tip->pos(), QPoint(470, 565), 15000);
        w.tip->SetTip(QStringLiteral("二"), 2);
        w.tip->ShowTip();
        QVERIFY(w.tip->y() > 565);
        QTRY_COMPARE_WITH_TIMEOUT(w.tip->pos(), QPoint(470, 565), 15000);

        w.tip->HideTip();
        QVERIFY(w.tip->isHidden());
        QTest::qWait(3500);   // past the display time of the hidden tip
        QVERIFY(w.tip->isHidden());
        QCOMPARE(w.tip->pos(), QPoint(470, 565));   // no slide ran meanwhile
    }
};

QTEST_MAIN(TestTipWindow)
#include "tst_tipwindow.moc"
