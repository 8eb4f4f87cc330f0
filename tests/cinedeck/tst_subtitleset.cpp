// The subtitle settings dialog with the stand-in service behind the
// client: what it shows at opening, the sync offset cut to tenths and sent
// once when it closes (by any way out) and only when it changed, the size,
// colour and reset going to the settings, the signals and the main window;
// and the dialog open as the viewer ends.
#include "../common/clientfixture.h"
#include "dirnode.h"
#include "filenode.h"
#include "labelbutton.h"
#include "log.h"
#include "lyrics.h"
#include "mainwindow.h"
#include "player.h"
#include "stderrcapture.h"
#include "subtitlesetwnd.h"
#include "subtitlesettingsfile.h"
#include "viewerend.h"

#include <QColorDialog>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>
#include <QtTest>
#include <functional>

using namespace ClientFixture;

namespace {
const QString kSetPath = QStringLiteral("/pc/video/user_subtitle_set");
const QString kWhiteSwatch = QStringLiteral("#labelClr{background-color:#ffffffff;border:1px solid #cccccc;}");

// The main window as the dialog sees it: records what its two slots get.
class WindowProbe : public QObject, public IMainWindow {
    Q_OBJECT

public:
    QList<QColor> colors;
    QList<int> sizes;

public slots:
    void onChangeSubtitleColor(QColor color) { colors << color; }
    void OnChangeSubtitleSize(int size) { sizes << size; }
};

template <typename T>
T* Child(const SubtitleSetWnd& dialog, const char* name) {
    T* child = dialog.findChild<T*>(QLatin1String(name));
    if (!child)
        qWarning("no child %s", name);
    return child;
}
QSlider* SyncSlider(const SubtitleSetWnd& d) {
    return Child<QSlider>(d, "synSlider");
}
QSlider* SizeSlider(const SubtitleSetWnd& d) {
    return Child<QSlider>(d, "fontSizeSlider");
}

// The visible one of the frame's buttons: the close button.
CLabelButton* CloseButton(const SubtitleSetWnd& d) {
    for (CLabelButton* b : d.findChildren<CLabelButton*>())
        if (!b->isHidden())
            return b;
    return nullptr;
}

// Runs the dialog modally and does `action` once it runs; a dialog still
// open after 10 s is rejected and reported.
bool RunModal(SubtitleSetWnd& dialog, const std::function<void()>& action) {
    bool timedOut = false;
    QTimer::singleShot(0, &dialog, action);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &dialog, [&] {
        timedOut = true;
        dialog.reject();
    });
    limit.start(10000);
    dialog.exec();
    return !timedOut;
}
}   // namespace

class TestSubtitleSet : public QObject {
    Q_OBJECT

    StandinService m_service;
    WindowProbe m_window;

    int Sent() { return Count(m_service, kSetPath); }
    // A cloud subtitle (file 901 of video 12, pick pk12) is loaded and video
    // 12 is current.
    static void CloudSubtitleLoaded() {
        Lyrics::getInstance()->SetSubtitleFileId(QStringLiteral("901"));
        DataCenter::getInstance()->SetCurrentId(QStringLiteral("12"));
    }

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void form();
    void labelsFitTheirText_data();
    void labelsFitTheirText();
    void opening_data();
    void opening();
    void syncAtOpening_data();
    void syncAtOpening();
    void syncSentOnceOnClose_data();
    void syncSentOnceOnClose();
    void movedAwayAndBack();
    void nothingToSaveTo_data();
    void nothingToSaveTo();
    void sizeSlider();
    void reset();
    void colourChoice();
    void colourDialog_data();
    void colourDialog();
    // Last: the viewer's end, once begun, ends every window shown later in
    // the process.
    void viewerEndsWhileOpen();
};

