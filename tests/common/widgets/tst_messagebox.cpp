// The confirmation box: its layout for short and long messages, a check box
// and a wrapped tip; its results under real clicks and keys while exec()
// runs; the agreement rule; texts with markup shown literally.
#include "checkbutton.h"
#include "datacenter.h"
#include "labelbutton.h"
#include "mainwindow.h"
#include "mymessagebox.h"
#include "widgetevents.h"

#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>
#include <functional>

// Lets FrameLook be used as a QTest data column.
Q_DECLARE_METATYPE(FrameLook)

namespace {
const QString kTitle = QStringLiteral("删除提示");
const QString kShort = QStringLiteral("确定删除选中记录？");

// Runs `steps` on the box once its modal loop runs; the box's exec() result.
int Run(MyMessageBox& box, const std::function<void()>& steps) {
    // A zero-delay timer fires only once exec() has started its event loop, so the steps run
    // against the visible modal box. The box is the timer's context, and steps is copied into the
    // lambda. The steps must end the dialog (confirm, cancel, close or escape), or exec() does not
    // return.
    QTimer::singleShot(0, &box, [&box, steps] {
        QVERIFY(box.isVisible());
        steps();
    });
    return box.exec();
}

void Click(QWidget* widget) {
    // A real press and release at the centre, so the widget's own mouse handling is exercised.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

// The text a rich-text label shows.
QString Shown(const QLabel* label) {
    // Parses the label text as HTML and returns the plain text, so entities such as "&amp;" read
    // back as "&".
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText();
}

// The first link target in a rich-text label.
QString Href(const QLabel* label) {
    // Walks every block and fragment and returns the first anchor's href, or an empty string if no
    // anchor exists.
    QTextDocument doc;
    doc.setHtml(label->text());
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isAnchor())
                return it.fragment().charFormat().anchorHref();
        }
    }
    return QString();
}

// Top and bottom gaps of the block icon/tip/check box above the buttons.
void VerticalGaps(const MyMessageBox& box, int& top, int& bottom) {
    // The lowest visible of icon, tip and check box marks the block's bottom. The top gap is
    // measured from y 34. Because QRect::bottom() is y + height - 1, the extra -1 counts only the
    // empty rows: a block bottom of 120 with the confirm button at 158 gives a bottom gap of 37.
    int last = box.IconLabel()->geometry().bottom();
    if (!box.TipLabel()->isHidden())
        last = box.TipLabel()->geometry().bottom();
    if (!box.CheckBox()->isHidden())
        last = box.CheckBox()->geometry().bottom();
    top = box.IconLabel()->y() - 34;
    bottom = box.ConfirmButton()->y() - 1 - last;
}

// Records each URL passed to OpenUrl, so link activation can be checked without opening anything.
struct UrlRecorder : IMainWindow {
    void OpenUrl(const QString& url) override { urls << url; }
    QStringList urls;
};
}   // namespace

class TestMessageBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void layout_data();
    void layout();
    void results_data();
    void results();
    void agreement();
    void markupStaysText();
    void photoButtons();
};

void TestMessageBox::initTestCase() {
    Q_INIT_RESOURCE(kestu_images);
    // Loads the shared images once, before any box is built.
    DataCenter::getInstance()->LoadPixmap();
}

// Every box is 200 high. A long message (eight repeats) widens the box from 330 to 500. The gap is
// 10, narrowed to 5 when both the tip and the check box show in the standard look, or whenever the
// tip shows in the photo look.
void TestMessageBox::layout_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<FrameLook>("look");
    const FrameLook standard = FrameLook::Standard, photo = FrameLook::Photo;
    const QString longTip = QStringLiteral("提示文字").repeated(20);
    QTest::newRow("short") << kShort << "" << "" << 330 << 10 << standard;
    QTest::newRow("long") << kShort.repeated(8) << "" << "" << 500 << 10 << standard;
    QTest::newRow("check box") << kShort << "同时删除源文件" << "" << 330 << 10 << standard;
    QTest::newRow("wrapped tip") << kShort << "" << longTip << 330 << 10 << standard;
    QTest::newRow("wrapped tip and check box") << kShort << "同时删除源文件" << longTip << 330 << 5 << standard;
    // The photo look narrows the gap whenever the tip shows.
    QTest::newRow("photo, short") << kShort << "" << "" << 330 << 10 << photo;
    QTest::newRow("photo, wrapped tip") << kShort << "" << longTip << 330 << 5 << photo;
    QTest::newRow("photo, long") << kShort.repeated(8) << "" << longTip << 500 << 5 << photo;
}

