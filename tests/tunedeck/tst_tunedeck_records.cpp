// The music player's window and the host's records, with the stand-in host
// as the real peer over the local socket: a new list starts its song and
// raises the window, a list of another kind (isNew 2) only replaces the
// folder, further pages append, another folder's page is only acknowledged,
// "EXIT" closes the window unacknowledged, and the open-URL requests.
#include "appid.h"
#include "datacenter.h"
#include "dirnode.h"
#include "lineprocess.h"
#include "player.h"
#include "playerexit.h"
#include "serviceconfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>

namespace {
QJsonArray Songs(const QStringList& ids) {
    QJsonArray files;
    for (const QString& id : ids)
        files.append(QStringLiteral("歌曲%1.mp3|%1|pk%1|h%1|pid%1").arg(id));
    return files;
}

QString Inline(const QJsonObject& description) {
    return QString::fromUtf8(QJsonDocument(description).toJson(QJsonDocument::Compact));
}

QStringList ChildIds() {
    CDirNode dir;
    DataCenter::getInstance()->GetDir(dir);
    QStringList ids;
    for (CNode* node : dir.Children())
        ids << node->GetId();
    return ids;
}
}   // namespace

class TestTunedeckRecords : public QObject {
    Q_OBJECT

    std::unique_ptr<LineProcess> m_host;
    std::unique_ptr<Player> m_window;

    int Acks() { return m_host->LinesOf(QStringLiteral("MAININFOR")).size(); }

    // Sends one record and returns its acknowledgement's fields.
    QMap<QString, QString> SendAndAck(const QJsonObject& description) {
        const int before = Acks();
        m_host->Write(QStringLiteral("send ") + Inline(description));
        return LineProcess::Fields(m_host->WaitLine(QStringLiteral("MAININFOR"), LineProcess::kWaitMs, before + 1));
    }

private slots:
    void initTestCase() {
        PlayerExit::SetEndProcess(false);
        DataCenter::getInstance()->SetOptions(DataCenter::Options::Music());
        // The stand-in holds the host's lock, so the window's alive check
        // keeps it open.
        m_host = StartLockedStandin(QProcessEnvironment::systemEnvironment(), 120000);
        QVERIFY(m_host);
        m_window = std::make_unique<Player>();
        m_host->Write(QStringLiteral("connect tunedeck"));
        QVERIFY(!m_host->WaitLine(QStringLiteral("CONNECTED")).isEmpty());
    }

    void cleanupTestCase() {
        m_window.reset();
        m_host.reset();
    }

