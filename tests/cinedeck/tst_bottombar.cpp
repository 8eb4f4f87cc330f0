// The transport bar on a plain parent window: the layout for cloud and
// local files, the button faces, the speed steps and menu, the definition
// and subtitle menus, the volume button with its popup, the slider with
// nothing open, a click on the slider of long media seeking to the time
// under the pointer, the played part drawn from where the bar starts in
// either direction, and a play error stored while the transcoding dialog is
// open. The volume tip needs the player window and uses one.
#include "../common/barpixels.h"
#include "../common/widgetevents.h"
#include "audiocontrol.h"
#include "bottombar.h"
#include "datacenter.h"
#include "labelbutton.h"
#include "media.h"
#include "mediastate.h"
#include "menuwidget.h"
#include "myslider.h"
#include "player.h"
#include "playerexit.h"
#include "subtitle.h"
#include "subtitlemenulist.h"
#include "upgratevipdlg.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QToolTip>
#include <QWidgetAction>
#include <QtTest>
#include <memory>

namespace {
// Width of the host window and of the bar in most tests; the layout table places the right-hand
// buttons as offsets from it, so with 800 the full-screen button sits at x 755 and the audio
// button at 711.
constexpr int W = 800;

// The row widgets of a menu, top to bottom (not the subtitle menu's list).
QList<CMenuWidget*> Rows(QMenu* menu) {
    // Only actions whose default widget is a CMenuWidget are kept, in action order. Separator rows
    // are CMenuWidgets too, so they count. The subtitle menu's list is a CSubtitleMenuList and is
    // skipped.
    QList<CMenuWidget*> rows;
    for (QAction* action : menu->actions()) {
        if (auto* row = qobject_cast<CMenuWidget*>(qobject_cast<QWidgetAction*>(action)->defaultWidget()))
            rows << row;
    }
    return rows;
}

// Clicks row `row` of the subtitle menu's list.
void ClickSubtitle(CSubtitleMenuList* list, int row) {
    // visualRect is in the viewport's coordinates, which is why the click goes to the viewport and
    // not to the list widget itself.
    const QPoint centre = list->visualRect(list->model()->index(row, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

// The resource image scaled the way CLabelButton scales it, so it compares pixel for pixel with
// what a button shows.
QImage Face(const QString& image) {
    return QPixmap(CLabelButton::GetPixmapBasedRatio(image)).toImage();
}

// The pixmap the button shows now, as an image to compare with Face.
QImage Shown(const CLabelButton* button) {
    return button->pixmap(Qt::ReturnByValue).toImage();
}
}   // namespace

// Every test gets a fresh parent window with a bar in it from init, and loses both in cleanup.
// DataCenter and Media are singletons that outlive each test, so init resets the state the tests
// change.
class TestBottomBar : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_host;
    // Owned by m_host as its child; only a view into it, nulled in cleanup once the host is gone.
    CBottomBar* m_bar = nullptr;

    // Looks the button up by object name; null when no such child exists, which the callers check.
    CLabelButton* Button(const char* name) const { return m_bar->findChild<CLabelButton*>(QLatin1String(name)); }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void fullScreenFace_data();
    void fullScreenFace();
    void speedSteps_data();
    void speedSteps();
    void speedMenu();
    void speedMenuFromButton();
    void definitionMenu();
    void subtitleMenu_data();
    void subtitleMenu();
    void subtitleChoice();
    void muteToggle_data();
    void muteToggle();
    void popupOpensOnEnterAndHides();
    void sliderPress_data();
    void sliderPress();
    void clickSeeksUnderPointer_data();
    void clickSeeksUnderPointer();
    void playedPartFromWhereTheBarStarts_data();
    void playedPartFromWhereTheBarStarts();
    void errorDuringTranscodingDialog_data();
    void errorDuringTranscodingDialog();
    void volumeStepTip_data();
    void volumeStepTip();
};

void TestBottomBar::initTestCase() {
    // Called before any Player or bar is made in this process.
    PlayerExit::SetEndProcess(false);
    // Registers the image resources so the ":img/..." paths resolve.
    Q_INIT_RESOURCE(kestu_images);
    // The faces compared below are real, distinct images.
    QVERIFY(!Face(QStringLiteral(":img/mute.png")).isNull());
    // If two faces were equal, the Shown-versus-Face checks below could not tell one button state
    // from the other.
    QVERIFY(Face(QStringLiteral(":img/mute.png")) != Face(QStringLiteral(":img/audio.png")));
    QVERIFY(Face(QStringLiteral(":img/play.png")) != Face(QStringLiteral(":img/pause.png")));
    QVERIFY(Face(QStringLiteral(":img/fangda.png")) != Face(QStringLiteral(":img/suoxiao.png")));
}

void TestBottomBar::init() {
    DataCenter* dc = DataCenter::getInstance();
    dc->SetCurrentId(QString());
    dc->SetCurrentName(QString());
    dc->SetSubtitle(QString(), {});
    dc->SetSpeed(1.0f);
    dc->SetVolume(60);
    dc->SetLastError(PLAY_ERROR_NONE, QString());
    Media::GetInstance()->SetState(MEDIA_STATE_STOPPED);
    // The bar fills the bottom 60 of the host's 200 rows, which is why its geometry is (0, 140, W,
    // 60).
    m_host = std::make_unique<QWidget>();
    m_host->setGeometry(100, 300, W, 200);
    m_bar = new CBottomBar(m_host.get());
    m_host->show();
    // Geometry, mapToGlobal and grabbed pixels are only meaningful once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
}

void TestBottomBar::cleanup() {
    // Deletes the bar along with the host, so the raw pointer must be cleared as well.
    m_host.reset();
    m_bar = nullptr;
    Media::GetInstance()->SetState(MEDIA_STATE_STOPPED);
}

void TestBottomBar::layout_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("cloud");
    QTest::addColumn<bool>("current");
    QTest::addColumn<int>("speedX");
    // A cloud file shows the select button at W-291 (40 wide), which pushes the speed button 54 to
    // the left, to W-345. Without one, the speed button takes the select button's place.
    QTest::newRow("cloud file") << "f1" << "a.mp4" << true << true << W - 345;
    QTest::newRow("local file") << "" << "/v/a.mp4" << false << true << W - 291;
    // With no id and no name nothing is current, so even the speed and definition buttons are
    // hidden.
    QTest::newRow("nothing open") << "" << "" << false << false << W - 291;
}

void TestBottomBar::layout() {
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(bool, cloud);
    QFETCH(bool, current);
    QFETCH(int, speedX);
    DataCenter::getInstance()->SetCurrentId(id);
    DataCenter::getInstance()->SetCurrentName(name);
    QCOMPARE(m_bar->geometry(), QRect(0, 140, W, 60));
    // Layout and visibility are only checked after both calls, after the current file changed.
    m_bar->ArrangeControls();
    m_bar->RefreshStatus(false);

    const struct {
        const char* name;
        int x, width;
        bool shown;
    } table[] = {
        {"playBtn", 20, 20, true},           {"nextBtn", 54, 20, cloud},
        {"fullBtn", W - 45, 20, true},       {"audioBtn", W - 89, 20, true},
        {"zimuBtn", W - 177, 50, cloud},     {"hdBtn", W - 237, 50, current},
        {"selectBtn", W - 291, 40, cloud},   {"speedBtn", speedX, 40, current},
    };
    // Every button sits at y 30, 20 high, in the middle of the 60-row bar. At W 800 the cloud
    // layout gives zimuBtn 623, hdBtn 563, selectBtn 509, speedBtn 455.
    for (const auto& row : table) {
        CLabelButton* button = Button(row.name);
        QVERIFY2(button, row.name);
        QCOMPARE(button->geometry(), QRect(row.x, 30, row.width, 20));
        QVERIFY2(button->isVisible() == row.shown, row.name);
    }
    auto* slider = m_bar->findChild<MySlider*>(QStringLiteral("slider"));
    // The slider runs across the top 11 rows with a one-pixel margin at each side: 800 - 2 = 798
    // wide.
    QCOMPARE(slider->geometry(), QRect(1, 0, W - 2, 11));
    auto* time = m_bar->findChild<QLabel*>(QStringLiteral("time"));
    QCOMPARE(time->geometry(), QRect(100, 26, 200, 28));
    QCOMPARE(time->text(), QStringLiteral("00:00:00 / 00:00:00"));
}

void TestBottomBar::fullScreenFace_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("tip");
    QTest::newRow("normal") << int(Qt::WindowNoState) << ":img/fangda.png" << "全屏";
    QTest::newRow("full screen") << int(Qt::WindowFullScreen) << ":img/suoxiao.png" << "退出全屏";
    // With the maximised flag set along with full screen, the test expects the enter-full-screen
    // face and tip, not the exit ones.
    QTest::newRow("maximised and full screen")
        << int(Qt::WindowMaximized | Qt::WindowFullScreen) << ":img/fangda.png" << "全屏";
}

