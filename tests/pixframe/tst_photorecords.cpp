// The photo viewer's window reading host records, with the stand-in host as
// the real peer over the local socket and the stand-in service behind the
// fetch thread: Base64 names, the original rule by size, the login with its
// recycle-bin flag, further pages, another folder's page, a list that
// replaces the folder without a new thread, a new list that stops the old
// fetch thread before it cleans the cache, the cache of the previous login
// cleaned when another user's list comes, the open-URL request, the
// window's end and nothing handled after "EXIT".
#include "appid.h"
#include "filenode.h"
#include "filethumbthread.h"
#include "lineprocess.h"
#include "nodebuild.h"
#include "photofixture.h"
#include "requester.h"
#include "photowindow.h"
#include "picturereader.h"
#include "thumbcache.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QPointer>
#include <QtTest>

using namespace PhotoFixture;

class TestPhotoRecords : public QObject {
    Q_OBJECT

    Service m_service;
    std::unique_ptr<LineProcess> m_host;
    std::unique_ptr<MainWindow> m_window;

    // A file entry of picture `i` of the service with `size` bytes.
    QJsonObject Entry(int i, qint64 size = 5000000) const {
        const Picture& p = m_service.At(i);
        return {{"id", p.id}, {"name", p.id + ".jpg"}, {"sha1", p.hash}, {"pick", p.pick}, {"size", size}};
    }
    // Sends one record (with the login the service accepts unless it names
    // its own) and returns its acknowledgement line.
    QString SendAndAck(QJsonObject description) {
        if (!description.contains("user"))
            description.insert("user", kUser);
        if (!description.contains("cookie"))
            description.insert("cookie", kCookie);
        const int before = m_host->LinesOf(QStringLiteral("MAININFOR")).size();
        m_host->Write(QStringLiteral("send ") + Inline(description));
        return m_host->WaitLine(QStringLiteral("MAININFOR"), LineProcess::kWaitMs, before + 1);
    }
    QString CachedFile(const QString& id, int mode) { return CThumbCache::ForCurrentUser().FilePath(id, mode); }

private slots:
    void initTestCase() {
        Requester::SetOptions(Requester::Options::Photo());
        CThumbCache::SetPictureCheck(&CPictureReader::IsPicture);
        NodeBuild::Use(NodeBuild::Photo());
        QVERIFY2(m_service.Start(4), qPrintable(m_service->Error()));
        m_host = StartLockedStandin(QProcessEnvironment::systemEnvironment(), 300000);
        QVERIFY(m_host);
        m_window = std::make_unique<MainWindow>();
        m_host->Write(QStringLiteral("connect pixframe"));
        QVERIFY(!m_host->WaitLine(QStringLiteral("CONNECTED")).isEmpty());
    }
    void cleanupTestCase() {
        m_window.reset();
        m_host.reset();
    }

    void namesSizesAndLogin();
    void furtherPageAppends();
    void otherFolderOnlyAcknowledged();
    void listWithoutNewThreadKeepsOneList();
    void newListRetiresFetchingBeforeClean();
    void previousLoginsCacheCleaned();
    void openUrl();
    void windowEndStopsFetchingAndCleans();
    void nothingHandledAfterExit();
};

