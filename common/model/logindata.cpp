/*
 * Each getter and setter hands its whole record to CopyOut or CopyIn of CData, which does the copy
 * under the holder's lock.
 */
#include "logindata.h"

CLoginData::CLoginData() = default;

CLoginData::~CLoginData() = default;

// The caller's record is overwritten as a whole, with no merging of fields.
void CLoginData::GetLoginInfor(CLoginInfor& logInfor) const {
    CopyOut(m_loginInfor, logInfor);
}

void CLoginData::SetLoginInfor(const CLoginInfor& logInfor) {
    CopyIn(m_loginInfor, logInfor);
}

void CLoginData::GetLogoutInfor(CLogoutInfor& logout) const {
    CopyOut(m_logoutInfor, logout);
}

void CLoginData::SetLogoutInfor(const CLogoutInfor& logout) {
    CopyIn(m_logoutInfor, logout);
}

void CLoginData::GetQRCodeInfor(CQRCodeInfor& qrCode) const {
    CopyOut(m_qrCodeInfor, qrCode);
}

void CLoginData::SetQRCodeInfor(const CQRCodeInfor& qrCode) {
    CopyIn(m_qrCodeInfor, qrCode);
}