void TestSubtitleSet::initTestCase() {
    const QJsonArray subtitles{QJsonObject{{"sid", "s1"}, {"language", "chi"}, {"title", "简体"},
                                           {"url", "{base}/subtitle/a.srt"}, {"type", "srt"}, {"file_id", "901"},
                                           {"sync_time", 0}}};
    const QJsonObject state{
        {"users", Users()},
        {"files", QJsonArray{QJsonObject{{"id", "12"}, {"pick", "pk12"}, {"sha1", "S12"}, {"name", "b.mp4"},
                                         {"parent", "5"}},
                             QJsonObject{{"id", "13"}, {"sha1", "S13"}, {"name", "c.mp4"}, {"parent", "5"}}}},
        {"folders", QJsonArray{QJsonObject{{"id", "5"}, {"name", "电影"}, {"parent", "0"}}}},
        {"subtitles", QJsonObject{{"pk12", QJsonObject{{"autoload", "s1"}, {"list", subtitles}}}}}};
    QVERIFY2(m_service.Start(state), qPrintable(m_service.Error()));
    QVERIFY(m_service.UseForClient({QStringLiteral("timeout_ms=3000")}));
    CDirNode dir;
    dir.SetId(QStringLiteral("5"));
    dir.SetTotal(2);
    for (const char* id : {"12", "13"}) {
        CFileNode file;
        file.SetId(QLatin1String(id));
        file.SetName(QStringLiteral("v.mp4"));
        if (QLatin1String(id) == QLatin1String("12"))
            file.SetPickCode(QStringLiteral("pk12"));
        file.SetParent(QStringLiteral("5"));
        dir.AppendChild(&file);
    }
    DataCenter::getInstance()->SetDir(dir);
    g_mainWnd = &m_window;
}

void TestSubtitleSet::init() {
    QVERIFY(m_service.Reset());
    Login();
    QVERIFY(SubtitleSettingsFile::Replace({}));
    Lyrics::getInstance()->SetSubtitleFileId(QString());
    Lyrics::getInstance()->SetTimeOffset(0);
    DataCenter::getInstance()->SetCurrentId(QString());
    m_window.colors.clear();
    m_window.sizes.clear();
}

void TestSubtitleSet::cleanupTestCase() {
    g_mainWnd = nullptr;
}

void TestSubtitleSet::form() {
    // In a font narrow enough for the places of the form, every widget
    // stands in its place (wider fonts: labelsFitTheirText).
    const QFont before = QApplication::font();
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    QFont narrow = before;
    narrow.setPixelSize(9);
    QApplication::setFont(narrow);
    SubtitleSetWnd dialog(nullptr);
    QCOMPARE(dialog.size(), QSize(447, 199));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("字幕设置"));
    struct Row {
        const char* name;
        QRect rect;
        const char* text;
    };
    const Row rows[] = {{"label_2", {144, 65, 31, 16}, "16px"},          {"label_3", {390, 65, 41, 16}, "56px"},
                        {"labelSync", {28, 99, 101, 16}, "字幕同步(0.0)"}, {"label_4", {140, 99, 41, 16}, "-10秒"},
                        {"label_6", {385, 99, 41, 16}, "+10秒"},         {"label_7", {28, 145, 54, 24}, "字幕颜色"},
                        {"labelClr", {88, 147, 20, 20}, ""},             {"labelSize", {28, 65, 101, 16}, "字幕大小(25px)"}};
    for (const Row& row : rows) {
        const QLabel* label = Child<QLabel>(dialog, row.name);
        QVERIFY2(label, row.name);
        QCOMPARE(label->geometry(), row.rect);
        QCOMPARE(label->text(), QString::fromUtf8(row.text));
    }
    const QPushButton* select = Child<QPushButton>(dialog, "btnselFont");
    const QPushButton* reset = Child<QPushButton>(dialog, "btnDefault");
    QVERIFY(select && reset);
    QCOMPARE(select->geometry(), QRect(122, 145, 61, 24));
    QCOMPARE(select->text(), QStringLiteral("选择"));
    QCOMPARE(reset->geometry(), QRect(293, 145, 121, 24));
    QCOMPARE(reset->text(), QStringLiteral("重置为默认设置"));
    for (const char* name : {"fontSizeSlider", "synSlider"}) {
        const QSlider* slider = Child<QSlider>(dialog, name);
        QVERIFY2(slider, name);
        QCOMPARE(slider->orientation(), Qt::Horizontal);
        QCOMPARE(slider->geometry(), QRect(182, name == QLatin1String("synSlider") ? 99 : 65, 191, 20));
    }
    QCOMPARE(SizeSlider(dialog)->minimum(), 16);
    QCOMPARE(SizeSlider(dialog)->maximum(), 56);
    QCOMPARE(SyncSlider(dialog)->minimum(), -100);
    QCOMPARE(SyncSlider(dialog)->maximum(), 100);
    // Only the close button, a 14 x 14 popup one in the top-right corner.
    const CLabelButton* close = CloseButton(dialog);
    QVERIFY(close);
    QCOMPARE(close->geometry(), QRect(447 - 34, 16, 14, 14));
}