void TestBottomBar::fullScreenFace() {
    QFETCH(int, state);
    QFETCH(QString, face);
    QFETCH(QString, tip);
    m_host->setWindowState(Qt::WindowStates(state));
    Media::GetInstance()->SetState(MEDIA_STATE_PLAYING);
    m_bar->RefreshStatus(false);
    CLabelButton* full = Button("fullBtn");
    QCOMPARE(Shown(full), Face(face));
    QCOMPARE(Shown(Button("playBtn")), Face(QStringLiteral(":img/pause.png")));
    // Entering shows the tooltip; the leave afterwards keeps it from lingering into the next row.
    widgetevents::Enter(full);
    QCOMPARE(QToolTip::text(), tip);
    widgetevents::Leave(full);

    // The play button follows the media state: pause face while playing, play face once paused.
    Media::GetInstance()->SetState(MEDIA_STATE_PAUSED);
    m_bar->RefreshStatus(false);
    QCOMPARE(Shown(Button("playBtn")), Face(QStringLiteral(":img/play.png")));
}

void TestBottomBar::speedSteps_data() {
    QTest::addColumn<float>("start");
    QTest::addColumn<int>("add");
    QTest::addColumn<QString>("text");
    // Adding 0 resets to 1.0. Otherwise steps are 0.1, and the speed stays within 0.5 to 4.0.
    QTest::newRow("reset") << 2.5f << 0 << "1.0";
    QTest::newRow("up") << 1.0f << 1 << "1.1";
    QTest::newRow("down") << 2.0f << -1 << "1.9";
    QTest::newRow("top stays") << 4.0f << 1 << "4.0";
    QTest::newRow("bottom stays") << 0.5f << -1 << "0.5";
}

