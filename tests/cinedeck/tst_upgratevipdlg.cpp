// The transcoding-queue dialog against the stand-in service: the texts and
// the button for each transcoding state, closing once transcoded (also
// before exec), the accelerate and download buttons and the push-all box.
#include "../common/clientfixture.h"
#include "dirnode.h"
#include "filenode.h"
#include "labelbutton.h"
#include "mainwindow.h"
#include "upgratevipdlg.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QtTest>

using namespace ClientFixture;

namespace {
// The one file id used everywhere: the node tree, the service state and every dialog; SetRecord
// defaults to it so the record matches the dialog's file.
const QString kId = QStringLiteral("12");

// Records what the dialog asks of the main window.
class WindowProbe : public IMainWindow {
public:
    // Each call appends, so failedOffersDownload can check that exactly one download of kId was
    // asked for; init clears the list between cases.
    void NotifyDownload(const QString& id) override { downloads << id; }
    void OpenUrl(const QString& url) override { urls << url; }
    QStringList downloads, urls;
};

// Argument order differs from DataCenter's: SetTranscodeInfor takes id, count, time, priority,
// status and a last value always 0 here, so callers give the status first and usually nothing
// else.
void SetRecord(int status, int count = 0, int time = 0, int priority = 0, const QString& id = kId) {
    DataCenter::getInstance()->SetTranscodeInfor(id, count, time, priority, status, 0);
}

template <typename T>
T* Child(const CUpgrateVipDlg& dialog, const char* name) {
    // Looks up by object name; the tests dereference the result unchecked, so a renamed child
    // fails by crash rather than by comparison.
    return dialog.findChild<T*>(QLatin1String(name));
}

// Runs the dialog modally, rejecting it after `limitMs` if it is still
// open; the result and whether the limit was hit.
struct ExecResult {
    int result = -1;
    bool timedOut = false;
};
// Because the timer's reject also yields Rejected, callers that expect the dialog to close itself
// check timedOut as well as the result.
ExecResult RunModal(CUpgrateVipDlg& dialog, int limitMs) {
    ExecResult r;
    QTimer limit;
    limit.setSingleShot(true);
    // The dialog is the connection's context, and the local timer dies when this returns, so the
    // lambda's references to r and dialog never outlive them.
    QObject::connect(&limit, &QTimer::timeout, &dialog, [&] {
        r.timedOut = true;
        dialog.reject();
    });
    limit.start(limitMs);
    r.result = dialog.exec();
    return r;
}
}   // namespace

class TestUpgrateVipDlg : public QObject {
    Q_OBJECT

    StandinService m_service;
    WindowProbe m_window;

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void states_data();
    void states();
    void recordOfAnotherFile();
    void closesWhenDoneAtFirstRefresh_data();
    void closesWhenDoneAtFirstRefresh();
    void closesWhenDoneWhileOpen();
    void accelerate();
    void alreadyAccelerating();
    void failedOffersDownload();
    void pushAllBox();
};

// The transcode entry for hash S12 (count 3, time 120) is what accelerate expects to read back
// into the record after its push.
void TestUpgrateVipDlg::initTestCase() {
    const QJsonObject state{
        {"users", Users()},
        {"files", QJsonArray{QJsonObject{{"id", kId}, {"pick", "pk12"}, {"sha1", "S12"}, {"name", "b.mp4"},
                                         {"parent", "5"}}}},
        {"folders", QJsonArray{QJsonObject{{"id", "5"}, {"name", "电影"}, {"parent", "0"}}}},
        {"transcode", QJsonObject{{"S12", QJsonObject{{"status", 1}, {"count", 3}, {"time", 120}}}}}};
    QVERIFY2(m_service.Start(state), qPrintable(m_service.Error()));
    QVERIFY(m_service.UseForClient({QStringLiteral("timeout_ms=3000")}));
    // The folder node holds the file so that the dialog can resolve kId to pick code pk12 and hash
    // S12, the values accelerate finds in the logged requests.
    CDirNode dir;
    dir.SetId(QStringLiteral("5"));
    dir.SetTotal(1);
    CFileNode file;
    file.SetId(kId);
    file.SetName(QStringLiteral("b.mp4"));
    file.SetPickCode(QStringLiteral("pk12"));
    file.SetHash(QStringLiteral("S12"));
    file.SetParent(QStringLiteral("5"));
    dir.AppendChild(&file);
    DataCenter::getInstance()->SetDir(dir);
    // Lets the dialog report downloads to the probe; cleanupTestCase clears it again.
    g_mainWnd = &m_window;
}