// In the viewer's font (10 points of "PingFang SC", drawn with whatever
// font this machine has for it), also as a screen of 120 or 144 dpi makes
// it (12.5 and 15 points here) or in a wider face, every label and button
// of the form shows its whole text, the size and sync labels their
// longest, and no two of the form's widgets overlap.
void TestSubtitleSet::labelsFitTheirText_data() {
    QTest::addColumn<qreal>("points");
    QTest::addColumn<int>("stretch");
    QTest::newRow("10 points") << qreal(10) << 100;
    QTest::newRow("10 points at 120 dpi") << qreal(12.5) << 100;
    QTest::newRow("10 points at 144 dpi") << qreal(15) << 100;
    QTest::newRow("a face a quarter wider") << qreal(10) << 125;
}

void TestSubtitleSet::labelsFitTheirText() {
    QFETCH(qreal, points);
    QFETCH(int, stretch);
    const QFont before = QApplication::font();
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    QFont font(QStringLiteral("PingFang SC"));
    font.setPointSizeF(points);
    font.setStretch(stretch);
    QApplication::setFont(font);
    SubtitleSetWnd dialog(nullptr);
    const struct {
        const char* name;
        const char* longest;   // of the texts it shows; none: its own
    } texts[] = {{"labelSize", "字幕大小(56px)"}, {"label_2", nullptr},    {"label_3", nullptr},
                 {"labelSync", "字幕同步(-10.0)"}, {"label_4", nullptr},    {"label_6", nullptr},
                 {"label_7", nullptr},             {"btnselFont", nullptr}, {"btnDefault", nullptr}};
    QList<QWidget*> form;
    QStringList cut;
    for (const auto& row : texts) {
        QWidget* widget = Child<QWidget>(dialog, row.name);
        QVERIFY2(widget, row.name);
        QString text = QString::fromUtf8(row.longest);
        if (!row.longest) {
            const auto* label = qobject_cast<QLabel*>(widget);
            text = label ? label->text() : qobject_cast<QPushButton*>(widget)->text();
        }
        const int needed = QFontMetrics(widget->font()).horizontalAdvance(text);
        if (needed > widget->contentsRect().width())
            cut << QStringLiteral("%1: \"%2\" needs %3 pixels, has %4")
                       .arg(QLatin1String(row.name), text)
                       .arg(needed)
                       .arg(widget->contentsRect().width());
        form << widget;
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1String("; "))));
    form << Child<QLabel>(dialog, "labelClr") << SizeSlider(dialog) << SyncSlider(dialog);
    for (int i = 0; i < form.size(); ++i) {
        QVERIFY(form[i]);
        QVERIFY2(dialog.rect().contains(form[i]->geometry()), qPrintable(form[i]->objectName()));
        for (int j = i + 1; j < form.size(); ++j)
            QVERIFY2(!form[i]->geometry().intersects(form[j]->geometry()),
                     qPrintable(form[i]->objectName() + QLatin1String(" and ") + form[j]->objectName()));
    }
}

void TestSubtitleSet::opening_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("sizeLabel");
    QTest::addColumn<QString>("swatch");
    QTest::newRow("no settings") << QByteArray() << 25 << "字幕大小(25px)" << kWhiteSwatch;
    QTest::newRow("size 16") << QByteArray("[General]\nsubtitle_color=4294901760\nsubtitle_size=16\n") << 16
                             << "字幕大小(16px)"
                             << "#labelClr{background-color:#ffff0000;border:1px solid #cccccc;}";
    QTest::newRow("size 56") << QByteArray("[General]\nsubtitle_color=4294967295\nsubtitle_size=56\n") << 56
                             << "字幕大小(56px)" << kWhiteSwatch;
}

