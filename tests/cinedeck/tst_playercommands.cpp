// What the player window's keys and commands do in a real window (speed, volume, mute tips, previous and next
// file, full screen and Escape, close, the side list's Up and Down) with
// the stand-in host holding the host's lock and the stand-in service
// behind the client.
#include "common/clientfixture.h"
#include "datacenter.h"
#include "dirnode.h"
#include "engineinit.h"
#include "engineoutputinit.h"
#include "filenode.h"
#include "lineprocess.h"
#include "media.h"
#include "mediastate.h"
#include "player.h"
#include "playerexit.h"
#include "playlistview.h"
#include "siderbar.h"
#include "standinservice.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QtTest>
#include <memory>

namespace {
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;

// A folder d1 of f1, f2 and f3 as the data center's current one.
void Folder() {
    CDirNode dir;
    dir.SetId(QStringLiteral("d1"));
    for (int i = 1; i <= 3; ++i) {
        CFileNode file;
        file.SetId(QStringLiteral("f%1").arg(i));
        file.SetName(QStringLiteral("f%1.mp4").arg(i));
        file.SetPickCode(QStringLiteral("pk%1").arg(i));
        dir.AppendChild(&file);
    }
    dir.SetTotal(3);
    DataCenter::getInstance()->SetDir(dir);
}

QString Current() {
    return DataCenter::getInstance()->GetCurrentId();
}
}   // namespace

class TestPlayerCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<LineProcess> m_host;
    std::unique_ptr<Player> m_window;
    StandinService m_service;

    // A key pressed and released on the window as the user types it: the
    // modifier keys first, so the application's modifiers follow.
    void Type(int key, Qt::KeyboardModifiers mods) {
        QTest::keyClick(m_window.get(), static_cast<Qt::Key>(key), mods);
    }
    // A press or release as the system delivers it, auto-repeated or not.
    void SendKey(QEvent::Type type, int key, bool autoRepeat) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::sendEvent(m_window.get(), &event);
    }
    QString Tip() const { return m_window->TipLabel()->text(); }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void modifiersFollowTypedKeys();
    void keyEffects_data();
    void keyEffects();
    void mutePair();
    void seekKeyReachesMedia();
    void fullScreenAndEscape();
    void ctrlQCloses();
    void sideListKeys();
    void textFieldKeepsTypedKeys();
    void unknownCommandDoesNothing();
};

void TestPlayerCommands::initTestCase() {
    PlayerExit::SetEndProcess(false);
    EngineInit();
    EngineOutputInit();
    // The stand-in holds the host's lock, so the window's alive check keeps
    // it open; the service answers the play-parameter requests that a new
    // current file causes.
    m_host = StartLockedStandin();
    QVERIFY(m_host);
    QJsonArray files;
    for (int i = 1; i <= 3; ++i)
        files.append(QJsonObject{{"id", QStringLiteral("f%1").arg(i)}, {"pick", QStringLiteral("pk%1").arg(i)},
                                 {"sha1", QStringLiteral("S%1").arg(i)}, {"parent", "d1"}});
    QVERIFY2(m_service.Start(QJsonObject{{"users", ClientFixture::Users()}, {"files", files}}),
             qPrintable(m_service.Error()));
    QVERIFY(m_service.UseForClient());
    ClientFixture::Login();
}

void TestPlayerCommands::init() {
    DataCenter* dc = DataCenter::getInstance();
    dc->SetCurrentId(QString());
    dc->SetLastError(PLAY_ERROR_NONE, QString());
    dc->SetSpeed(1.0f);
    dc->SetVolume(40);
    Folder();
    m_window = std::make_unique<Player>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->SiderBar()->onNewData(QString());   // as after the host's list record
    QTest::keyClick(m_window.get(), Qt::Key_F1);   // no modifiers held from an earlier test
    QCOMPARE(QGuiApplication::keyboardModifiers(), kNone);
}

void TestPlayerCommands::cleanup() {
    m_window.reset();
    Media::GetInstance()->Close();
}

void TestPlayerCommands::cleanupTestCase() {
    m_host.reset();
}

// The window reads the application's modifiers, not the event's; a typed
// key sets them for its own press, which the tests below rely on.
void TestPlayerCommands::modifiersFollowTypedKeys() {
    QTest::keyPress(m_window.get(), Qt::Key_F1, kCtrl | kShift);
    QCOMPARE(QGuiApplication::keyboardModifiers(), kCtrl | kShift);
    QTest::keyRelease(m_window.get(), Qt::Key_F1, kCtrl | kShift);
    QTest::keyPress(m_window.get(), Qt::Key_F1, kNone);
    QCOMPARE(QGuiApplication::keyboardModifiers(), kNone);
    QTest::keyRelease(m_window.get(), Qt::Key_F1, kNone);
}

