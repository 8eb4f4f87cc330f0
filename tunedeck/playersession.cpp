// Player: the playback session's bookkeeping of the song to play and its
// folder.
#include "player.h"

#include "datacenter.h"

void Player::StartThread(QString id, QString parent) {
    m_playingID.clear();   // the song opens again, also when it is the one playing
    DataCenter::getInstance()->SetCurrentId(id);
    m_parentId = parent;
    m_currentId = id;
}

bool Player::UpdateData() {
    QString dirId;
    DataCenter::getInstance()->GetDirId(dirId);
    if (dirId.isEmpty() || dirId != m_parentId)
        return false;
    emit newData(m_currentId);
    return true;
}