void TestSubtitleSet::opening() {
    QFETCH(QByteArray, file);
    QFETCH(int, size);
    QFETCH(QString, sizeLabel);
    QFETCH(QString, swatch);
    QVERIFY(SubtitleSettingsFile::Replace(file));
    SubtitleSetWnd dialog(nullptr);
    QCOMPARE(SizeSlider(dialog)->value(), size);
    QCOMPARE(Child<QLabel>(dialog, "labelSize")->text(), sizeLabel);
    QCOMPARE(Child<QLabel>(dialog, "labelClr")->styleSheet(), swatch);
    const QByteArray text = SubtitleSettingsFile::Text();
    QVERIFY2(text.contains("subtitle_size=" + QByteArray::number(size) + "\n"), text.constData());
    QVERIFY2(text.contains("subtitle_color="), text.constData());
}

void TestSubtitleSet::syncAtOpening_data() {
    QTest::addColumn<int>("offset");   // the store's at opening
    QTest::addColumn<int>("slider");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("offsetAfter");
    QTest::newRow("-1234 ms") << -1234 << 12 << "字幕同步(1.2)" << -1200;
    QTest::newRow("2560 ms") << 2560 << -25 << "字幕同步(-2.5)" << 2500;
    QTest::newRow("under a tenth stays") << -50 << 0 << "字幕同步(0.0)" << -50;
    QTest::newRow("none") << 0 << 0 << "字幕同步(0.0)" << 0;
    QTest::newRow("beyond the slider") << -15000 << 100 << "字幕同步(10.0)" << -10000;
}

void TestSubtitleSet::syncAtOpening() {
    QFETCH(int, offset);
    QFETCH(int, slider);
    QFETCH(QString, label);
    QFETCH(int, offsetAfter);
    CloudSubtitleLoaded();
    Lyrics::getInstance()->SetTimeOffset(offset);
    {
        SubtitleSetWnd dialog(nullptr);
        QCOMPARE(SyncSlider(dialog)->value(), slider);
        QCOMPARE(Child<QLabel>(dialog, "labelSync")->text(), label);
        QCOMPARE(Lyrics::getInstance()->GetTimeOffset(), offsetAfter);
        QVERIFY(RunModal(dialog, [&] { dialog.close(); }));
    }
    QCOMPARE(Sent(), 0);
}

void TestSubtitleSet::syncSentOnceOnClose_data() {
    QTest::addColumn<QString>("way");
    for (const char* way : {"close", "reject", "accept", "Esc", "close button"})
        QTest::newRow(way) << QString::fromLatin1(way);
}

void TestSubtitleSet::syncSentOnceOnClose() {
    QFETCH(QString, way);
    CloudSubtitleLoaded();
    Lyrics::getInstance()->SetTimeOffset(-1234);
    SubtitleSetWnd dialog(nullptr);
    QVERIFY(RunModal(dialog, [&] {
        SyncSlider(dialog)->setValue(25);
        QCOMPARE(Lyrics::getInstance()->GetTimeOffset(), -2500);
        QCOMPARE(Child<QLabel>(dialog, "labelSync")->text(), QStringLiteral("字幕同步(2.5)"));
        QCOMPARE(Sent(), 0);   // nothing before the dialog closes
        if (way == "close")
            dialog.close();
        else if (way == "reject")
            dialog.reject();
        else if (way == "accept")
            dialog.accept();
        else if (way == "Esc")
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(CloseButton(dialog), Qt::LeftButton);
    }));
    QVERIFY(!dialog.isVisible());
    const QJsonArray sent = m_service.Requests(kSetPath);
    QCOMPARE(sent.size(), 1);
    const QJsonObject req = sent.first().toObject();
    QCOMPARE(Form(req, "sync_time"), QStringLiteral("2500"));
    QCOMPARE(Form(req, "pick_code"), QStringLiteral("pk12"));
    QCOMPARE(Form(req, "subtitle_file_id"), QStringLiteral("901"));

    // Closing once more sends nothing new; a later change is sent again.
    dialog.close();
    QCOMPARE(Sent(), 1);
    SyncSlider(dialog)->setValue(-7);
    dialog.reject();
    QCOMPARE(Sent(), 2);
    QCOMPARE(Form(Last(m_service, kSetPath), "sync_time"), QStringLiteral("-700"));
}

void TestSubtitleSet::movedAwayAndBack() {
    CloudSubtitleLoaded();
    Lyrics::getInstance()->SetTimeOffset(-1234);
    SubtitleSetWnd dialog(nullptr);
    QVERIFY(RunModal(dialog, [&] {
        SyncSlider(dialog)->setValue(40);
        SyncSlider(dialog)->setValue(12);
        dialog.close();
    }));
    QCOMPARE(Lyrics::getInstance()->GetTimeOffset(), -1200);
    QCOMPARE(Sent(), 0);
}