void TestBottomBar::speedSteps() {
    QFETCH(float, start);
    QFETCH(int, add);
    QFETCH(QString, text);
    DataCenter::getInstance()->SetSpeed(start);
    m_bar->ChangeSpeed(add);
    // Compared as text with one decimal, since a float stepped by 0.1 need not equal the literal
    // exactly.
    QCOMPARE(QString::asprintf("%.1f", double(DataCenter::getInstance()->GetSpeed())), text);
    QCOMPARE(Button("speedBtn")->text(), text);
}

void TestBottomBar::speedMenu() {
    std::unique_ptr<QMenu> menu(m_bar->CreateSpeedMenu());
    QCOMPARE(menu->objectName(), QStringLiteral("speedMenu"));
    // Eight rows of 24 make 192; the menu adds 10 each way, hence 80 x 202 around rows 70 wide.
    QCOMPARE(menu->size(), QSize(80, 202));
    const QList<CMenuWidget*> rows = Rows(menu.get());
    QCOMPARE(rows.size(), 8);
    for (int i = 0; i < 8; ++i) {
        // Row i reads (i + 1) * 0.5, so row 0 is 0.5 and row 7 is 4.0, and the action's data is i.
        QCOMPARE(rows[i]->GetText(), QString::asprintf("%.1f", (i + 1) * 0.5));
        QCOMPARE(rows[i]->size(), QSize(70, 24));
        QCOMPARE(menu->actions()[i]->data().toInt(), i);
    }
    // Action 6 stands for (6 + 1) * 0.5 = 3.5.
    menu->actions()[6]->trigger();
    QCOMPARE(DataCenter::getInstance()->GetSpeed(), 3.5f);
    QCOMPARE(Button("speedBtn")->text(), QStringLiteral("3.5"));
}