    void listWithoutPlayOnlyReplacesTheFolder() {
        m_window->showMinimized();
        QSignalSpy lists(m_window.get(), SIGNAL(newData(QString)));
        const auto ack = SendAndAck({{"user", "1001"}, {"cookie", "UID=1001"}, {"parent", "album"},
                                     {"id", "2"}, {"setting", 2}, {"version", "30.1"}, {"isNew", 2},
                                     {"files", Songs({"1", "2", "3"})}});
        QCOMPARE(ack.value("operate"), QStringLiteral("4"));
        QCOMPARE(ack.value("parent"), QStringLiteral("album"));
        QCOMPARE(ack.value("appId"), QLatin1String(AppId::kTunedeck));
        QCOMPARE(ChildIds(), (QStringList{"1", "2", "3"}));
        QString pid;
        DataCenter::getInstance()->GetPid(QStringLiteral("3"), pid);
        QCOMPARE(pid, QStringLiteral("pid3"));
        // No song started, the window not raised.
        QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QString());
        QCOMPARE(m_window->CurrentId(), QString());
        QVERIFY(m_window->windowState() & Qt::WindowMinimized);
        QCOMPARE(lists.size(), 0);   // not the window's folder yet
        CLoginInfor login;
        DataCenter::getInstance()->GetLoginInfor(login);
        QCOMPARE(login.m_userId, QStringLiteral("1001"));
        QCOMPARE(DataCenter::getInstance()->GetSetting(), 2);
    }

    void newListOfNoSongsStillStartsAndRaises() {
        QSignalSpy lists(m_window.get(), SIGNAL(newData(QString)));
        const auto ack = SendAndAck({{"parent", "empty"}, {"id", "9"}, {"isNew", 1}});
        QCOMPARE(ack.value("parent"), QStringLiteral("empty"));
        QCOMPARE(ChildIds(), QStringList());
        QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("9"));
        QCOMPARE(m_window->ParentId(), QStringLiteral("empty"));
        QVERIFY(m_window->isVisible());
        QVERIFY(!(m_window->windowState() & Qt::WindowMinimized));
        QCOMPARE(lists.size(), 1);
        QCOMPARE(lists.at(0).at(0).toString(), QStringLiteral("9"));
    }

    void furtherPagesAppend() {
        SendAndAck({{"parent", "album"}, {"id", "2"}, {"isNew", 1}, {"files", Songs({"1", "2"})}});
        QSignalSpy lists(m_window.get(), SIGNAL(newData(QString)));
        SendAndAck({{"parent", "album"}, {"id", "7"}, {"isNew", 0}, {"files", Songs({"3", "1"})}});
        QCOMPARE(ChildIds(), (QStringList{"1", "2", "3", "1"}));
        QCOMPARE(DataCenter::getInstance()->GetItemCount(), 4);
        // The playing song goes on; the list is refreshed.
        QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("2"));
        QCOMPARE(lists.size(), 1);
    }

    void pageOfAnotherFolderIsOnlyAcknowledged() {
        QSignalSpy lists(m_window.get(), SIGNAL(newData(QString)));
        const auto ack = SendAndAck({{"user", "1002"}, {"parent", "other"}, {"id", "5"}, {"isNew", 0},
                                     {"files", Songs({"5"})}});
        QCOMPARE(ack.value("parent"), QStringLiteral("other"));
        QCOMPARE(ChildIds(), (QStringList{"1", "2", "3", "1"}));
        QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("2"));
        QCOMPARE(lists.size(), 0);
        CLoginInfor login;   // the login is still taken over
        DataCenter::getInstance()->GetLoginInfor(login);
        QCOMPARE(login.m_userId, QStringLiteral("1002"));
    }

    void openUrlRequest() {
        const int before = Acks();
        const QString url = QStringLiteral("http://web.example/?ct=public_share&ac=appeal&file_id=5");
        m_window->OpenUrl(url);
        const auto rec = LineProcess::Fields(m_host->WaitLine(QStringLiteral("MAININFOR"), LineProcess::kWaitMs, before + 1));
        QCOMPARE(rec.value("operate"), QStringLiteral("12"));
        QCOMPARE(rec.value("parent"), QStringLiteral("music"));
        QCOMPARE(rec.value("ids"), url);
        QCOMPARE(rec.value("appId"), QLatin1String(AppId::kTunedeck));
    }

    void appealOpensTheAppealPage() {
        // The link target of a tip; its items join the page's query one by
        // one, so none of them can change the page's host or path.
        const QString param = QStringLiteral("&file_id=5&sha1=H5&appeal_unique_ids=a/b#x@evil.example&label=L");
        const int before = Acks();
        m_window->OnAppeal(param);
        const auto rec = LineProcess::Fields(m_host->WaitLine(QStringLiteral("MAININFOR"), LineProcess::kWaitMs, before + 1));
        QCOMPARE(rec.value("operate"), QStringLiteral("12"));
        QCOMPARE(rec.value("parent"), QStringLiteral("music"));
        const QUrl page(rec.value("ids"));
        const QUrl web(ServiceConfig::Current().webBase);
        QCOMPARE(page.host(), web.host());
        QCOMPARE(page.path(), QStringLiteral("/"));
        QCOMPARE(page.fragment(), QString());
        const QUrlQuery query(page);
        QCOMPARE(query.queryItemValue(QStringLiteral("ac")), QStringLiteral("appeal"));
        QCOMPARE(query.queryItemValue(QStringLiteral("file_id")), QStringLiteral("5"));
        QCOMPARE(query.queryItemValue(QStringLiteral("appeal_unique_ids"), QUrl::FullyDecoded),
                 QStringLiteral("a/b#x@evil.example"));
    }

    // Last: the window closes, and with it the host link.
    void exitClosesWithoutAcknowledgement() {
        QVERIFY(m_window->isVisible());
        const int before = Acks();
        const int ended = m_host->LinesOf(QStringLiteral("DISCONNECTED")).size();
        m_host->Write(QStringLiteral(R"(send {"parent":"album","id":"job-EXIT-2","isNew":1})"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 30000);
        QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("2"));   // nothing started
        // The connection's end comes after whatever was sent for the EXIT:
        // nothing.
        QVERIFY(!m_host->WaitLine(QStringLiteral("DISCONNECTED"), LineProcess::kWaitMs, ended + 1).isEmpty());
        QCOMPARE(Acks(), before);
    }
};

QTEST_MAIN(TestTunedeckRecords)
#include "tst_tunedeck_records.moc"