void TestSubtitleSet::nothingToSaveTo_data() {
    QTest::addColumn<QString>("subtitleId");
    QTest::addColumn<QString>("currentId");
    QTest::newRow("no cloud subtitle") << "" << "12";
    QTest::newRow("no current file") << "901" << "";
    QTest::newRow("current file without pick code") << "901" << "13";
}

void TestSubtitleSet::nothingToSaveTo() {
    QFETCH(QString, subtitleId);
    QFETCH(QString, currentId);
    Lyrics::getInstance()->SetSubtitleFileId(subtitleId);
    DataCenter::getInstance()->SetCurrentId(currentId);
    SubtitleSetWnd dialog(nullptr);
    QVERIFY(RunModal(dialog, [&] {
        SyncSlider(dialog)->setValue(25);
        dialog.close();
    }));
    // The offset stays in effect here even though it is not saved.
    QCOMPARE(Lyrics::getInstance()->GetTimeOffset(), -2500);
    QCOMPARE(m_service.Requests().size(), 0);
}

void TestSubtitleSet::sizeSlider() {
    SubtitleSetWnd dialog(nullptr);
    QSignalSpy sizes(&dialog, &SubtitleSetWnd::changeSubtitleSize);
    SizeSlider(dialog)->setValue(33);
    QCOMPARE(Child<QLabel>(dialog, "labelSize")->text(), QStringLiteral("字幕大小(33px)"));
    QVERIFY(SubtitleSettingsFile::Text().contains("subtitle_size=33\n"));
    QCOMPARE(sizes.count(), 1);
    QCOMPARE(sizes.first().first().toInt(), 33);
    QCOMPARE(m_window.sizes, QList<int>{33});
}

void TestSubtitleSet::reset() {
    QVERIFY(SubtitleSettingsFile::Replace("[General]\nsubtitle_color=4294901760\nsubtitle_size=40\n"));
    CloudSubtitleLoaded();
    Lyrics::getInstance()->SetTimeOffset(-1234);
    SubtitleSetWnd dialog(nullptr);
    QSignalSpy colors(&dialog, &SubtitleSetWnd::changeSubtitleColor);
    QSignalSpy sizes(&dialog, &SubtitleSetWnd::changeSubtitleSize);
    QVERIFY(RunModal(dialog, [&] {
        QTest::mouseClick(Child<QPushButton>(dialog, "btnDefault"), Qt::LeftButton);
        QCOMPARE(SizeSlider(dialog)->value(), 25);
        QCOMPARE(SyncSlider(dialog)->value(), 0);
        QCOMPARE(Child<QLabel>(dialog, "labelSize")->text(), QStringLiteral("字幕大小(25px)"));
        QCOMPARE(Child<QLabel>(dialog, "labelSync")->text(), QStringLiteral("字幕同步(0.0)"));
        QCOMPARE(Child<QLabel>(dialog, "labelClr")->styleSheet(), kWhiteSwatch);
        QCOMPARE(Lyrics::getInstance()->GetTimeOffset(), 0);
        const QByteArray text = SubtitleSettingsFile::Text();
        QVERIFY2(text.contains("subtitle_color=4294967295\n"), text.constData());
        QVERIFY2(text.contains("subtitle_size=25\n"), text.constData());
        QCOMPARE(Sent(), 0);   // the reset itself sends nothing
        dialog.close();
    }));
    QVERIFY(!colors.isEmpty() && !sizes.isEmpty());
    QCOMPARE(colors.last().first().value<QColor>(), QColor(Qt::white));
    QCOMPARE(sizes.last().first().toInt(), 25);
    QCOMPARE(m_window.colors.last(), QColor(Qt::white));
    QCOMPARE(m_window.sizes.last(), 25);
    // The offset went from 1.2 s to 0 while open: closing saves 0.
    QCOMPARE(Sent(), 1);
    QCOMPARE(Form(Last(m_service, kSetPath), "sync_time"), QStringLiteral("0"));
}

