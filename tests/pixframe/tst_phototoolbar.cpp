// The photo viewer's toolbar with real pointer events: every button reaches
// its slot on the window, the 1:1 / fit pair swaps in one place, "原图"
// disables itself; right clicks, releases off the button and disabled
// buttons do nothing; the window's setters; the fixed places; and the
// images of the photo set, each in its three densities, with the picture
// view's loading animation and placeholder.
#include "common/widgetevents.h"
#include "controlpanel.h"
#include "labelbutton.h"
#include "toolbarstate.h"

#include <QFrame>
#include <QImage>
#include <QMovie>
#include <QRegularExpression>
#include <QtTest>

using namespace widgetevents;

namespace {

// The window side: the slots the toolbar connects to, recorded in order.
class Host : public QWidget {
    Q_OBJECT

public:
    // Each slot appends one entry, so the tests can check both which slots ran and in what order
    // by comparing the whole list.
    QStringList calls;

public slots:
    // The bool argument is printed as 1 or 0, so a click on "larger" records "scale 1";
    // clicks_data and the other tests expect exactly these strings.
    void OnScale(bool larger) { calls << QStringLiteral("scale %1").arg(larger); }
    void OnAdjustWnd(bool adjust) { calls << QStringLiteral("adjust %1").arg(adjust); }
    void OnRotate(bool right) { calls << QStringLiteral("rotate %1").arg(right); }
    void OnTurnPage(bool next) { calls << QStringLiteral("turn %1").arg(next); }
    void OnRemove() { calls << QStringLiteral("remove"); }
    void OnDownLoad() { calls << QStringLiteral("download"); }
    void OnViewOrigin() { calls << QStringLiteral("origin"); }
};

// Usable() and Shown() walk this list in this order, so every expected list in setters_data must
// follow it. "originsize" and "adjustwnd" are both listed although only one of the pair is shown
// at a time.
const QStringList kButtons{"backward", "forward", "right",    "left",   "originsize", "adjustwnd",
                           "larger",   "smaller", "download", "remove", "origin"};

// Integer halves, so a 24x24 button is hit at (12, 12) and the 44x20 "原图" button at (22, 10).
QPoint Centre(const QWidget* w) {
    return QPoint(w->width() / 2, w->height() / 2);
}

}   // namespace

class TestPhotoToolbar : public QObject {
    Q_OBJECT

    std::unique_ptr<Host> m_host;
    CControlPanel* m_bar = nullptr;

    // A null return means the toolbar has no button of that name; form() checks that every name
    // resolves and that "pic" does not.
    CLabelButton* B(const QString& name) { return m_bar->Button(name); }
    // The buttons that can be used, in toolbar order.
    QStringList Usable() {
        // Disabled buttons are left out, so the result is the usable subset in toolbar order.
        QStringList out;
        for (const QString& name : kButtons)
            if (B(name)->isEnabled())
                out << name;
        return out;
    }
    // isHidden() reads only the button's own hidden flag, so the result does not depend on whether
    // the host window is currently shown.
    QStringList Shown() {
        QStringList out;
        for (const QString& name : kButtons)
            if (!B(name)->isHidden())
                out << name;
        return out;
    }
    // Entering before the click and leaving after it gives the button the same hover sequence a
    // real pointer would. The default is a left click, the only kind that should reach a slot.
    void Click(const QString& name, Qt::MouseButton button = Qt::LeftButton) {
        CLabelButton* b = B(name);
        Enter(b);
        QTest::mouseClick(b, button, {}, Centre(b));
        Leave(b);
    }

private slots:
    // Each test function gets a fresh host and toolbar, so recorded calls and toolbar state never
    // carry over. The 440x40 geometry is the size that fixedPlaces() expects.
    void init() {
        m_host = std::make_unique<Host>();
        m_host->resize(800, 600);
        m_bar = new CControlPanel(m_host.get());
        m_bar->setGeometry(180, 500, 440, 40);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    }
    // Deleting the host also deletes the toolbar it parents, so m_bar is stale until the next
    // init() sets it again.
    void cleanup() { m_host.reset(); }

