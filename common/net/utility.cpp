/*
 * Wraps Requester::IsOnline between enter and leave log lines at level 1.
 */
#include "utility.h"

#include "log.h"
#include "requester.h"

bool CUtility::IsPlayConnected() {
    LogManager::GetInstance()->Msg(1, "IsPlayConnected...enter");
    const bool online = Requester::getInstance()->IsOnline();
    LogManager::GetInstance()->Msg(1, "IsPlayConnected...leave");
    return online;
}