void TestMessageBox::layout() {
    QFETCH(QString, message);
    QFETCH(QString, check);
    QFETCH(QString, tip);
    QFETCH(int, width);
    QFETCH(int, spacing);
    QFETCH(FrameLook, look);
    MyMessageBox box(nullptr, kTitle, message, look);
    box.setCheck(check);
    box.setTip(tip);

    QCOMPARE(box.size(), QSize(width, 200));
    QCOMPARE(box.CheckBox()->isHidden(), check.isEmpty());
    QCOMPARE(box.TipLabel()->isHidden(), tip.isEmpty());
    QVERIFY(!box.IconLabel()->pixmap(Qt::ReturnByValue).isNull());   // "WarningY"
    QCOMPARE(box.IconLabel()->size(), QSize(30, 30));

    // Buttons from the bottom-right corner: "确定" and "取消" are 60 wide.
    QCOMPARE(box.ConfirmButton()->geometry(), QRect(width - 76, 158, 60, 26));
    QCOMPARE(box.CancelButton()->geometry(), QRect(width - 76 - spacing - 60, 158, 60, 26));

    // Icon and message centred together on their full width (which may
    // reach past a box at its maximum width).
    const QRect icon = box.IconLabel()->geometry();
    const QRect msg = box.MessageLabel()->geometry();
    // The message starts spacing pixels right of the icon, top-aligned with it.
    QCOMPARE(msg.topLeft(), QPoint(icon.right() + 1 + spacing, icon.y()));
    // The left and right margins are equal within a pixel: at width 330, a block 200 wide starts
    // at x 65 and ends at 265, and 65 + 265 = 330.
    QVERIFY(qAbs((icon.left() + msg.right() + 1) - width) <= 1);

    // The block stands vertically centred above the buttons.
    int top = 0, bottom = 0;
    VerticalGaps(box, top, bottom);
    QVERIFY2(qAbs(top - bottom) <= 1, qPrintable(QStringLiteral("%1 vs %2").arg(top).arg(bottom)));

    if (!check.isEmpty()) {
        // The check box sits one gap below the tip when the tip shows, otherwise one gap below the
        // icon, and lines up with the message's left edge.
        int below = icon.bottom() + 1 + spacing;
        if (!tip.isEmpty())
            below = box.TipLabel()->geometry().bottom() + 1 + spacing;
        QCOMPARE(box.CheckBox()->y(), below);
        QCOMPARE(box.CheckBox()->x(), msg.x());
    }
    if (!tip.isEmpty()) {
        // More than two lines of height shows that the long tip really wrapped at width - 80,
        // which is 250 at width 330.
        QCOMPARE(box.TipLabel()->width(), width - 80);   // wrapped at W - 80
        QVERIFY(box.TipLabel()->height() > 2 * box.TipLabel()->fontMetrics().height());
        QCOMPARE(box.TipLabel()->y(), icon.bottom() + 1 + spacing);
    }
}

// Actions while the box runs: "confirm", "cancel", "close", "escape",
// "return" (does nothing), "tick".
void TestMessageBox::results_data() {
    QTest::addColumn<QString>("actions");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<FrameLook>("look");
    for (FrameLook look : {FrameLook::Standard, FrameLook::Photo}) {
        const char* name = look == FrameLook::Photo ? "photo" : "standard";
        QTest::addRow("%s: confirm", name) << "confirm" << int(QDialog::Accepted) << false << look;
        QTest::addRow("%s: tick and confirm", name) << "tick confirm" << int(QDialog::Accepted) << true << look;
        QTest::addRow("%s: cancel", name) << "cancel" << int(QDialog::Rejected) << false << look;
        QTest::addRow("%s: tick and cancel", name) << "tick cancel" << int(QDialog::Rejected) << true << look;
        QTest::addRow("%s: close button", name) << "close" << int(QDialog::Rejected) << false << look;
        QTest::addRow("%s: escape", name) << "escape" << int(QDialog::Rejected) << false << look;
        QTest::addRow("%s: return does nothing", name) << "return cancel" << int(QDialog::Rejected) << false << look;
    }
}

void TestMessageBox::results() {
    QFETCH(QString, actions);
    QFETCH(int, result);
    QFETCH(bool, checked);
    QFETCH(FrameLook, look);
    MyMessageBox box(nullptr, kTitle, kShort, look);
    box.setCheck(QStringLiteral("同时删除源文件"));
    // actions is captured by value, so the list stays valid for the timer callback.
    const int got = Run(box, [&box, actions] {
        for (const QString& action : actions.split(QLatin1Char(' '))) {
            if (action == QLatin1String("confirm"))
                Click(box.ConfirmButton());
            else if (action == QLatin1String("cancel"))
                Click(box.CancelButton());
            else if (action == QLatin1String("close"))
                Click(box.CloseButton());
            else if (action == QLatin1String("tick"))
                Click(box.CheckBox());
            else if (action == QLatin1String("escape"))
                QTest::keyClick(&box, Qt::Key_Escape);
            else if (action == QLatin1String("return")) {
                QTest::keyClick(&box, Qt::Key_Return);
                QVERIFY(box.isVisible());
            }
        }
    });
    QCOMPARE(got, result);
    // The tick state is read after exec() and survives both an accept and a reject.
    QCOMPARE(box.isChecked(), checked);
}