    void form();
    void clicks_data();
    void clicks();
    void fitPairSwapsInPlace();
    void originDisablesItself();
    void noClick_data();
    void noClick();
    void setters_data();
    void setters();
    void fixedPlaces();
    void images_data();
    void images();
    void viewImages();
};

void TestPhotoToolbar::form() {
    QCOMPARE(m_bar->objectName(), QStringLiteral("CControlPanel"));
    for (const QString& name : kButtons) {
        QVERIFY2(B(name), qPrintable(name));
        QCOMPARE(B(name)->GetLook(), CLabelButton::Look::Painted);
    }
    QVERIFY(!m_bar->Button(QStringLiteral("pic")));   // the panel is no button
    // The negative lookahead drops only the exact name "adjustwnd". At start the 1:1 button is
    // shown and the fit button is hidden.
    QCOMPARE(Shown(), QStringList(kButtons).filter(QRegularExpression("^(?!adjustwnd$)")));
    for (const QString& name : kButtons)
        QCOMPARE(B(name)->text(), name == QLatin1String("origin") ? QStringLiteral("原图") : QString());
    QWidget* panel = m_bar->findChild<QWidget*>(QStringLiteral("pic"));
    QVERIFY(panel);
    QVERIFY(panel->styleSheet().contains(QStringLiteral("rgba(55,55,55,100)")));
    // The "原图" button paints its #888888 background, #cccccc when it
    // cannot be used (its disabled background is transparent).
    QCOMPARE(Painted(m_bar).pixelColor(368, 20), QColor(0x88, 0x88, 0x88));
    // A failed load disables "原图", so the same pixel must then show a different background.
    m_bar->State()->SetLoadFailed();
    QVERIFY(Painted(m_bar).pixelColor(368, 20) != QColor(0x88, 0x88, 0x88));
}

void TestPhotoToolbar::clicks_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("call");
    // Only "originsize" of the fit pair is listed, because "adjustwnd" is hidden at start and
    // cannot be clicked.
    QTest::newRow("backward") << "backward" << "turn 0";
    QTest::newRow("forward") << "forward" << "turn 1";
    QTest::newRow("right") << "right" << "rotate 1";
    QTest::newRow("left") << "left" << "rotate 0";
    QTest::newRow("1:1") << "originsize" << "adjust 0";
    QTest::newRow("larger") << "larger" << "scale 1";
    QTest::newRow("smaller") << "smaller" << "scale 0";
    QTest::newRow("download") << "download" << "download";
    QTest::newRow("remove") << "remove" << "remove";
    QTest::newRow("origin") << "origin" << "origin";
}

void TestPhotoToolbar::clicks() {
    QFETCH(QString, button);
    QFETCH(QString, call);
    Click(button);
    // Exactly one entry: a single click must call its slot once and nothing else.
    QCOMPARE(m_host->calls, QStringList{call});
}

void TestPhotoToolbar::fitPairSwapsInPlace() {
    Click(QStringLiteral("originsize"));
    QVERIFY(B("originsize")->isHidden());
    QVERIFY(B("adjustwnd")->isVisible());
    // The two buttons share one rectangle, so the swap never shifts the other buttons.
    QCOMPARE(B("adjustwnd")->geometry(), B("originsize")->geometry());
    Click(QStringLiteral("adjustwnd"));
    QVERIFY(B("originsize")->isVisible());
    QVERIFY(B("adjustwnd")->isHidden());
    // The two clicks record "adjust 0" and then "adjust 1", in click order.
    QCOMPARE(m_host->calls, (QStringList{"adjust 0", "adjust 1"}));
}

