/*
 * Translates raw key input into the player window's numbered commands. Player::keyPressEvent
 * passes key presses to CommandOfKey and keyReleaseEvent passes releases to ReleasePlays.
 * Player::onMenuCommand calls SeekSeconds for commands 5 to 8. Modifiers are compared with ==, so
 * Ctrl+Shift counts as neither Ctrl nor Alt.
 */
#include "playerkeys.h"

int PlayerKeys::CommandOfKey(int key, Qt::KeyboardModifiers current) {
    const bool ctrl = current == Qt::ControlModifier;
    const bool alt = current == Qt::AltModifier;
    switch (key) {
    case Qt::Key_O: return 0;
    case Qt::Key_L: return 1;
    case Qt::Key_Q: return 2;
    case Qt::Key_Up: return ctrl ? 3 : (alt ? 12 : -1);
    case Qt::Key_Down: return ctrl ? 4 : (alt ? 13 : -1);
    // Right and Left seek even with Alt or no modifier; only Ctrl changes them to the long seek.
    case Qt::Key_Right: return ctrl ? 7 : 5;
    case Qt::Key_Left: return ctrl ? 8 : 6;
    case Qt::Key_N: return 9;
    case Qt::Key_A: return 10;
    case Qt::Key_S: return 11;
    case Qt::Key_M: return 14;
    case Qt::Key_Space: return 15;
    case Qt::Key_F6: return 16;
    case Qt::Key_H: return 17;
    case Qt::Key_F11: return 18;
    case Qt::Key_Escape: return 19;
    default: return -1;
    }
}

int PlayerKeys::SeekSeconds(int command) {
    switch (command) {
    case 5: return 10;
    case 6: return -10;
    case 7: return 180;
    case 8: return -180;
    default: return 0;
    }
}

bool PlayerKeys::ReleasePlays(int key, Qt::KeyboardModifiers current, bool autoRepeat) {
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    return !autoRepeat && current != Qt::ControlModifier && current != Qt::AltModifier;
}