void TestMessageBox::agreement() {
    UrlRecorder window;
    g_mainWnd = &window;
    MyMessageBox box(nullptr, kTitle, kShort);
    // Ampersand and quotes in the address must survive the label's HTML: Href reads back exactly
    // the given string.
    box.setProtocol(QStringLiteral("用户协议"), QStringLiteral("https://example.com/a?x=1&y=\"2\""));
    QVERIFY(!box.CheckBox()->isHidden());
    QVERIFY(!box.ProtocolLabel()->isHidden());
    // With an address given, the agreement box starts ticked.
    QVERIFY(box.isChecked());   // ticked at first
    QCOMPARE(Shown(box.ProtocolLabel()), QStringLiteral("用户协议"));
    QCOMPARE(Href(box.ProtocolLabel()), QStringLiteral("https://example.com/a?x=1&y=\"2\""));
    // The pair is centred.
    const int left = box.CheckBox()->x();
    const int right = box.ProtocolLabel()->geometry().right();
    QVERIFY(qAbs(left + right + 1 - box.width()) <= 2);

    // The box forwards the activated link, not the stored address, to the main window's OpenUrl.
    emit box.ProtocolLabel()->linkActivated(QStringLiteral("https://example.com/p"));
    QCOMPARE(window.urls, QStringList{QStringLiteral("https://example.com/p")});
    g_mainWnd = nullptr;
    emit box.ProtocolLabel()->linkActivated(QStringLiteral("https://example.com/q"));   // no window: nothing

    // Confirming while unticked leaves the box open and shows the error 5 px right of the check
    // box and 3 px below its bottom. Ticking again lets confirm accept.
    const int got = Run(box, [&box] {
        Click(box.CheckBox());   // untick
        Click(box.ConfirmButton());
        QVERIFY(box.isVisible());   // refused
        QVERIFY(!box.ErrorLabel()->isHidden());
        QCOMPARE(Shown(box.ErrorLabel()), QStringLiteral("请阅读并同意用户协议"));
        QCOMPARE(box.ErrorLabel()->pos(), QPoint(box.CheckBox()->x() + 5, box.CheckBox()->geometry().bottom() + 3));
        Click(box.CheckBox());
        Click(box.ConfirmButton());
    });
    QCOMPARE(got, int(QDialog::Accepted));

    // Without an address there is no agreement to tick.
    MyMessageBox plain(nullptr, kTitle, kShort);
    // An empty address hides both the check box and the link, and confirm accepts with nothing
    // ticked.
    plain.setProtocol(QStringLiteral("用户协议"), QString());
    QVERIFY(plain.CheckBox()->isHidden());
    QVERIFY(plain.ProtocolLabel()->isHidden());
    QCOMPARE(Run(plain, [&plain] { Click(plain.ConfirmButton()); }), int(QDialog::Accepted));
}

void TestMessageBox::markupStaysText() {
    const QString markup = QStringLiteral("<b>x</b> & <a href='y'>z</a>");
    MyMessageBox box(nullptr, kTitle, markup);
    box.setTip(markup);
    box.setProtocol(markup, QStringLiteral("https://example.com"));
    // The message and the tip use plain-text format, so the tags show literally. The protocol
    // label is rich text, yet Shown returns the markup verbatim and the href is the given address
    // rather than the one inside the markup.
    QCOMPARE(box.MessageLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(box.TipLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(Shown(box.ProtocolLabel()), markup);
    QCOMPARE(Href(box.ProtocolLabel()), QStringLiteral("https://example.com"));
    box.CheckBox()->setCheck(false);
    // Called directly, without exec(), with the box unticked, so the error label's text can be
    // read at once.
    box.onConfirm();
    QCOMPARE(Shown(box.ErrorLabel()), QStringLiteral("请阅读并同意") + markup);
}

// The photo look's buttons are drawn by themselves: the blue confirm, the
// white cancel with a grey border that turns blue under the pointer.
void TestMessageBox::photoButtons() {
    MyMessageBox box(nullptr, kTitle, kShort, FrameLook::Photo);
    // In the photo look the cancel button is drawn by the button itself (the Painted look), so its
    // colours are read from a rendering rather than a style sheet.
    QCOMPARE(box.CancelButton()->GetLook(), CLabelButton::Look::Painted);
    QVERIFY(!box.IconLabel()->pixmap(Qt::ReturnByValue).isNull());
    QImage cancel = widgetevents::Painted(box.CancelButton());
    QCOMPARE(cancel.pixelColor(4, 13), QColor(Qt::white));
    // The top edge at x 30 is a neutral grey (equal red, green and blue) that is not white.
    const QColor edge = cancel.pixelColor(30, 0);
    QVERIFY(edge != QColor(Qt::white) && edge.red() == edge.green() && edge.green() == edge.blue());
    QCOMPARE(widgetevents::Painted(box.ConfirmButton()).pixelColor(4, 13), QColor(0x27, 0x77, 0xf8));
    widgetevents::Enter(box.CancelButton());
    cancel = widgetevents::Painted(box.CancelButton());
    // Under the pointer the sample near the left edge turns to 0x0073ff.
    QCOMPARE(cancel.pixelColor(4, 13), QColor(0x00, 0x73, 0xff));
    widgetevents::Leave(box.CancelButton());
}

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