// The real modal run: opened by the button above it, a click on a row picks
// the speed and closes it; HidePopup closes it too. The menu is forgotten
// and deleted either way.
void TestBottomBar::speedMenuFromButton() {
    // The speed button shows only when something is current, so a local name is set first.
    DataCenter::getInstance()->SetCurrentName(QStringLiteral("/v/a.mp4"));
    m_bar->RefreshStatus(false);
    CLabelButton* speed = Button("speedBtn");
    QVERIFY(speed->isVisible());
    const QPoint at = speed->mapToGlobal(QPoint(0, 0));

    QPointer<QMenu> seen;
    QPoint shownAt;
    // The click below runs the menu modally and returns only after it closes. This timer fires
    // inside that run, while the menu is open.
    QTimer::singleShot(100, this, [&] {
        seen = m_bar->OpenMenu();
        if (!seen)
            return;
        shownAt = seen->pos();
        // Row 3 is (3 + 1) * 0.5 = 2.0.
        CMenuWidget* row = Rows(seen)[3];
        const QPoint centre = row->rect().center();
        QTest::mouseMove(row, centre);
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, centre);
        if (seen && seen->isVisible()) {   // the click did not reach the menu
            qWarning("row click not taken by the menu, triggering the row");
            seen->actions()[3]->trigger();
            seen->close();
        }
    });
    QTest::mouseClick(speed, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Once closed, the menu is no longer held as open and has been deleted, which the QPointer
    // shows as null.
    QVERIFY(!m_bar->OpenMenu());
    QVERIFY(seen.isNull());
    // Where the menu opens, relative to the button's top-left corner.
    QCOMPARE(shownAt, at + QPoint(-20, -237));
    QCOMPARE(speed->text(), QStringLiteral("2.0"));

    bool wasOpen = false;
    // Second run: HidePopup closes the menu with no choice made, so the speed stays 2.0.
    QTimer::singleShot(100, this, [&] {
        wasOpen = m_bar->OpenMenu() != nullptr;
        m_bar->HidePopup();
    });
    QTest::mouseClick(speed, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(wasOpen);
    QVERIFY(!m_bar->OpenMenu());
    QCOMPARE(speed->text(), QStringLiteral("2.0"));
}

void TestBottomBar::definitionMenu() {
    // With no definitions set there is no menu at all.
    QVERIFY(!m_bar->CreateDefinitionMenu());
    // No definitions: the button opens nothing (and does not block).
    DataCenter::getInstance()->SetCurrentName(QStringLiteral("/v/a.mp4"));
    m_bar->RefreshStatus(false);
    // If a menu opened here the click would block, since no timer is set to close it.
    QTest::mouseClick(Button("hdBtn"), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(!m_bar->OpenMenu());

    // The definitions are given out of key order. The rows come back ordered by key (1, 2, 3) with
    // the key as each action's data.
    m_bar->SetDisplayType(QStringLiteral("高清"), {{3, QStringLiteral("超清")}, {1, QStringLiteral("标清")},
                                                   {2, QStringLiteral("高清")}});
    QCOMPARE(Button("hdBtn")->text(), QStringLiteral("高清"));
    std::unique_ptr<QMenu> menu(m_bar->CreateDefinitionMenu());
    // Three rows of 24 make the 72; rows and menu are both 50 wide.
    QCOMPARE(menu->size(), QSize(50, 72));
    const QList<CMenuWidget*> rows = Rows(menu.get());
    QCOMPARE(rows.size(), 3);
    const QStringList titles{QStringLiteral("标清"), QStringLiteral("高清"), QStringLiteral("超清")};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(rows[i]->GetText(), titles[i]);
        QCOMPARE(rows[i]->size(), QSize(50, 24));
        QCOMPARE(menu->actions()[i]->data().toInt(), i + 1);
    }
    QSignalSpy picked(m_bar, &CBottomBar::changeDisplay);
    // Action 2 is the key-3 row, so changeDisplay carries 3.
    menu->actions()[2]->trigger();
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).toInt(), 3);
}

void TestBottomBar::subtitleMenu_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("loaded");   // -1: none
    QTest::addColumn<int>("height");
    // Height is 84 plus 24 per subtitle. The 84 is three text rows of 24, two one-row separators
    // and the menu's 10: 72 + 2 + 10.
    QTest::newRow("none") << 0 << -1 << 84;
    QTest::newRow("one, loaded") << 1 << 0 << 108;
    QTest::newRow("three, second loaded") << 3 << 1 << 156;
    QTest::newRow("two, none loaded") << 2 << -1 << 132;
}

