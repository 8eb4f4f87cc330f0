// Player: the window's keys. Up and Down move the song pane's selection,
// Return and Enter play the selected song; every other key (Escape too) is
// ignored and not passed on.
#include "player.h"

#include <QKeyEvent>

void Player::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up: HandleUp(); break;
    case Qt::Key_Down: HandleDown(); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: PlayItem(); break;
    default: break;
    }
    event->accept();
}
