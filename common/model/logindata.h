// Holder of the login, the logged-out state and the QR-code login state.
// Getters copy a whole record out and setters replace a whole record, each
// under the holder's own mutex, so a reader never sees half of a record.
#pragma once

#include "data.h"
#include "logininfor.h"

class CLoginData : public CData {
    Q_OBJECT

public:
    CLoginData();
    ~CLoginData() override;

    void GetLoginInfor(CLoginInfor& logInfor) const;
    void SetLoginInfor(const CLoginInfor& logInfor);
    void GetLogoutInfor(CLogoutInfor& logout) const;
    void SetLogoutInfor(const CLogoutInfor& logout);
    void GetQRCodeInfor(CQRCodeInfor& qrCode) const;
    void SetQRCodeInfor(const CQRCodeInfor& qrCode);

private:
    CQRCodeInfor m_qrCodeInfor;
    CLoginInfor m_loginInfor;
    CLogoutInfor m_logoutInfor;
};