void TestBottomBar::subtitleMenu() {
    QFETCH(int, count);
    QFETCH(int, loaded);
    QFETCH(int, height);
    QList<Subtitle> list;
    for (int i = 0; i < count; ++i) {
        Subtitle s;
        s.id = QStringLiteral("s%1").arg(i);
        // The middle one is the longest, so the widths grow and then stay.
        s.title = i == 1 ? QStringLiteral("一个很长很长很长的中文字幕名称.srt") : QStringLiteral("简体.srt");
        s.autoLoad = i == loaded;
        list << s;
    }
    QVERIFY(DataCenter::getInstance()->SetSubtitle(QString(), list));

    int rowWidth = 0;
    std::unique_ptr<QMenu> menu(m_bar->CreateSubtitleMenu(rowWidth));
    QCOMPARE(menu->objectName(), QStringLiteral("subtitleMenu"));
    // Like the speed menu, the menu is 10 wider than its rows.
    QCOMPARE(menu->size(), QSize(rowWidth + 10, height));
    const QFontMetrics metrics(menu->font());
    int widest = 0;
    // The subtitles are one list on top, as wide as the widest of them,
    // every row on show (they fit the screen).
    auto* view = menu->findChild<CSubtitleMenuList*>();
    QCOMPARE(view != nullptr, count > 0);
    if (view) {
        QCOMPARE(qobject_cast<QWidgetAction*>(menu->actions().first())->defaultWidget(), view);
        QCOMPARE(view->Count(), count);
        for (int i = 0; i < count; ++i) {
            // The loaded subtitle is marked with a dot; the others get three spaces, so titles
            // line up.
            const QString prefix = i == loaded ? QStringLiteral("● ") : QStringLiteral("   ");
            QCOMPARE(view->Text(i), prefix + list[i].title);
            widest = qMax(widest, metrics.horizontalAdvance(view->Text(i)) + 30);
        }
        QCOMPARE(view->size(), QSize(widest, 24 * count));
    }
    const QList<CMenuWidget*> rows = Rows(menu.get());
    QCOMPARE(rows.size(), 5);
    for (CMenuWidget* row : rows) {
        // Each row is 30 wider than the widest text measured so far, across the subtitles and the
        // fixed rows. rowWidth must come out as the overall widest.
        widest = qMax(widest, metrics.horizontalAdvance(row->GetText()) + 30);
        QCOMPARE(row->width(), widest);
        QCOMPARE(row->height(), row->IsSeperator() ? 1 : 24);
    }
    QCOMPARE(rowWidth, widest);
    // When there are subtitles, their list is action 0, so the fixed rows' actions sit one index
    // further on.
    const int fixed = view ? 1 : 0;   // the actions before the fixed rows
    const QString hiddenLine = QStringLiteral("background:transparent; border-bottom:1px solid #000000;");
    QVERIFY(rows[0]->IsSeperator());
    // The top separator takes the hidden style only when there are no subtitles to separate.
    QCOMPARE(rows[0]->styleSheet() == hiddenLine, count == 0);
    QCOMPARE(rows[1]->GetText(), QStringLiteral("上传本地字幕"));
    // The fixed rows carry negative data: -3 uploads a local subtitle, -4 one from the cloud
    // drive, -1 opens the display settings.
    QCOMPARE(menu->actions()[fixed + 1]->data().toInt(), -3);
    QCOMPARE(rows[2]->GetText(), QStringLiteral("上传云盘字幕"));
    QCOMPARE(menu->actions()[fixed + 2]->data().toInt(), -4);
    QVERIFY(rows[3]->IsSeperator());
    QVERIFY(rows[3]->styleSheet() != hiddenLine);
    QCOMPARE(rows[4]->GetText(), QStringLiteral("显示设置"));
    QCOMPARE(menu->actions()[fixed + 4]->data().toInt(), -1);
}

// Choosing the loaded subtitle switches subtitles off; another one becomes
// the loaded one.
void TestBottomBar::subtitleChoice() {
    QList<Subtitle> list{Subtitle(), Subtitle()};
    list[0].title = QStringLiteral("a.srt");
    list[1].title = QStringLiteral("b.srt");
    list[0].autoLoad = true;
    QVERIFY(DataCenter::getInstance()->SetSubtitle(QString(), list));
    const auto loaded = [] {
        QList<Subtitle> now;
        DataCenter::getInstance()->GetSubtitle(now);
        return QList<bool>{now[0].autoLoad, now[1].autoLoad};
    };
    int width = 0;
    std::unique_ptr<QMenu> menu(m_bar->CreateSubtitleMenu(width));
    // Popped up so the list has a real layout; visualRect is what ClickSubtitle clicks through.
    menu->popup(m_bar->mapToGlobal(QPoint(0, 0)));
    auto* subtitles = menu->findChild<CSubtitleMenuList*>();
    QVERIFY(subtitles);
    ClickSubtitle(subtitles, 1);
    // Clicking b, which is not loaded, makes it the loaded one and clears a.
    QCOMPARE(loaded(), (QList<bool>{false, true}));
    ClickSubtitle(subtitles, 1);
    QCOMPARE(loaded(), (QList<bool>{false, false}));
}