void TestPhotoRecords::namesSizesAndLogin() {
    const QString chinese = QString::fromUtf8("风景 一.jpg");
    QString noisy = QString::fromLatin1(QString::fromUtf8("图片.png").toUtf8().toBase64());
    noisy.insert(3, QStringLiteral("*!")).insert(9, QStringLiteral("\t-"));
    QJsonObject first = Entry(0, 1048577);
    first.insert("name", chinese);
    QJsonObject second = Entry(1, 1048576);
    second.remove("name");
    second.insert("nameBase64", noisy);
    QJsonObject third = Entry(2, 0);
    third.remove("name");
    third.insert("nameBase64", "");
    const QString ack = SendAndAck({{"parent", "d1"}, {"extendedRecycle", 1}, {"setting", 0},
                                    {"version", "30.2.0"}, {"current", first},
                                    {"files", QJsonArray{first, second, third}}});
    const auto fields = LineProcess::Fields(ack);
    QCOMPARE(fields.value("operate"), QStringLiteral("4"));
    QCOMPARE(fields.value("parent"), QStringLiteral("d1"));
    QCOMPARE(fields.value("appId"), QLatin1String(AppId::kPixframe));

    const PicList list = m_window->Pictures();
    QCOMPARE(Ids(list), (QStringList{"p0", "p1", "p2"}));
    QCOMPARE(list.at(0).name, chinese);
    QCOMPARE(list.at(1).name, QString::fromUtf8("图片.png"));   // characters outside Base64 skipped
    QCOMPARE(list.at(2).name, QString());
    QCOMPARE(list.at(0).origin, false);   // 1,048,577 bytes: the preview
    QCOMPARE(list.at(1).origin, true);    // 1,048,576 bytes: the original
    QCOMPARE(list.at(2).origin, true);
    QCOMPARE(m_window->Title(), chinese);
    QCOMPARE(m_window->FolderKey(), QStringLiteral("d1"));

    CDirNode dir;
    DataCenter::getInstance()->GetDir(dir);
    QCOMPARE(dir.GetId(), QStringLiteral("d1"));
    QCOMPARE(dir.GetTotal(), 3);
    QCOMPARE(FolderIds(), Ids(list));
    const auto* file = qobject_cast<const CFileNode*>(dir.Children().at(1));
    QVERIFY(file);
    QCOMPARE(file->GetName(), QString::fromUtf8("图片.png"));
    QCOMPARE(file->GetFileType(), QString::fromUtf8("图片"));
    QCOMPARE(file->GetHash(), m_service.At(1).hash);
    QCOMPARE(file->GetPickCode(), m_service.At(1).pick);
    QCOMPARE(file->GetSize(), qint64(1048576));

    CLoginInfor login;
    DataCenter::getInstance()->GetLoginInfor(login);
    QCOMPARE(login.m_userId, kUser);
    QCOMPARE(login.m_cookie.value(QStringLiteral("cookie")), kCookie);
    QVERIFY(login.m_extendedRecycle);
    QVERIFY(DataCenter::getInstance()->GetUserAgent().endsWith(QStringLiteral("kestuDesktop/30.2.0")));

    // The fetch thread caches the current picture and tells where it is.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->CurrentIndex(), 0, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_window->ThumbDir() + QStringLiteral("p0")).size() > 0, 20000);
    QCOMPARE(m_window->ThumbDir(), CThumbCache::ForCurrentUser().Folder(0));
}

void TestPhotoRecords::furtherPageAppends() {
    CFileThumbThread* thread = m_window->FetchThread();
    SendAndAck({{"parent", "d1"}, {"isNew", 0}, {"files", QJsonArray{Entry(3)}}});
    QCOMPARE(Ids(m_window->Pictures()), (QStringList{"p0", "p1", "p2", "p3"}));
    QCOMPARE(FolderIds(), Ids(m_window->Pictures()));
    QCOMPARE(DataCenter::getInstance()->GetItemCount(), 4);
    QCOMPARE(m_window->FetchThread(), thread);
}

void TestPhotoRecords::otherFolderOnlyAcknowledged() {
    const QString ack = SendAndAck({{"parent", "zz"}, {"isNew", 0}, {"extendedRecycle", 0},
                                    {"files", QJsonArray{Entry(1)}}});
    QCOMPARE(LineProcess::Fields(ack).value("parent"), QStringLiteral("zz"));
    QCOMPARE(Ids(m_window->Pictures()), (QStringList{"p0", "p1", "p2", "p3"}));
    QCOMPARE(FolderIds(), Ids(m_window->Pictures()));
    CLoginInfor login;
    DataCenter::getInstance()->GetLoginInfor(login);
    QVERIFY(!login.m_extendedRecycle);   // the login is taken from every record
}