void TestPhotoToolbar::originDisablesItself() {
    // After the first click "原图" is disabled, so the second click must not add another "origin"
    // entry.
    Click(QStringLiteral("origin"));
    QVERIFY(!B("origin")->isEnabled());
    Click(QStringLiteral("origin"));
    QCOMPARE(m_host->calls, QStringList{"origin"});
    // The full-size picture loaded: it stays disabled; a preview: usable.
    m_bar->State()->SetLoadSuccess(1);
    QVERIFY(!B("origin")->isEnabled());
    m_bar->State()->SetLoadSuccess(0);
    QVERIFY(B("origin")->isEnabled());
}

void TestPhotoToolbar::noClick_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("how");
    // Three buttons times five ways gives fifteen rows; each row must leave the host's list empty.
    for (const char* name : {"download", "remove", "forward"}) {
        QTest::addRow("%s, right button", name) << name << "right";
        QTest::addRow("%s, middle button", name) << name << "middle";
        QTest::addRow("%s, dragged off", name) << name << "off";
        QTest::addRow("%s, disabled", name) << name << "disabled";
        QTest::addRow("%s, released by another button", name) << name << "other";
    }
}

// Delete and download must never come from anything but a left click on
// the button itself.
void TestPhotoToolbar::noClick() {
    QFETCH(QString, button);
    QFETCH(QString, how);
    CLabelButton* b = B(button);
    Enter(b);
    if (how == QLatin1String("right")) {
        QTest::mouseClick(b, Qt::RightButton, {}, Centre(b));
    } else if (how == QLatin1String("middle")) {
        QTest::mouseClick(b, Qt::MiddleButton, {}, Centre(b));
    } else if (how == QLatin1String("off")) {
        // The press lands inside the button, but the pointer moves 30 pixels past its right edge
        // and is released there, so no click must be counted.
        QTest::mousePress(b, Qt::LeftButton, {}, Centre(b));
        Move(b, QPoint(b->width() + 30, Centre(b).y()));
        Leave(b);
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(b->width() + 30, Centre(b).y()));
    } else if (how == QLatin1String("disabled")) {
        // Without a loaded list, backward, forward, download and remove are disabled (see the "no
        // list" row), so the left click hits a disabled button.
        m_bar->State()->SetListLoaded(false);
        QTest::mouseClick(b, Qt::LeftButton, {}, Centre(b));
    } else {
        // A right press followed by a left release must not pass for a left click.
        QTest::mousePress(b, Qt::RightButton, {}, Centre(b));
        QTest::mouseRelease(b, Qt::LeftButton, {}, Centre(b));
    }
    QCOMPARE(m_host->calls, QStringList());
}

void TestPhotoToolbar::setters_data() {
    QTest::addColumn<QString>("setter");
    QTest::addColumn<QStringList>("usable");
    QTest::addColumn<QStringList>("shown");
    const QStringList fitShown{"backward", "forward", "right",    "left",   "adjustwnd",
                               "larger",   "smaller", "download", "remove", "origin"};
    const QStringList oneToOneShown{"backward", "forward", "right",    "left",   "originsize",
                                    "larger",   "smaller", "download", "remove", "origin"};
    // Loading also brings back the 1:1 button, even though apply() had shown the fit button first.
    QTest::newRow("loading") << "loading" << QStringList{"backward", "forward", "download", "remove"} << oneToOneShown;
    QTest::newRow("loaded preview") << "success 0" << kButtons << fitShown;
    // mid(0, 10) drops only the last name, "origin": once the full-size picture has loaded, "原图"
    // cannot be used.
    QTest::newRow("loaded original") << "success 1" << QStringList(QStringList(kButtons).mid(0, 10)) << fitShown;
    QTest::newRow("failed") << "failed" << QStringList() << fitShown;
    QTest::newRow("no list") << "list 0"
                             << QStringList{"right", "left", "originsize", "adjustwnd", "larger", "smaller", "origin"}
                             << fitShown;
    QTest::newRow("list again") << "list 1" << kButtons << fitShown;
    // Locking the origin disables only "originsize"; every other button stays usable.
    QTest::newRow("origin locked") << "origin 1" << QStringList(kButtons).filter(QRegularExpression("^(?!originsize$)"))
                                   << fitShown;
    QTest::newRow("origin free") << "origin 0" << kButtons << fitShown;
    // "adjust" matches none of the named branches, so it reaches apply()'s final else with arg 0.
    QTest::newRow("fitted") << "adjust 0" << kButtons << oneToOneShown;
    // A picture that is no place of the list, loading or loaded after it
    // left the list: download, remove and "原图" stay disabled.
    const QStringList offTheList =
        QStringList(kButtons).filter(QRegularExpression("^(?!download$|remove$|origin$)"));
    QTest::newRow("off the list, loaded") << "unlisted success" << offTheList << fitShown;
    QTest::newRow("off the list, loading") << "unlisted loading"
                                           << QStringList{"backward", "forward"} << oneToOneShown;
    QTest::newRow("on the list again") << "unlisted listed" << kButtons << fitShown;
}

