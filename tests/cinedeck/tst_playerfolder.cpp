// The player window's reading of host records into the data center, with
// the stand-in host as the real peer: login and settings, a folder of 1000
// files, the next page of the same folder, a page of another folder, and the
// acknowledgement of each.
#include "appid.h"
#include "datacenter.h"
#include "dirnode.h"
#include "filenode.h"
#include "lineprocess.h"
#include "player.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {
// Each entry is one pipe-separated row: name, id, pick code, a 40-letter sha1 and parent d1. Every
// %1 takes i, so Files(1000, 5) yields 电影1000.mp4|f1000|pk1000|… up to f1004.
QJsonArray Files(int from, int count) {
    QJsonArray files;
    for (int i = from; i < from + count; ++i)
        files.append(QStringLiteral("电影%1.mp4|f%1|pk%1|%2|d1").arg(i).arg(QString(40, QLatin1Char('a'))));
    return files;
}

// Compact JSON keeps the record on the single line that follows "send ".
QString Inline(const QJsonObject& description) {
    return QString::fromUtf8(QJsonDocument(description).toJson(QJsonDocument::Compact));
}
}   // namespace

class TestPlayerFolder : public QObject {
    Q_OBJECT

    std::unique_ptr<LineProcess> m_host;
    std::unique_ptr<Player> m_window;

    // Sends one record and returns its acknowledgement line.
    QString SendAndAck(const QJsonObject& description) {
        // Counting the acknowledgement lines already seen lets the wait ask for one more, so an
        // earlier record's acknowledgement is not taken for this one.
        const int before = m_host->LinesOf(QStringLiteral("MAININFOR")).size();
        m_host->Write(QStringLiteral("send ") + Inline(description));
        return m_host->WaitLine(QStringLiteral("MAININFOR"), LineProcess::kWaitMs, before + 1);
    }

private slots:
    void initTestCase() {
        // The stand-in holds the host's lock, so the window's alive check
        // keeps it open.
        m_host = StartLockedStandin(QProcessEnvironment::systemEnvironment(), 120000);
        QVERIFY(m_host);
        m_window = std::make_unique<Player>();
        m_host->Write(QStringLiteral("connect cinedeck"));
        QVERIFY(!m_host->WaitLine(QStringLiteral("CONNECTED")).isEmpty());
    }

    void cleanupTestCase() {
        m_window.reset();
        m_host.reset();
    }

    void folderOfThousandFiles() {
        // A first page with isNew 2 carries login, cookie, setting and version along with 1000
        // files of folder d1.
        const QString ack = SendAndAck({{"user", "1001"}, {"cookie", "UID=1001"}, {"parent", "d1"},
                                        {"id", "f7"}, {"setting", 2}, {"version", "30.1"}, {"isNew", 2},
                                        {"files", Files(0, 1000)}});
        const auto fields = LineProcess::Fields(ack);
        QCOMPARE(fields.value("operate"), QStringLiteral("4"));
        QCOMPARE(fields.value("parent"), QStringLiteral("d1"));
        QCOMPARE(fields.value("appId"), QLatin1String(AppId::kCinedeck));

        DataCenter* dc = DataCenter::getInstance();
        CDirNode dir;
        dc->GetDir(dir);
        QCOMPARE(dir.GetId(), QStringLiteral("d1"));
        // The total follows the count received, so it is 1000 here and grows as pages are
        // appended.
        QCOMPARE(dir.Children().size(), 1000);
        QCOMPARE(dir.GetTotal(), 1000);
        QString pick, name, hash;
        dc->GetPickCode(QStringLiteral("f999"), pick);
        dc->GetName(QStringLiteral("f999"), name);
        // The sha1 comes from the fourth field of each row, which Files fills with 40 'a'
        // characters.
        dc->GetSha1(QStringLiteral("f0"), hash);
        QCOMPARE(pick, QStringLiteral("pk999"));
        QCOMPARE(name, QStringLiteral("电影999.mp4"));
        QCOMPARE(hash, QString(40, QLatin1Char('a')));

        CLoginInfor login;
        dc->GetLoginInfor(login);
        QCOMPARE(login.m_userId, QStringLiteral("1001"));
        QCOMPARE(login.m_cookie.value(QStringLiteral("cookie")), QStringLiteral("UID=1001"));
        QCOMPARE(dc->GetSetting(), 2);
        QCOMPARE(dc->GetMainAppVersion(), QStringLiteral("30.1"));
    }

    // QtTest runs slots in declaration order, so this builds on d1's 1000 files: an isNew 0 page
    // of 5 appends, giving 1000 + 5 = 1005.
    void nextPageAppends() {
        SendAndAck({{"parent", "d1"}, {"isNew", 0}, {"files", Files(1000, 5)}});
        CDirNode dir;
        DataCenter::getInstance()->GetDir(dir);
        QCOMPARE(dir.Children().size(), 1005);
        QCOMPARE(dir.GetTotal(), 1005);
    }

    // A page whose parent is not the current folder is still acknowledged with its own parent. The
    // current folder stays d1 with the 1005 children left by the previous test.
    void pageOfAnotherFolderIsAckedOnly() {
        const QString ack = SendAndAck({{"parent", "other"}, {"isNew", 0}, {"files", Files(0, 3)}});
        QCOMPARE(LineProcess::Fields(ack).value("parent"), QStringLiteral("other"));
        CDirNode dir;
        DataCenter::getInstance()->GetDir(dir);
        QCOMPARE(dir.GetId(), QStringLiteral("d1"));
        QCOMPARE(dir.Children().size(), 1005);
    }
};

QTEST_MAIN(TestPlayerFolder)
#include "tst_playerfolder.moc"