void TestSubtitleSet::colourChoice() {
    SubtitleSetWnd dialog(nullptr);
    QSignalSpy colors(&dialog, &SubtitleSetWnd::changeSubtitleColor);
    dialog.ApplyChosenColor(QColor(0x12, 0x34, 0x56));
    QCOMPARE(Child<QLabel>(dialog, "labelClr")->styleSheet(),
             QStringLiteral("#labelClr{background-color:#ff123456;border:1px solid #cccccc;}"));
    const QByteArray text = SubtitleSettingsFile::Text();
    QVERIFY2(text.contains("subtitle_color=4279383126\n"), text.constData());   // 0xff123456
    QCOMPARE(colors.count(), 1);
    QCOMPARE(m_window.colors, QList<QColor>{QColor(0x12, 0x34, 0x56)});

    // A colour from the top of the range is stored unsigned and read back.
    dialog.ApplyChosenColor(QColor(0xfe, 0xdc, 0xba));
    QVERIFY(SubtitleSettingsFile::Replace(SubtitleSettingsFile::Text()));
    SubtitleSetWnd again(nullptr);
    QCOMPARE(Child<QLabel>(again, "labelClr")->styleSheet(),
             QStringLiteral("#labelClr{background-color:#fffedcba;border:1px solid #cccccc;}"));
}

void TestSubtitleSet::colourDialog_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("cancelled") << false;
}

void TestSubtitleSet::colourDialog() {
    QFETCH(bool, accept);
    SubtitleSetWnd dialog(nullptr);
    QSignalSpy colors(&dialog, &SubtitleSetWnd::changeSubtitleColor);
    bool seen = false, parentless = false;
    QColor offered;
    // The colour dialog runs modally inside the click: answer it from the
    // event loop it runs.
    QTimer::singleShot(0, [&] {
        auto* picker = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!picker)
            return;
        seen = true;
        parentless = picker->parent() == nullptr;
        offered = picker->currentColor();
        picker->setCurrentColor(QColor(Qt::red));
        if (accept)
            picker->accept();
        else
            picker->reject();
    });
    QTest::mouseClick(Child<QPushButton>(dialog, "btnselFont"), Qt::LeftButton);
    QVERIFY(seen);
    QVERIFY(parentless);
    QCOMPARE(offered, QColor(Qt::white));
    const QByteArray text = SubtitleSettingsFile::Text();
    QVERIFY2(text.contains(accept ? "subtitle_color=4294901760\n" : "subtitle_color=4294967295\n"), text.constData());
    QCOMPARE(colors.count(), accept ? 1 : 0);
    QCOMPARE(Child<QLabel>(dialog, "labelClr")->styleSheet(),
             accept ? QStringLiteral("#labelClr{background-color:#ffff0000;border:1px solid #cccccc;}") : kWhiteSwatch);
}

// The viewer ends (a signal, the host's "EXIT") with the dialog open and
// the offset moved, and the service does not answer the offset's save: the
// viewer's first step of its end (its names given up, so that a new start
// is taken at once) comes before the save goes out; the save goes out, as
// at every close of the dialog, but it is given up at the deadline of the
// player's last save, not at the request's own time-out (15 s without a
// byte, by default), which would hold the viewer's end (its place not
// saved yet) and, nested, once more at each further signal.
void TestSubtitleSet::viewerEndsWhileOpen() {
    CloudSubtitleLoaded();
    QVERIFY(m_service.UseForClient({}));   // the client's own time-out
    QVERIFY(m_service.Script(QJsonObject{{"path", kSetPath}, {"never_answer", true}}));
    QWidget main;
    main.show();
    int firstSteps = 0;
    int sentAtFirst = -1;
    SubtitleSetWnd dialog(nullptr);
    ViewerEnd::Watch(&main, [&] {
        ++firstSteps;
        sentAtFirst = Sent();
    });
    StderrCapture log;
    QVERIFY(RunModal(dialog, [&] {
        SyncSlider(dialog)->setValue(25);
        main.close();
    }));
    QCOMPARE(firstSteps, 1);
    QCOMPARE(sentAtFirst, 0);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(Sent(), 1);
    QCOMPARE(Form(Last(m_service, kSetPath), "sync_time"), QStringLiteral("2500"));
    const QString deadline =
        QStringLiteral("given up: no whole reply within its deadline of %1 ms").arg(Player::kCloseSaveDeadlineMs);
    QVERIFY2(log.Text().contains(deadline), qPrintable(log.Text().right(2000)));
}

QTEST_MAIN(TestSubtitleSet)
#include "tst_subtitleset.moc"
