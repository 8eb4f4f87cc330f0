// Value records of the login and of the two account states the service can
// report. They are copied by value; their texts and maps are implicitly
// shared. The holders in logindata.h and userabnormaldata.h guard them.
#pragma once

#include <QImage>
#include <QMap>
#include <QString>

// The login: request headers sent with every service request (header name to
// value; the host-record readers store exactly one entry, "cookie") and the
// user id. Both empty until the first host record. The photo viewer's host
// record also tells whether the user's recycle bin keeps files for the
// extended period.
struct CLoginInfor {
    QMap<QString, QString> m_cookie;
    QString m_userId;
    bool m_extendedRecycle = false;
};

// The service reported that the login has ended.
struct CLogoutInfor {
    bool m_status = false;
    QString m_message;   // handed to the host with OPERATE_LOGOUT
};

// The service flagged the account (the name is spelled so).
struct CUserAbnoramlInfor {
    bool abnormal = false;
    QString url;   // the service's appeal page, handed over with OPERATE_USER_ABNORMAL
};

enum SCAN_RESULT {
    GETQRCODE_FAILED = -1,
    GETQRCODE_SUCCEED = 1,
    SCAN_FAILED = -2,
    SCAN_SUCCEED = 2,
};

enum SCAN_STATUS {
    SCAN_STATUS_CANCEL = -2,
    SCAN_STATUS_TIMEOUT = -1,
    SCAN_STATUS_WAITTING = 0,
    SCAN_STATUS_SCANNED = 1,
    SCAN_STATUS_CONFIRMED = 2,
    SCAN_STATUS_LOGINSUCCESS = 3,
};

// State of a QR-code login. Held and copied, but no viewer logs in by QR code.
struct CQRCodeInfor {
    SCAN_RESULT m_result = GETQRCODE_FAILED;
    SCAN_STATUS m_state = SCAN_STATUS_WAITTING;
    QString m_message;
    QString m_uId;
    qint64 m_time = 0;
    QString m_sign;
    QString m_qrCode;
    QString m_bindCode;
    QImage m_QRCodeImage;
};