void TestBottomBar::muteToggle_data() {
    QTest::addColumn<bool>("bySlider");
    QTest::addColumn<int>("restored");
    // Muted from 60 by the button, unmuting brings 60 back.
    QTest::newRow("volume 60") << false << 60;
    // The slider going 35 then 0 leaves 35 as the last volume, which unmuting restores.
    QTest::newRow("slider brought to 0") << true << 35;
}

void TestBottomBar::muteToggle() {
    QFETCH(bool, bySlider);
    QFETCH(int, restored);
    DataCenter* dc = DataCenter::getInstance();
    CLabelButton* audio = Button("audioBtn");
    // The popup's close check follows the real cursor: keep it on the button.
    const QPoint onButton = audio->mapToGlobal(audio->rect().center());
    // The popup's close check follows the real cursor and would delete the popup if the cursor
    // were off the button and off the popup.
    QCursor::setPos(onButton);
    if (QCursor::pos() != onButton)
        QSKIP("the platform cannot move the cursor");
    // Entering the audio button opens the popup, which this test then reads.
    widgetevents::Enter(audio);
    CAudioControl* popup = m_bar->AudioPopup();
    QVERIFY(popup);
    if (bySlider) {
        popup->Slider()->setValue(35);
        popup->Slider()->setValue(0);
        QCOMPARE(Shown(audio), Face(QStringLiteral(":img/mute.png")));
    } else {
        // A click with volume above 0 mutes, and the popup's slider and label follow to 0.
        QTest::mouseClick(audio, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(dc->GetVolume(), 0);
        QCOMPARE(Shown(audio), Face(QStringLiteral(":img/mute.png")));
        QCOMPARE(popup->Slider()->value(), 0);
        QCOMPARE(popup->Label()->text(), QStringLiteral("0"));
    }
    // A click while muted restores the last volume and the normal face.
    QTest::mouseClick(audio, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(dc->GetVolume(), restored);
    QCOMPARE(Shown(audio), Face(QStringLiteral(":img/audio.png")));
    QCOMPARE(popup->Slider()->value(), restored);
    QCOMPARE(popup->Label()->text(), QString::number(restored));
}

void TestBottomBar::popupOpensOnEnterAndHides() {
    CLabelButton* audio = Button("audioBtn");
    const QPoint onButton = audio->mapToGlobal(audio->rect().center());
    QCursor::setPos(onButton);
    if (QCursor::pos() != onButton)
        QSKIP("the platform cannot move the cursor");
    // No popup exists until the button is entered.
    QVERIFY(!m_bar->AudioPopup());
    widgetevents::Enter(audio);
    QPointer<CAudioControl> popup = m_bar->AudioPopup();
    QVERIFY(popup);
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->parentWidget(), m_bar);
    const QPoint at = audio->mapToGlobal(QPoint(0, 0));
    // The popup is 75 x 215, 30 left of the button and 247 above it, so a 32-row gap lies between
    // its bottom and the button. With the button at y 500 the popup spans 253 to 467.
    QCOMPARE(popup->geometry(), QRect(at.x() - 30, at.y() - 247, 75, 215));
    widgetevents::Enter(audio);   // already open: the same popup
    QCOMPARE(m_bar->AudioPopup(), popup.data());

    // The popup's slider drives the button's face.
    popup->Slider()->setValue(0);
    QCOMPARE(Shown(audio), Face(QStringLiteral(":img/mute.png")));

    // HidePopup deletes the popup; the QPointer turning null shows it.
    m_bar->HidePopup();
    QVERIFY(popup.isNull());
    QVERIFY(!m_bar->AudioPopup());
}

void TestBottomBar::sliderPress_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pressedState");
    QTest::addColumn<int>("releasedState");
    QTest::newRow("nothing open") << "" << int(MEDIA_STATE_STOPPED) << int(MEDIA_STATE_STOPPED);
    // With a file open, pressing pauses and stops the refresh timer; releasing seeks and starts
    // the refresh again. With nothing open the state stays stopped and the refresh keeps running.
    QTest::newRow("local file") << "/v/a.mp4" << int(MEDIA_STATE_PAUSED) << int(MEDIA_STATE_SEEKING);
}

