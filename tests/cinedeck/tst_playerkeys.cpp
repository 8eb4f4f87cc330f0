// The player window's key table: the command of each key under the
// application's modifiers (exactly Ctrl, exactly Alt, anything else), the
// seconds of the seek commands, and which releases play the side list's
// selection.
#include "playerkeys.h"

#include <QtTest>

namespace {
// Short names for the modifier sets the rows use. A combination such as kCtrl | kShift is neither
// exactly Ctrl nor exactly Alt, so it falls into the plain case.
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
}   // namespace

class TestPlayerKeys : public QObject {
    Q_OBJECT

private slots:
    void keyTable_data();
    void keyTable();
    void seekSteps_data();
    void seekSteps();
    void releasePlays_data();
    void releasePlays();
};

// Each row gives a key, its modifiers and the command number CommandOfKey must return. A result of
// -1 means the key has no command here.
void TestPlayerKeys::keyTable_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("mods");
    QTest::addColumn<int>("command");
    QTest::newRow("O") << int(Qt::Key_O) << kNone << 0;
    QTest::newRow("L") << int(Qt::Key_L) << kNone << 1;
    QTest::newRow("Q") << int(Qt::Key_Q) << kNone << 2;
    // Letter keys map the same under any modifiers, so Ctrl+Q still gives command 2.
    QTest::newRow("Ctrl+Q: letters ignore modifiers") << int(Qt::Key_Q) << kCtrl << 2;
    QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << kCtrl << 3;
    QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << kCtrl << 4;
    // Right and Left give commands 5 and 6 under any modifiers except exactly Ctrl, which gives 7
    // and 8. Alt, Shift and Ctrl+Shift all still give 5 or 6.
    QTest::newRow("Right") << int(Qt::Key_Right) << kNone << 5;
    QTest::newRow("Alt+Right") << int(Qt::Key_Right) << kAlt << 5;
    QTest::newRow("Left") << int(Qt::Key_Left) << kNone << 6;
    QTest::newRow("Shift+Left") << int(Qt::Key_Left) << kShift << 6;
    QTest::newRow("Ctrl+Shift+Left") << int(Qt::Key_Left) << (kCtrl | kShift) << 6;
    QTest::newRow("Ctrl+Right") << int(Qt::Key_Right) << kCtrl << 7;
    QTest::newRow("Ctrl+Left") << int(Qt::Key_Left) << kCtrl << 8;
    QTest::newRow("N") << int(Qt::Key_N) << kNone << 9;
    QTest::newRow("A") << int(Qt::Key_A) << kNone << 10;
    QTest::newRow("Shift+S") << int(Qt::Key_S) << kShift << 11;
    // Up and Down only give a command under exactly Ctrl (3, 4) or exactly Alt (12, 13). With no
    // modifier, Shift or Ctrl+Alt they give -1 and are left to the side list.
    QTest::newRow("Alt+Up") << int(Qt::Key_Up) << kAlt << 12;
    QTest::newRow("Alt+Down") << int(Qt::Key_Down) << kAlt << 13;
    QTest::newRow("Alt+M") << int(Qt::Key_M) << kAlt << 14;
    QTest::newRow("Space") << int(Qt::Key_Space) << kNone << 15;
    QTest::newRow("F6") << int(Qt::Key_F6) << kNone << 16;
    QTest::newRow("H") << int(Qt::Key_H) << kNone << 17;
    QTest::newRow("F11") << int(Qt::Key_F11) << kNone << 18;
    QTest::newRow("Ctrl+Escape") << int(Qt::Key_Escape) << kCtrl << 19;
    QTest::newRow("Up: side list") << int(Qt::Key_Up) << kNone << -1;
    QTest::newRow("Shift+Down: side list") << int(Qt::Key_Down) << kShift << -1;
    QTest::newRow("Ctrl+Alt+Up: side list") << int(Qt::Key_Up) << (kCtrl | kAlt) << -1;
    QTest::newRow("F1") << int(Qt::Key_F1) << kNone << -1;
    // A bare modifier press gives -1, the same as an unmapped key such as F1.
    QTest::newRow("Ctrl alone") << int(Qt::Key_Control) << kCtrl << -1;
}

void TestPlayerKeys::keyTable() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, mods);
    QFETCH(int, command);
    QCOMPARE(PlayerKeys::CommandOfKey(key, mods), command);
}

void TestPlayerKeys::seekSteps_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("seconds");
    // Commands 5 and 6 step 10 s forward and back, and 7 and 8 step 180 s. Every other command
    // gives 0 seconds.
    QTest::newRow("5") << 5 << 10;
    QTest::newRow("6") << 6 << -10;
    QTest::newRow("7") << 7 << 180;
    QTest::newRow("8") << 8 << -180;
    QTest::newRow("4 is no seek") << 4 << 0;
    QTest::newRow("9 is no seek") << 9 << 0;
}

void TestPlayerKeys::seekSteps() {
    QFETCH(int, command);
    QFETCH(int, seconds);
    QCOMPARE(PlayerKeys::SeekSeconds(command), seconds);
}

void TestPlayerKeys::releasePlays_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("mods");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<bool>("plays");
    // A release plays the selection for Up or Down under the modifier sets that give -1 in the key
    // table: none, Shift and Ctrl+Alt.
    QTest::newRow("Up") << int(Qt::Key_Up) << kNone << false << true;
    QTest::newRow("Down") << int(Qt::Key_Down) << kNone << false << true;
    QTest::newRow("Shift+Down") << int(Qt::Key_Down) << kShift << false << true;
    QTest::newRow("Ctrl+Alt+Down") << int(Qt::Key_Down) << (kCtrl | kAlt) << false << true;
    // Under exactly Ctrl or exactly Alt the arrows carry their own command, so their release plays
    // nothing.
    QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << kCtrl << false << false;
    QTest::newRow("Alt+Up") << int(Qt::Key_Up) << kAlt << false << false;
    // An auto-repeated release never plays, even when the key and modifiers match.
    QTest::newRow("repeated Down") << int(Qt::Key_Down) << kNone << true << false;
    QTest::newRow("Left") << int(Qt::Key_Left) << kNone << false << false;
    QTest::newRow("Space") << int(Qt::Key_Space) << kNone << false << false;
}

void TestPlayerKeys::releasePlays() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, mods);
    QFETCH(bool, autoRepeat);
    QFETCH(bool, plays);
    QCOMPARE(PlayerKeys::ReleasePlays(key, mods, autoRepeat), plays);
}

QTEST_GUILESS_MAIN(TestPlayerKeys)
#include "tst_playerkeys.moc"