// Each case starts logged in against a fresh service, with no downloads logged and the push-all
// box hidden and unchecked.
void TestUpgrateVipDlg::init() {
    QVERIFY(m_service.Reset());
    Login();
    m_window.downloads.clear();
    DataCenter::getInstance()->SetNoTransNum(0);
    DataCenter::getInstance()->SetPushAll(false);
}

void TestUpgrateVipDlg::cleanupTestCase() {
    g_mainWnd = nullptr;
}

void TestUpgrateVipDlg::states_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("priority");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("button");   // empty: hidden
    QTest::addColumn<QString>("tip");

    // 12 ahead and 125 s, the same figures states passes to SetRecord, so the expected text and
    // the shown one come from one formatter.
    const QString queue = CUpgrateVipDlg::QueueText(12, 125);
    const QString tip = QStringLiteral("加速转码后能提升你的转码优先级，可更快完成转码");
    QTest::newRow("queued") << 1 << 0 << queue << QStringLiteral("VIP加速转码") << tip;
    QTest::newRow("queued, priority") << 1 << 2 << queue << QStringLiteral("VIP加速转码") << tip;
    // Status 3 shows the accelerating label only with a nonzero priority; the next row shows it
    // falls back to the VIP button at priority 0.
    QTest::newRow("accelerating") << 3 << 2 << queue << QStringLiteral("正在加速") << tip;
    QTest::newRow("status 3 without priority") << 3 << 0 << queue << QStringLiteral("VIP加速转码") << tip;
    QTest::newRow("failed") << 127 << 0 << QStringLiteral("转码失败") << QStringLiteral("下载文件")
                            << QStringLiteral("若棠贝加速失败，所有棠贝将于次日原路退回。");
    // Statuses 125 and 126 show no message and hide the button; only the tip explains the
    // cancellation.
    QTest::newRow("too large") << 125 << 0 << QString() << QString() << QStringLiteral("文件大小超过限制，取消转码");
    QTest::newRow("too long") << 126 << 0 << QString() << QString()
                              << QStringLiteral("文件播放时长超过限制，取消转码");
}

void TestUpgrateVipDlg::states() {
    QFETCH(int, status);
    QFETCH(int, priority);
    QFETCH(QString, message);
    QFETCH(QString, button);
    QFETCH(QString, tip);
    // Set before construction: the texts are compared right after the constructor, with no event
    // loop run in between.
    SetRecord(status, 12, 125, priority);
    CUpgrateVipDlg dialog(kId);
    QCOMPARE(Child<QLabel>(dialog, "labelMessage")->text(), message);
    auto* btn = Child<CLabelButton>(dialog, "btnVip");
    QCOMPARE(btn->isHidden(), button.isEmpty());
    if (!button.isEmpty())
        QCOMPARE(btn->text(), button);
    QCOMPARE(Child<QLabel>(dialog, "labelTip")->text(), tip);
    QVERIFY(!Child<QLabel>(dialog, "labelTip")->isHidden());
    // The button keeps one place and size whatever the state.
    QCOMPARE(btn->geometry(), QRect(140, 330, 220, 30));
    if (status == 1) {
        // 12 ahead, 125 s are 2 whole minutes; red, not underlined figures.
        QVERIFY(message.contains(QStringLiteral("前方排队<a href='' style='color:rgb(255,0,0);text-decoration:none;'>12</a>人")));
        QVERIFY(message.contains(QStringLiteral(">2</a>分钟后开始转码</p>")));
    }
}

void TestUpgrateVipDlg::recordOfAnotherFile() {
    // The record belongs to file 99, not to the dialog's file 12, so the dialog shows nothing from
    // it.
    SetRecord(127, 0, 0, 0, QStringLiteral("99"));
    CUpgrateVipDlg dialog(kId);
    QVERIFY(Child<QLabel>(dialog, "labelMessage")->text().isEmpty());
    QVERIFY(Child<QLabel>(dialog, "labelTip")->isHidden());
    QVERIFY(Child<CLabelButton>(dialog, "btnVip")->isHidden());
}

void TestUpgrateVipDlg::closesWhenDoneAtFirstRefresh_data() {
    QTest::addColumn<int>("status");
    // Both statuses count as transcoded: the dialog must close itself, and not be closed by
    // RunModal's limit.
    QTest::newRow("2") << 2;
    QTest::newRow("4") << 4;
}