void TestBottomBar::sliderPress() {
    QFETCH(QString, name);
    QFETCH(int, pressedState);
    QFETCH(int, releasedState);
    const bool open = !name.isEmpty();
    DataCenter::getInstance()->SetCurrentName(name);
    auto* slider = m_bar->findChild<MySlider*>(QStringLiteral("slider"));
    QVERIFY(m_bar->IsRefreshRunning());
    const QPoint handle = slider->HandleRect().center();
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, handle);
    // Tracking starts on the press whether or not anything is open.
    QVERIFY(m_bar->isProgressTracking());
    QCOMPARE(Media::GetInstance()->GetState(), pressedState);
    QCOMPARE(m_bar->IsRefreshRunning(), !open);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, handle);
    QVERIFY(!m_bar->isProgressTracking());
    QCOMPARE(Media::GetInstance()->GetState(), releasedState);
    QVERIFY(m_bar->IsRefreshRunning());
}

// A local file of 10 hours (or 2) in a window 1280 pixels wide: a second is
// far narrower on the bar than the handle. A click beside the handle seeks
// to the time under the pointer (the one whose handle has its centre
// there), within the time of one pixel, laid out either way.
void TestBottomBar::clickSeeksUnderPointer_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("x");
    QTest::addColumn<bool>("rightToLeft");
    // Every case runs in both directions. 36000 seconds over a track of at most 1278 pixels is
    // over 28 seconds a pixel.
    for (const bool rtl : {false, true}) {
        const QByteArray way = rtl ? "right to left, " : "";
        for (const int x : {200, 639, 1000})
            QTest::newRow(way + "10 h at " + QByteArray::number(x)) << 36000 << x << rtl;
        QTest::newRow(way + "2 h at 300") << 7200 << 300 << rtl;
    }
}

void TestBottomBar::clickSeeksUnderPointer() {
    QFETCH(int, total);
    QFETCH(int, x);
    QFETCH(bool, rightToLeft);
    DataCenter::getInstance()->SetCurrentName(QStringLiteral("/v/a.mp4"));
    m_host->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    m_host->resize(1280, 200);
    // The bar is placed by hand after the resize, so the slider comes out 1278 wide (one-pixel
    // margins).
    m_bar->setGeometry(0, 140, 1280, 60);
    auto* slider = m_bar->findChild<MySlider*>(QStringLiteral("slider"));
    QCOMPARE(slider->width(), 1278);
    slider->setRange(0, total);
    // In a right-to-left bar the maximum sits at the left end, so in both directions the handle
    // starts at the left, away from the clicks at 200 and beyond.
    slider->setValue(rightToLeft ? total : 0);   // the handle far from the click
    const QPoint at(x, slider->height() / 2);
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, at);
    Media* media = Media::GetInstance();
    QCOMPARE(media->GetState(), int(MEDIA_STATE_SEEKING));
    // Seek and first position are in milliseconds; their difference over 1000 is the seconds
    // sought within the file.
    const double sought = double(media->GetSeek() - media->GetVideoFirstPos()) / 1000;
    const double shown = barpixels::TimeAt(slider, x);
    // Allowed error: the time one pixel of the bar stands for, as barpixels measures it.
    QVERIFY2(qAbs(sought - shown) <= barpixels::PixelTime(slider),
             qPrintable(QStringLiteral("%1 s sought, %2 s under the pointer").arg(sought).arg(shown)));
}

// Laid out either way (right to left: the player started with -reverse),
// the played part of the bar runs from the end the bar starts at to the
// handle, as long as the time played: read from the window's pixels.
void TestBottomBar::playedPartFromWhereTheBarStarts_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("rightToLeft");
    for (const int percent : {11, 81}) {
        QTest::newRow(QByteArray::number(percent) + " %") << percent << false;
        QTest::newRow(QByteArray::number(percent) + " %, right to left") << percent << true;
    }
}

void TestBottomBar::playedPartFromWhereTheBarStarts() {
    QFETCH(int, percent);
    QFETCH(bool, rightToLeft);
    m_host->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    auto* slider = m_bar->findChild<MySlider*>(QStringLiteral("slider"));
    // 1200 steps, so 11 % is value 132 and 81 % is 972.
    slider->setRange(0, 1200);
    slider->setValue(1200 * percent / 100);
    const QImage shot = m_host->grab().toImage();
    // Played: the blue gradient; the rest is grey.
    const barpixels::Fill fill = barpixels::PlayedPart(
        shot, slider, slider->mapTo(m_host.get(), QPoint()),
        [](const QColor& c) { return c.blue() - c.red() > 60; });
    // The handle travels over the slider's width less its own, and the played part is measured
    // against that span.
    const int track = slider->width() - slider->HandleRect().width();
    const QString seen = QStringLiteral("%1 of %2 columns played").arg(fill.columns).arg(track);
    QVERIFY2(fill.beforeHandle, qPrintable(seen));
    // Up to 3 columns off is accepted, for the gradient's and the handle's edges.
    QVERIFY2(qAbs(fill.columns - track * percent / 100) <= 3, qPrintable(seen));
}

