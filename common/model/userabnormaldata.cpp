/*
 * Keeps one account-abnormal state and exchanges it whole with callers through the base class's
 * CopyIn and CopyOut.
 */
#include "userabnormaldata.h"

CUserAbnormalData::CUserAbnormalData() = default;

CUserAbnormalData::~CUserAbnormalData() = default;

void CUserAbnormalData::GetUserAbnormalData(CUserAbnoramlInfor& user) const {
    CopyOut(m_user, user);
}

void CUserAbnormalData::SetUserAbnormalData(const CUserAbnoramlInfor& user) {
    CopyIn(m_user, user);
}