void TestPhotoRecords::listWithoutNewThreadKeepsOneList() {
    CFileThumbThread* thread = m_window->FetchThread();
    QCOMPARE(m_window->CurrentIndex(), 0);   // p0
    SendAndAck({{"parent", "d2"}, {"isNew", 2}, {"files", QJsonArray{Entry(2), Entry(0), Entry(3)}}});
    // The folder was replaced: the list is replaced too, never appended.
    QCOMPARE(Ids(m_window->Pictures()), (QStringList{"p2", "p0", "p3"}));
    QCOMPARE(FolderIds(), Ids(m_window->Pictures()));
    QCOMPARE(m_window->FetchThread(), thread);
    // The picture shown keeps its place by id.
    QCOMPARE(m_window->CurrentIndex(), 1);
    QCOMPARE(thread->GetIndex(), 1);
}

void TestPhotoRecords::newListRetiresFetchingBeforeClean() {
    // The first list's picture never arrives: its thread is in a request.
    QVERIFY(m_service->ClearRequests());
    QVERIFY(m_service->Script(QJsonObject{{"path", m_service.ThumbPath(1, 0)}, {"never_answer", true}}));
    SendAndAck({{"parent", "d3"}, {"current", Entry(1)}, {"files", QJsonArray{Entry(1), Entry(2)}}});
    QTRY_COMPARE_WITH_TIMEOUT(m_service->Requests(m_service.ThumbPath(1, 0)).size(), 1, 20000);
    QPointer<CFileThumbThread> old = m_window->FetchThread();
    QVERIFY(old && old->isRunning());
    const QString planted = m_window->ThumbDir() + QStringLiteral("planted");
    QFile file(planted);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QElapsedTimer clock;
    clock.start();
    SendAndAck({{"parent", "d4"}, {"current", Entry(2)}, {"files", QJsonArray{Entry(2), Entry(3)}}});
    QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
    // The old thread was told to quit (it stores nothing more) before the
    // cache was cleaned; it ends soon after.
    QVERIFY(old.isNull() || old->Stopping());
    QVERIFY(!QFileInfo::exists(planted));
    QVERIFY(m_window->FetchThread() != old.data());
    QCOMPARE(Ids(m_window->Pictures()), (QStringList{"p2", "p3"}));
    QCOMPARE(m_window->FolderKey(), QStringLiteral("d4"));
    // A clean tick deletes it; the new list's picture arrives, the old one never.
    QTRY_VERIFY_WITH_TIMEOUT(old.isNull(), 3 * MainWindow::kCleanMs);
    QCOMPARE(m_window->RetiredThreads(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(CachedFile(QStringLiteral("p2"), 0)).size() > 0, 20000);
    QVERIFY(!QFileInfo::exists(CachedFile(QStringLiteral("p1"), 0)));
}

// The cache lives as long as the list: a list of another user cleans the
// pictures the previous user's list left, not only the new user's.
void TestPhotoRecords::previousLoginsCacheCleaned() {
    SendAndAck({{"parent", "d8"}, {"current", Entry(0)}, {"files", QJsonArray{Entry(0), Entry(1)}}});
    const QString first = CThumbCache::ForCurrentUser().Root();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(CachedFile(QStringLiteral("p0"), 0)).size() > 0, 20000);
    SendAndAck({{"user", "1002"}, {"cookie", "UID=1002_other"}, {"parent", "d9"}, {"current", Entry(2)},
                {"files", QJsonArray{Entry(2)}}});
    const QString second = CThumbCache::ForCurrentUser().Root();
    QVERIFY(second != first);
    QCOMPARE(m_window->ThumbDir(), CThumbCache(second).Folder(0));
    QVERIFY(!QFileInfo::exists(first));
    // And back: the second user's pictures go with the next list.
    SendAndAck({{"parent", "d10"}, {"current", Entry(0)}, {"files", QJsonArray{Entry(0)}}});
    QVERIFY(!QFileInfo::exists(second));
}