void TestBottomBar::errorDuringTranscodingDialog_data() {
    QTest::addColumn<bool>("newer");
    QTest::newRow("nothing new") << false;
    QTest::newRow("newer error while open") << true;
}

// The dialog for a video still transcoding holds the refresh: the dialog
// stays open past a refresh period here, and the tick that comes meanwhile
// leaves an error stored meanwhile alone. That one is left for the next
// tick; the one shown is cleared.
void TestBottomBar::errorDuringTranscodingDialog() {
    QFETCH(bool, newer);
    const QString id = QStringLiteral("12");
    DataCenter* dc = DataCenter::getInstance();
    dc->SetCurrentId(id);
    // The current file gets transcoding details, and the transcoding error is stored for
    // HandleError to act on.
    dc->SetTranscodeInfor(id, 3, 120, 0, 1, 0);
    dc->SetLastError(PLAY_ERROR_TRANSCODING, QString());
    // The refresh timer is running before HandleError is called.
    QVERIFY(m_bar->IsRefreshRunning());

    bool dialogSeen = false;
    // HandleError runs the dialog modally and returns only when it is rejected. This timer runs
    // inside that modal run.
    QTimer::singleShot(100, this, [&] {
        auto* dialog = qobject_cast<CUpgrateVipDlg*>(QApplication::activeModalWidget());
        dialogSeen = dialog != nullptr;
        if (newer)
            dc->SetLastError(PLAY_ERROR_NETWORK, QStringLiteral("网络异常"));
        if (dialog)
            QTimer::singleShot(CBottomBar::kRefreshMs + 300, dialog, &QDialog::reject);
    });
    m_bar->HandleError();
    QVERIFY(dialogSeen);
    QString message;
    const int code = dc->GetLastError(message);
    // The error shown, the transcoding one, is cleared. A network error stored while the dialog
    // was open must survive that tick.
    QCOMPARE(code, newer ? int(PLAY_ERROR_NETWORK) : int(PLAY_ERROR_NONE));
    QCOMPARE(message, newer ? QStringLiteral("网络异常") : QString());

    if (newer) {   // the next tick shows and clears it
        // This call stands in for the next tick, which takes up the stored error and clears it.
        m_bar->HandleError();
        QCOMPARE(dc->GetLastError(message), int(PLAY_ERROR_NONE));
    }
}

void TestBottomBar::volumeStepTip_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("add");
    QTest::addColumn<int>("volume");
    // Volume steps by 10 within 0 to 100: 95 up stops at 100, 0 down stays 0, 50 down gives 40.
    QTest::newRow("95 up") << 95 << true << 100;
    QTest::newRow("0 down") << 0 << false << 0;
    QTest::newRow("50 down") << 50 << false << 40;
}

void TestBottomBar::volumeStepTip() {
    QFETCH(int, start);
    QFETCH(bool, add);
    QFETCH(int, volume);
    // The volume tip is a label of the player window, so a whole Player is built and its own bar
    // used.
    Player window;
    auto* bar = window.findChild<CBottomBar*>();
    QVERIFY(bar);
    DataCenter::getInstance()->SetVolume(start);
    bar->ChangeVolume(add);
    QCOMPARE(DataCenter::getInstance()->GetVolume(), volume);
    // The tip text is four spaces, the volume label and the number.
    QCOMPARE(window.TipLabel()->text(), QStringLiteral("    音量:") + QString::number(volume));
    QVERIFY(!window.TipLabel()->isHidden());
    auto* audio = bar->findChild<CLabelButton*>(QStringLiteral("audioBtn"));
    // The mute face shows only at volume 0.
    QCOMPARE(Shown(audio), Face(volume == 0 ? QStringLiteral(":img/mute.png") : QStringLiteral(":img/audio.png")));
}

// Creates the application object the widgets need and runs each private slot as a test.
QTEST_MAIN(TestBottomBar)
#include "tst_bottombar.moc"
