// Helpers of the player's housekeeping that reach the service client.
#pragma once

#include <QObject>

class CUtility : public QObject {
    Q_OBJECT

public:
    CUtility() = delete;

    // Whether the service answered the last reachability probe (at most one
    // probe per 5 s, see Requester::IsOnline).
    static bool IsPlayConnected();
};
