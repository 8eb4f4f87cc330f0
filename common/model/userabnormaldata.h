// Holder of the account-abnormal state (flag and appeal URL), copied in and
// out whole under the holder's own mutex.
#pragma once

#include "data.h"
#include "logininfor.h"

class CUserAbnormalData : public CData {
    Q_OBJECT

public:
    CUserAbnormalData();
    ~CUserAbnormalData() override;

    void GetUserAbnormalData(CUserAbnoramlInfor& user) const;
    void SetUserAbnormalData(const CUserAbnoramlInfor& user);

private:
    CUserAbnoramlInfor m_user;
};
