// The player window's key table: the numbered command a key press stands
// for, given the application's current keyboard modifiers, the seconds of
// the seek commands, and which releases play the side list's selection.
// Pure functions; the window feeds them QGuiApplication::keyboardModifiers().
#pragma once

#include <Qt>

class PlayerKeys {
public:
    // The command of `key`; -1 for none (a plain Up or Down moves the side
    // list's selection instead). Letters and the other keys ignore the
    // modifiers; the arrows look for exactly Ctrl or exactly Alt.
    static int CommandOfKey(int key, Qt::KeyboardModifiers current);
    // The relative seek of commands 5 to 8 in seconds (+10, -10, +180,
    // -180); 0 for every other command.
    static int SeekSeconds(int command);
    // Whether releasing `key` plays the side list's selection: Up or Down
    // without exactly Ctrl or exactly Alt. A release the key's auto-repeat
    // generates never plays, so holding Down does not start every file it
    // passes.
    static bool ReleasePlays(int key, Qt::KeyboardModifiers current, bool autoRepeat);
};
