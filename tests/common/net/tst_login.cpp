// The login and account-state holders, their delegates in the data center
// and the cookie jar.
#include "datacenter.h"
#include "logindata.h"
#include "networkcookie.h"
#include "userabnormaldata.h"

#include <QUrl>
#include <QtTest>

#include <atomic>
#include <thread>

// Two slots go through the process-wide DataCenter instance, which cleanupTestCase destroys after
// all slots have run, so a record one of them stores stays visible to the other. The remaining
// slots build their own CLoginData, CUserAbnormalData or NetworkCookie objects.
class TestLogin : public QObject {
    Q_OBJECT

private slots:
    void cleanupTestCase() { DataCenter::destroyInstance(); }
    void emptyBeforeFirstRecord();
    void loginReplacedWhole();
    void accountStatesThroughDataCenter();
    void qrCodeRecordRoundTrip();
    void readersSeeWholeRecords();
    void cookieJarExposesCookies();
};

// A fresh holder hands back empty records. The reading calls overwrite the caller's fields even
// where the caller had filled them, as the stale user id and cookie entry show. A QR record with
// nothing stored reads as failed, with time zero.
void TestLogin::emptyBeforeFirstRecord() {
    CLoginData data;
    CLoginInfor login;
    login.m_userId = QStringLiteral("stale");
    login.m_cookie.insert(QStringLiteral("x"), QStringLiteral("y"));
    data.GetLoginInfor(login);
    QVERIFY(login.m_cookie.isEmpty());
    QVERIFY(login.m_userId.isEmpty());
    CLogoutInfor logout;
    data.GetLogoutInfor(logout);
    QVERIFY(!logout.m_status);
    QVERIFY(logout.m_message.isEmpty());
    CUserAbnormalData abnormalData;
    CUserAbnoramlInfor user;
    abnormalData.GetUserAbnormalData(user);
    QVERIFY(!user.abnormal);
    QVERIFY(user.url.isEmpty());
    CQRCodeInfor qr;
    data.GetQRCodeInfor(qr);
    QCOMPARE(qr.m_result, GETQRCODE_FAILED);
    QCOMPARE(qr.m_time, qint64(0));
}

// A second SetLoginInfor replaces the stored record as a whole rather than merging the cookie
// maps. The "x-extra" key, set only by the first call, must be gone after the second.
void TestLogin::loginReplacedWhole() {
    DataCenter* dc = DataCenter::getInstance();
    CLoginInfor first;
    first.m_cookie.insert(QStringLiteral("cookie"), QStringLiteral("UID=1"));
    first.m_cookie.insert(QStringLiteral("x-extra"), QStringLiteral("1"));
    first.m_userId = QStringLiteral("1");
    dc->SetLoginInfor(first);
    CLoginInfor second;
    second.m_cookie.insert(QStringLiteral("cookie"), QStringLiteral("UID=2"));
    second.m_userId = QStringLiteral("2");
    dc->SetLoginInfor(second);
    CLoginInfor read;
    dc->GetLoginInfor(read);
    QCOMPARE(read.m_cookie, second.m_cookie);   // no entry of the first survives
    QCOMPARE(read.m_userId, QStringLiteral("2"));
}

// The logout record is set twice with the same value and still reads back as given. The
// abnormal-account record goes in and out through the data center's own setter and getter, with
// its flag and URL kept.
void TestLogin::accountStatesThroughDataCenter() {
    DataCenter* dc = DataCenter::getInstance();
    CLogoutInfor logout;
    logout.m_status = true;
    logout.m_message = QStringLiteral("logged out");
    dc->SetLogoutInfor(logout);
    dc->SetLogoutInfor(logout);
    CLogoutInfor readLogout;
    dc->GetLogoutInfor(readLogout);
    QVERIFY(readLogout.m_status);
    QCOMPARE(readLogout.m_message, QStringLiteral("logged out"));

    CUserAbnoramlInfor user;
    user.abnormal = true;
    user.url = QStringLiteral("https://appeal.example/");
    dc->SetUserAbnormalData(user);
    CUserAbnoramlInfor readUser;
    dc->GetUserAbnormalData(readUser);
    QVERIFY(readUser.abnormal);
    QCOMPARE(readUser.url, user.url);
}

// The time 5000000000 does not fit in 32 bits, so the round trip shows m_time keeps its full
// 64-bit value. The image is compared by size only.
void TestLogin::qrCodeRecordRoundTrip() {
    CLoginData data;
    CQRCodeInfor qr;
    qr.m_result = SCAN_SUCCEED;
    qr.m_state = SCAN_STATUS_CONFIRMED;
    qr.m_uId = QStringLiteral("u");
    qr.m_time = 5000000000LL;
    qr.m_QRCodeImage = QImage(2, 2, QImage::Format_RGB32);
    data.SetQRCodeInfor(qr);
    CQRCodeInfor read;
    data.GetQRCodeInfor(read);
    QCOMPARE(read.m_result, SCAN_SUCCEED);
    QCOMPARE(read.m_state, SCAN_STATUS_CONFIRMED);
    QCOMPARE(read.m_uId, QStringLiteral("u"));
    QCOMPARE(read.m_time, 5000000000LL);
    QCOMPARE(read.m_QRCodeImage.size(), QSize(2, 2));
}

// A writer swaps between two consistent records; readers must never see a
// cookie of one with the user id of the other.
void TestLogin::readersSeeWholeRecords() {
    CLoginData data;
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    // The writer makes 20000 writes that alternate between user "0" and "1", with the cookie value
    // always equal to the user id. It raises stop only after the last write.
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            CLoginInfor login;
            const QString who = QString::number(i % 2);
            login.m_cookie.insert(QStringLiteral("cookie"), who);
            login.m_userId = who;
            data.SetLoginInfor(login);
        }
        stop = true;
    });
    // A record whose cookie value differs from its user id would mix parts of two writes. The loop
    // may run zero times if the writer finishes first, so a zero count is also reached without any
    // overlap.
    std::thread reader([&] {
        while (!stop) {
            CLoginInfor login;
            data.GetLoginInfor(login);
            if (login.m_cookie.value(QStringLiteral("cookie")) != login.m_userId)
                ++torn;
        }
    });
    writer.join();
    reader.join();
    QCOMPARE(torn.load(), 0);
}

// The jar starts empty, and setCookies replaces its content with the one cookie.
void TestLogin::cookieJarExposesCookies() {
    NetworkCookie jar;
    QVERIFY(jar.getCookies().isEmpty());
    QNetworkCookie one("UID", "1");
    one.setDomain(QStringLiteral(".example.com"));
    jar.setCookies({one});
    QCOMPARE(jar.getCookies().size(), 1);
    QCOMPARE(jar.getCookies().first().name(), QByteArray("UID"));
    // Cookies the jar stores from a reply are listed as well.
    QNetworkCookie two("CID", "2");
    // The second cookie has no domain set. setCookiesFromUrl returns true for this https URL, and
    // the listing then holds both cookies.
    QVERIFY(jar.setCookiesFromUrl({two}, QUrl(QStringLiteral("https://api.example.com/path"))));
    QCOMPARE(jar.getCookies().size(), 2);
}

QTEST_GUILESS_MAIN(TestLogin)
#include "tst_login.moc"