void TestPhotoToolbar::setters() {
    QFETCH(QString, setter);
    QFETCH(QStringList, usable);
    QFETCH(QStringList, shown);
    // For example, "success 1" splits into ["success", "1"] and gives arg 1. For "loading",
    // value(1) is an empty string, whose toInt() is 0.
    const QStringList words = setter.split(QLatin1Char(' '));
    const int arg = words.value(1).toInt();
    // From a loaded picture at natural size (the fit button offered).
    const auto apply = [&] {
        m_bar->State()->SetLoadSuccess(0);
        m_bar->State()->SetAdjustWnd(true);
        if (words[0] == QLatin1String("loading"))
            m_bar->State()->SetLoading();
        else if (words[0] == QLatin1String("success"))
            m_bar->State()->SetLoadSuccess(arg);
        else if (words[0] == QLatin1String("failed"))
            m_bar->State()->SetLoadFailed();
        else if (words[0] == QLatin1String("list"))
            m_bar->State()->SetListLoaded(arg != 0);
        else if (words[0] == QLatin1String("origin"))
            m_bar->State()->SetOrigin(arg != 0);
        else if (words[0] == QLatin1String("unlisted")) {
            // Each "unlisted" row first takes the picture off the list; the second word then loads
            // it, starts loading it, or puts it back on the list.
            m_bar->State()->SetListed(false);
            if (words[1] == QLatin1String("success"))
                m_bar->State()->SetLoadSuccess(0);
            else if (words[1] == QLatin1String("loading"))
                m_bar->State()->SetLoading();
            else
                m_bar->State()->SetListed(true);
        }
        else
            m_bar->State()->SetAdjustWnd(arg != 0);
    };
    apply();
    QCOMPARE(Usable(), usable);
    QCOMPARE(Shown(), shown);
    // A disabled button emits nothing; a usable one does.
    for (const QString& name : shown) {
        apply();
        m_host->calls.clear();
        Click(name);
        // One entry if the button is usable, none if it is disabled.
        QCOMPARE(m_host->calls.size(), usable.contains(name) ? 1 : 0);
    }
}

// The button rectangles, the two vertical lines and the panel are checked at a smaller, the normal
// and a larger toolbar size.
void TestPhotoToolbar::fixedPlaces() {
    const QMap<QString, QRect> places{
        {"backward", {22, 8, 24, 24}},   {"forward", {56, 8, 24, 24}},    {"right", {109, 8, 24, 24}},
        {"left", {143, 8, 24, 24}},      {"originsize", {177, 8, 24, 24}}, {"adjustwnd", {177, 8, 24, 24}},
        {"larger", {211, 8, 24, 24}},    {"smaller", {245, 8, 24, 24}},   {"download", {278, 8, 24, 24}},
        {"remove", {312, 8, 24, 24}},    {"origin", {366, 10, 44, 20}}};
    // At every size the buttons and lines keep the same rectangles, and only the "pic" panel
    // follows the toolbar's size.
    for (const QSize& size : {QSize(440, 40), QSize(200, 20), QSize(900, 90)}) {
        m_bar->resize(size);
        for (auto it = places.cbegin(); it != places.cend(); ++it)
            QCOMPARE(B(it.key())->geometry(), it.value());
        QCOMPARE(m_bar->findChild<QFrame*>(QStringLiteral("vline1"))->geometry(), QRect(88, 14, 1, 12));
        QCOMPARE(m_bar->findChild<QFrame*>(QStringLiteral("vline2"))->geometry(), QRect(346, 14, 1, 12));
        QCOMPARE(m_bar->findChild<QWidget*>(QStringLiteral("pic"))->geometry(), QRect(QPoint(0, 0), size));
    }
}