void TestPlayerCommands::keyEffects_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("mods");
    QTest::addColumn<double>("speedBefore");
    QTest::addColumn<QString>("currentBefore");
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("volume");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("tip");   // empty: not looked at
    QTest::newRow("N") << int(Qt::Key_N) << kNone << 1.5 << "f2" << 1.0 << 40 << "f2" << "正在使用1.0倍速播放";
    QTest::newRow("A") << int(Qt::Key_A) << kNone << 1.0 << "f2" << 1.1 << 40 << "f2" << "正在使用1.1倍速播放";
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << kCtrl << 1.0 << "f2" << 1.1 << 40 << "f2" << "";
    QTest::newRow("A at the top") << int(Qt::Key_A) << kNone << 4.0 << "f2" << 4.0 << 40 << "f2" << "";
    QTest::newRow("S") << int(Qt::Key_S) << kNone << 1.0 << "f2" << 0.9 << 40 << "f2" << "正在使用0.9倍速播放";
    QTest::newRow("Alt+Up") << int(Qt::Key_Up) << kAlt << 1.0 << "f2" << 1.0 << 50 << "f2" << "";
    QTest::newRow("Alt+Down") << int(Qt::Key_Down) << kAlt << 1.0 << "f2" << 1.0 << 30 << "f2" << "";
    QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << kCtrl << 1.0 << "f2" << 1.0 << 40 << "f1" << "";
    QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << kCtrl << 1.0 << "f2" << 1.0 << 40 << "f3" << "";
    QTest::newRow("Ctrl+Down on the last stays") << int(Qt::Key_Down) << kCtrl << 1.0 << "f3" << 1.0 << 40 << "f3"
                                                 << "";
    QTest::newRow("Ctrl+Alt+Up is no command") << int(Qt::Key_Up) << (kCtrl | kAlt) << 1.0 << "f2" << 1.0 << 40
                                               << "f2" << "";
    QTest::newRow("Shift+Down, panel collapsed") << int(Qt::Key_Down) << kShift << 1.0 << "f2" << 1.0 << 40 << "f2"
                                                 << "";
    QTest::newRow("Up, panel collapsed") << int(Qt::Key_Up) << kNone << 1.0 << "f2" << 1.0 << 40 << "f2" << "";
}

// What a typed key does to the session's values.
void TestPlayerCommands::keyEffects() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, mods);
    QFETCH(double, speedBefore);
    QFETCH(QString, currentBefore);
    QFETCH(double, speed);
    QFETCH(int, volume);
    QFETCH(QString, current);
    QFETCH(QString, tip);
    DataCenter* dc = DataCenter::getInstance();
    dc->SetSpeed(static_cast<float>(speedBefore));
    dc->SetCurrentId(currentBefore);
    Type(key, mods);
    QCOMPARE(dc->GetSpeed(), static_cast<float>(speed));
    QCOMPARE(dc->GetVolume(), volume);
    QCOMPARE(Current(), current);
    if (!tip.isEmpty())
        QCOMPARE(Tip(), QStringLiteral("    ") + tip);
    QVERIFY(m_window->isVisible());
}

// Mute with volume 40, then unmute: back to 40, each with its tip.
void TestPlayerCommands::mutePair() {
    DataCenter* dc = DataCenter::getInstance();
    Type(Qt::Key_M, kNone);
    QCOMPARE(dc->GetVolume(), 0);
    QCOMPARE(Tip(), QStringLiteral("    静音"));
    QVERIFY(m_window->TipLabel()->isVisible());
    Type(Qt::Key_M, kShift);
    QCOMPARE(dc->GetVolume(), 40);
    QCOMPARE(Tip(), QStringLiteral("    音量:40"));
}

// With nothing open the position cannot move, but the seek keys still
// reach the media session's seek; the plain arrow keys do not.
void TestPlayerCommands::seekKeyReachesMedia() {
    Media* media = Media::GetInstance();
    QCOMPARE(media->GetState(), MEDIA_STATE_STOPPED);
    Type(Qt::Key_Up, kNone);
    Type(Qt::Key_Down, kShift);
    QCOMPARE(media->GetState(), MEDIA_STATE_STOPPED);
    Type(Qt::Key_Left, kCtrl | kShift);
    QCOMPARE(media->GetState(), MEDIA_STATE_SEEKING);
}