void TestPhotoRecords::openUrl() {
    const QString url = QStringLiteral("https://www.kestu.example/?ct=public_share&ac=appeal&file_id=1");
    const int before = m_host->LinesOf(QStringLiteral("MAININFOR")).size();
    m_window->OpenUrl(url + QString(2048, QLatin1Char('x')));   // longer than the field: refused
    m_window->OpenUrl(QStringLiteral("https://www.kestu.example/") + QString(2047 - 26, QLatin1Char('y')));
    m_window->OpenUrl(url);
    const QString last = m_host->WaitLine(QStringLiteral("MAININFOR"), LineProcess::kWaitMs, before + 2);
    QVERIFY(!last.isEmpty());
    const QStringList lines = m_host->LinesOf(QStringLiteral("MAININFOR"));
    const auto longest = LineProcess::Fields(lines.at(lines.size() - 2));
    QCOMPARE(longest.value("operate"), QStringLiteral("12"));
    QCOMPARE(longest.value("ids").size(), 2047);
    const auto fields = LineProcess::Fields(last);
    QCOMPARE(fields.value("operate"), QStringLiteral("12"));
    QCOMPARE(fields.value("parent"), QStringLiteral("pixframe"));
    QCOMPARE(fields.value("ids"), url);
    QCOMPARE(fields.value("appId"), QLatin1String(AppId::kPixframe));
    QTest::qWait(300);
    QCOMPARE(m_host->LinesOf(QStringLiteral("MAININFOR")).size(), lines.size());
}

void TestPhotoRecords::windowEndStopsFetchingAndCleans() {
    QVERIFY(m_service->ClearRequests());
    QVERIFY(m_service->Script(QJsonObject{{"path", m_service.ThumbPath(0, 0)}, {"never_answer", true}}));
    SendAndAck({{"parent", "d5"}, {"current", Entry(0)}, {"files", QJsonArray{Entry(0)}}});
    // Asked for at least once (a request the machine was too slow to keep
    // open is asked again after a pause).
    QTRY_VERIFY_WITH_TIMEOUT(!m_service->Requests(m_service.ThumbPath(0, 0)).isEmpty(), 20000);
    QPointer<CFileThumbThread> thread = m_window->FetchThread();
    const QString root = CThumbCache::ForCurrentUser().Root();
    QVERIFY(QFileInfo(root).isDir());
    QElapsedTimer clock;
    clock.start();
    m_window.reset();
    QVERIFY2(clock.elapsed() < CFileThumbThread::kStopWaitMs, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(thread.isNull());   // stopped, then deleted
    QVERIFY(!QFileInfo::exists(root));
}

// "EXIT" closes the window, and a record that came in the same write is
// neither taken into the folder nor acknowledged (a process that lives on
// shows it: the viewer's own end would drop an acknowledgement anyway).
void TestPhotoRecords::nothingHandledAfterExit() {
    m_window.reset();   // a window of its own, also when run alone
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    m_host->Write(QStringLiteral("connect pixframe"));
    QVERIFY(!m_host->WaitLine(QStringLiteral("CONNECTED"), LineProcess::kWaitMs, 2).isEmpty());
    SendAndAck({{"parent", "d6"}, {"current", Entry(0)}, {"files", QJsonArray{Entry(0)}}});
    const int acks = m_host->LinesOf(QStringLiteral("MAININFOR")).size();

    const QJsonObject exit{{"user", kUser}, {"cookie", kCookie}, {"parent", "EXIT"}};
    const QJsonObject after{{"user", kUser}, {"cookie", kCookie}, {"parent", "d7"}, {"current", Entry(1)},
                            {"files", QJsonArray{Entry(1)}}};
    const int sent = m_host->LinesOf(QStringLiteral("SENT")).size();
    m_host->Write(QStringLiteral("send-twice ") + Inline(exit) + QLatin1Char(' ') + Inline(after));
    QVERIFY(!m_host->WaitLine(QStringLiteral("SENT"), LineProcess::kWaitMs, sent + 1).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 15000);
    QTest::qWait(1000);   // the second record, had it been read on its own
    QCOMPARE(m_host->LinesOf(QStringLiteral("MAININFOR")).size(), acks);
    QCOMPARE(FolderIds(), QStringList{"p0"});
    QCOMPARE(m_window->FolderKey(), QStringLiteral("d6"));
    QCOMPARE(Ids(m_window->Pictures()), QStringList{"p0"});
    m_window.reset();
}

QTEST_MAIN(TestPhotoRecords)
#include "tst_photorecords.moc"