// Each of the ten tool names gives three rows at 24x24: the plain image, the hover image and the
// grey image.
void TestPhotoToolbar::images_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    const char* const tools[] = {"shangyizhang", "xiayizhang", "youxuanzhuan", "zuoxuanzhuan", "yuanshi",
                                 "shihechuangkou", "fangda", "suoxiao", "xiazai", "shanchu"};
    for (const char* tool : tools) {
        const QString name = QLatin1String(tool);
        // The left rotation's hover image is spelt as the toolbar asks.
        const QString select = name == QLatin1String("zuoxuanzhuan") ? QStringLiteral("zuoxuanzhaun_select")
                                                                     : name + QLatin1String("_select");
        for (const QString& image : {name, select, name + QLatin1String("_grey")})
            QTest::newRow(qPrintable(image)) << image << QSize(24, 24);
    }
    // Four kinds times three states gives twelve rows at 22x22, with the names used as they are
    // spelt in the resources.
    for (const char* kind : {"guanbi", "zuidahua", "zuixiaohua", "chuangkouhua"})
        for (const char* state : {"_normal", "_hover", "_press"})
            QTest::newRow(qPrintable(QStringLiteral("wihte_%1%2").arg(kind, state)))
                << QStringLiteral("wihte_%1%2").arg(kind, state) << QSize(22, 22);
    for (const char* name : {"pop_close_normal", "pop_close_hover"})
        QTest::newRow(name) << name << QSize(14, 14);
    QTest::newRow("WarningY") << "WarningY" << QSize(30, 30);
}

void TestPhotoToolbar::images() {
    QFETCH(QString, name);
    QFETCH(QSize, size);
    // Each density's factor scales the expected size, so a 24x24 image must be 48x48 at @2x and
    // 72x72 at @3x.
    for (const auto& [suffix, factor] : {std::make_pair("", 1), std::make_pair("@2x", 2), std::make_pair("@3x", 3)}) {
        const QString path = QStringLiteral(":img/%1%2.png").arg(name, QLatin1String(suffix));
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        QCOMPARE(image.size(), size * factor);
        // Something is drawn.
        bool ink = false;
        // The scan stops at the first pixel whose alpha is above zero.
        for (int y = 0; y < image.height() && !ink; ++y)
            for (int x = 0; x < image.width() && !ink; ++x)
                ink = image.pixelColor(x, y).alpha() > 0;
        QVERIFY2(ink, qPrintable(path));
    }
    // A device pixel ratio of 1.5 must select the @2x file of the same name.
    QCOMPARE(CLabelButton::PixmapNameForRatio(QStringLiteral(":img/%1.png").arg(name), 1.5),
             QStringLiteral(":img/%1@2x.png").arg(name));
}

// The picture view's own images, by the names it loads.
void TestPhotoToolbar::viewImages() {
    // The loading animation must load as a valid movie with more than one frame.
    QMovie loading(QStringLiteral(":img/loading.gif"));
    QVERIFY(loading.isValid());
    QVERIFY(loading.frameCount() > 1);
    // Only the @3x density of this placeholder image is checked.
    QVERIFY(!QImage(QStringLiteral(":img/weigui@3x.png")).isNull());
}

// A QApplication is needed because the tests create widgets. Q_INIT_RESOURCE registers the image
// resource so that the ":img/..." paths resolve.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(kestu_images_photo);
    TestPhotoToolbar test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_phototoolbar.moc"