// F11 enters full screen and Escape leaves it; outside full screen Escape
// changes no window state.
void TestPlayerCommands::fullScreenAndEscape() {
    const Qt::WindowStates before = m_window->windowState();
    QVERIFY(!m_window->IsFullScreenState());
    Type(Qt::Key_Escape, kNone);
    QCOMPARE(m_window->windowState(), before);
    QVERIFY(m_window->isVisible());

    Type(Qt::Key_F11, kNone);
    QVERIFY(m_window->IsFullScreenState());
    Type(Qt::Key_Escape, kNone);
    QVERIFY(!m_window->IsFullScreenState());
    Type(Qt::Key_Escape, kNone);
    QVERIFY(!m_window->IsFullScreenState());
}

void TestPlayerCommands::ctrlQCloses() {
    QVERIFY(getMainWindow() == m_window.get());
    Type(Qt::Key_Q, kCtrl);
    QVERIFY(!m_window->isVisible());
    QVERIFY(getMainWindow() == nullptr);
}

// F6 expands the side list; a plain Up or Down then moves its selection
// (wrapping) without changing the file, and the release plays the entry
// then selected. Ctrl+Down moves the file instead, and its release plays
// nothing.
void TestPlayerCommands::sideListKeys() {
    DataCenter* dc = DataCenter::getInstance();
    dc->SetCurrentId(QStringLiteral("f1"));
    CPlayListView* list = m_window->SiderBar()->PlayList();
    Type(Qt::Key_Up, kNone);   // collapsed: nothing
    QCOMPARE(list->SelectedIds(), QStringList());
    QCOMPARE(Current(), QStringLiteral("f1"));

    Type(Qt::Key_F6, kNone);
    QVERIFY(m_window->SiderBar()->IsExpand());
    QVERIFY(list->isVisible());
    QCOMPARE(list->SelectedIds(), QStringList{QStringLiteral("f1")});

    QTest::keyPress(m_window.get(), Qt::Key_Up);
    QCOMPARE(list->SelectedIds(), QStringList{QStringLiteral("f3")});
    QCOMPARE(Current(), QStringLiteral("f1"));
    QTest::keyRelease(m_window.get(), Qt::Key_Up);
    QCOMPARE(Current(), QStringLiteral("f3"));

    // Held Down: the key repeats its release and press; only the real
    // release plays.
    QTest::keyPress(m_window.get(), Qt::Key_Down);
    QCOMPARE(list->SelectedIds(), QStringList{QStringLiteral("f1")});   // wrapped
    SendKey(QEvent::KeyRelease, Qt::Key_Down, true);
    QCOMPARE(Current(), QStringLiteral("f3"));
    SendKey(QEvent::KeyPress, Qt::Key_Down, true);
    QCOMPARE(list->SelectedIds(), QStringList{QStringLiteral("f2")});
    QTest::keyRelease(m_window.get(), Qt::Key_Down);
    QCOMPARE(Current(), QStringLiteral("f2"));

    // Ctrl+Down moves the file itself; its release does not play the
    // selection back.
    Type(Qt::Key_Down, kCtrl);
    QCOMPARE(Current(), QStringLiteral("f3"));

    const QStringList selected = list->SelectedIds();
    Type(Qt::Key_F6, kNone);   // collapsed again: the keys leave the list alone
    QVERIFY(!list->isVisible());
    Type(Qt::Key_Down, kNone);
    QCOMPARE(list->SelectedIds(), selected);
    QCOMPARE(Current(), QStringLiteral("f3"));
}

// Keys typed anywhere in the window act on the window (see
// tst_playerwindow), but what is typed into a text field stays there: the
// letters are text, no commands.
void TestPlayerCommands::textFieldKeepsTypedKeys() {
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QLineEdit field(m_window->centralWidget());
    field.show();
    field.setFocus();
    QCOMPARE(QApplication::focusWidget(), &field);
    QTest::keyClicks(&field, QStringLiteral("as m"));
    QCOMPARE(field.text(), QStringLiteral("as m"));
    DataCenter* dc = DataCenter::getInstance();
    QCOMPARE(dc->GetSpeed(), 1.0f);
    QCOMPARE(dc->GetVolume(), 40);
    // Outside it the same letter is a command again.
    m_window->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
    QCOMPARE(dc->GetSpeed(), 1.1f);
}

void TestPlayerCommands::unknownCommandDoesNothing() {
    DataCenter* dc = DataCenter::getInstance();
    dc->SetCurrentId(QStringLiteral("f2"));
    const Qt::WindowStates before = m_window->windowState();
    for (int command : {-1, 22, 1000})
        m_window->onMenuCommand(command);
    QCOMPARE(Current(), QStringLiteral("f2"));
    QCOMPARE(dc->GetVolume(), 40);
    QCOMPARE(m_window->windowState(), before);
    QVERIFY(m_window->isVisible());
}

QTEST_MAIN(TestPlayerCommands)
#include "tst_playercommands.moc"