void TestUpgrateVipDlg::closesWhenDoneAtFirstRefresh() {
    QFETCH(int, status);
    SetRecord(status);
    CUpgrateVipDlg dialog(kId);
    const ExecResult r = RunModal(dialog, 5000);
    QVERIFY(!r.timedOut);
    QCOMPARE(r.result, int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
}

void TestUpgrateVipDlg::closesWhenDoneWhileOpen() {
    SetRecord(1, 3, 120);
    CUpgrateVipDlg dialog(kId);
    // The record turns done 200 ms into exec, so the dialog must see it on a later refresh while
    // open; the limit is 10 s to allow for that.
    QTimer::singleShot(200, [] { SetRecord(4); });
    const ExecResult r = RunModal(dialog, 10000);
    QVERIFY(!r.timedOut);
    QCOMPARE(r.result, int(QDialog::Rejected));
}

void TestUpgrateVipDlg::accelerate() {
    SetRecord(1, 3, 120, 0);
    CUpgrateVipDlg dialog(kId);
    // The click is handled before the checks below, so the push, the check request and the record
    // update all happen within it.
    QTest::mouseClick(Child<CLabelButton>(dialog, "btnVip"), Qt::LeftButton);
    // The push names the file's pick code; the service's new state for its
    // hash becomes the record and the dialog shows it.
    QCOMPARE(Form(Last(m_service, QStringLiteral("/pc/ufile/video_push")), "pickcode"), QStringLiteral("pk12"));
    QCOMPARE(Arg(Last(m_service, QStringLiteral("/api/1.0/pc/1.0/trans_code/check_transcode_job")), "sha1"),
             QStringLiteral("S12"));
    QString id;
    int count = 0, time = 0, priority = 0, status = 0, result = 0;
    // The last value is read only to complete the call.
    DataCenter::getInstance()->GetTranscodeInfor(id, count, time, priority, status, result);
    QCOMPARE(id, kId);
    QCOMPARE(status, 3);
    QCOMPARE(count, 3);
    QCOMPARE(Child<QLabel>(dialog, "labelMessage")->text(), CUpgrateVipDlg::QueueText(3, 120));
}

void TestUpgrateVipDlg::alreadyAccelerating() {
    // Already accelerating with priority 2: the click must send neither the push nor the check.
    SetRecord(3, 3, 120, 2);
    CUpgrateVipDlg dialog(kId);
    QTest::mouseClick(Child<CLabelButton>(dialog, "btnVip"), Qt::LeftButton);
    QCOMPARE(Count(m_service, QStringLiteral("/pc/ufile/video_push")), 0);
    QCOMPARE(Count(m_service, QStringLiteral("/api/1.0/pc/1.0/trans_code/check_transcode_job")), 0);
}

void TestUpgrateVipDlg::failedOffersDownload() {
    SetRecord(127);
    CUpgrateVipDlg dialog(kId);
    // Clicked 100 ms into exec, when the failed state's button reads 下载文件; the click must accept
    // the dialog and hand kId to the main window.
    QTimer::singleShot(100, &dialog, [&] {
        QTest::mouseClick(Child<CLabelButton>(dialog, "btnVip"), Qt::LeftButton);
    });
    const ExecResult r = RunModal(dialog, 5000);
    QVERIFY(!r.timedOut);
    QCOMPARE(r.result, int(QDialog::Accepted));
    QCOMPARE(m_window.downloads, QStringList{kId});
    QCOMPARE(Count(m_service, QStringLiteral("/pc/ufile/video_push")), 0);
}

void TestUpgrateVipDlg::pushAllBox() {
    SetRecord(1, 3, 120);
    {
        CUpgrateVipDlg dialog(kId);
        QVERIFY(Child<QLabel>(dialog, "labelBatch")->isHidden());
        QVERIFY(Child<CLabelButton>(dialog, "labelCheck")->isHidden());
    }
    // Any count above 0 shows the box; the text carries the count, here 7.
    DataCenter::getInstance()->SetNoTransNum(7);
    CUpgrateVipDlg dialog(kId);
    QCOMPARE(Child<QLabel>(dialog, "labelBatch")->text(),
             QStringLiteral("将目录下7个未转码视频推送转码(一次最多50个)"));
    auto* box = Child<CLabelButton>(dialog, "labelCheck");
    QVERIFY(!box->isHidden());
    QCOMPARE(box->GetCheck(), 0);
    // Each click flips both the box's check (0 and 1) and DataCenter's push-all flag.
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(box->GetCheck(), 1);
    QVERIFY(DataCenter::getInstance()->GetPushAll());
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(box->GetCheck(), 0);
    QVERIFY(!DataCenter::getInstance()->GetPushAll());
}

QTEST_MAIN(TestUpgrateVipDlg)
#include "tst_upgratevipdlg.moc"
