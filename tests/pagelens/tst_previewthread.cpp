// The preview thread against the stand-in service: "being made" answers
// then the address, failures that wait and give up after three, a document
// without id or pick, answers kept for their own document only, and a
// thread stopped while its request hangs (interrupted, never terminated).
#include "common/clientfixture.h"
#include "log.h"
#include "previewthread.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QtTest>
#include <memory>

namespace {

struct Answer {
    bool done = false;
    QString url;
    QString message;
    bool generating = false;
};

// How long the GUI thread may wait for a thread whose request hangs: the
// stop's own bound of one second, three times over for a slow machine, far
// below the request's time-out.
constexpr qint64 kGuiWaitBoundMs = 3000;
static_assert(3 * CPreviewThread::kStopWaitMs <= kGuiWaitBoundMs, "the stop waits longer than the GUI may");

Answer Ask(CPreviewThread& thread, const QString& pick) {
    Answer a;
    a.done = thread.GetURL(pick, a.url, a.message, a.generating);
    return a;
}

}   // namespace

class TestPreviewThread : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void generatingThenAddress();
    void failuresWaitAndGiveUp();
    void addressMissingIsFailure();
    void emptyDocumentNeverAsks();
    void otherPickGetsNothing();
    void newDocumentWhileRequestHangs();
    void lateAnswerOfOldDocumentDropped();
    void destroyedWhileRequestHangs();

private:
    int Requests(const QString& pick);
    QString Page(const QString& name) const { return m_service.Base() + QStringLiteral("/web/") + name; }

    StandinService m_service;
};

void TestPreviewThread::initTestCase() {
    LogManager::GetInstance()->SetLevel(4);
    const QJsonObject documents{
        {"pkGen", QJsonObject{{"prew_url", "{base}/web/gen.html"}, {"generating", 2}}},
        {"pkBad", QJsonObject{{"code", 500}, {"message", "文件已被删除"}}},
        {"pkNoUrl", QJsonObject{}},
        {"pkA", QJsonObject{{"prew_url", "{base}/web/a.html"}}},
        {"pkOld", QJsonObject{{"prew_url", "{base}/web/old.html"}}},
        {"pkNew", QJsonObject{{"prew_url", "{base}/web/new.html"}}}};
    QVERIFY2(m_service.Start(QJsonObject{{"users", ClientFixture::Users()}, {"documents", documents}}),
             qPrintable(m_service.Error()));
    QVERIFY(m_service.UseForClient());
    ClientFixture::Login();
}

void TestPreviewThread::init() {
    QVERIFY(m_service.ClearRequests());
}

int TestPreviewThread::Requests(const QString& pick) {
    int n = 0;
    for (const QJsonValue& v : m_service.Requests(QStringLiteral("/pc/ufile/document")))
        n += ClientFixture::Arg(v.toObject(), "pickcode") == pick ? 1 : 0;
    return n;
}

void TestPreviewThread::generatingThenAddress() {
    CPreviewThread thread;
    thread.SetFile(QStringLiteral("11"), QStringLiteral("pkGen"));
    // The notice comes first, as an answer to act on.
    QTRY_VERIFY_WITH_TIMEOUT(Ask(thread, QStringLiteral("pkGen")).generating, 20000);
    Answer a = Ask(thread, QStringLiteral("pkGen"));
    QVERIFY(a.done);
    QVERIFY(a.url.isEmpty());
    QVERIFY(CPreviewThread::IsGeneratingNotice(a.message));
    QTRY_VERIFY_WITH_TIMEOUT(!Ask(thread, QStringLiteral("pkGen")).url.isEmpty(), 20000);
    a = Ask(thread, QStringLiteral("pkGen"));
    QVERIFY(a.done);
    QVERIFY(!a.generating);
    QCOMPARE(a.url, Page(QStringLiteral("gen.html")));
    QVERIFY(thread.wait(10000));   // done with it: the loop ends
    QCOMPARE(Requests(QStringLiteral("pkGen")), 3);
}

void TestPreviewThread::failuresWaitAndGiveUp() {
    CPreviewThread thread;
    thread.SetFile(QStringLiteral("12"), QStringLiteral("pkBad"));
    QTRY_VERIFY_WITH_TIMEOUT(Ask(thread, QStringLiteral("pkBad")).done, 30000);
    const Answer a = Ask(thread, QStringLiteral("pkBad"));
    QVERIFY(a.url.isEmpty());
    QVERIFY(!a.generating);
    QCOMPARE(a.message, QStringLiteral("文件已被删除"));
    QVERIFY(thread.wait(10000));
    QCOMPARE(Requests(QStringLiteral("pkBad")), CPreviewThread::kMaxFailures);
    // Each failure waited before the next request.
    const QJsonArray log = m_service.Requests(QStringLiteral("/pc/ufile/document"));
    for (int i = 1; i < log.size(); ++i) {
        const double gap = log.at(i).toObject().value(QStringLiteral("time")).toDouble() -
                           log.at(i - 1).toObject().value(QStringLiteral("time")).toDouble();
        QVERIFY2(gap >= CPreviewThread::kFailurePauseMs / 1000.0 - 0.05, qPrintable(QString::number(gap)));
    }
}

void TestPreviewThread::addressMissingIsFailure() {
    CPreviewThread thread;
    thread.SetFile(QStringLiteral("13"), QStringLiteral("pkNoUrl"));
    QTRY_VERIFY_WITH_TIMEOUT(Ask(thread, QStringLiteral("pkNoUrl")).done, 30000);
    const Answer a = Ask(thread, QStringLiteral("pkNoUrl"));
    QVERIFY(a.url.isEmpty());
    QVERIFY(a.message.isEmpty());
    QVERIFY(thread.wait(10000));
    QCOMPARE(Requests(QStringLiteral("pkNoUrl")), CPreviewThread::kMaxFailures);
}

void TestPreviewThread::emptyDocumentNeverAsks() {
    CPreviewThread thread;
    thread.SetFile(QString(), QStringLiteral("pkA"));
    QVERIFY(thread.wait(10000));
    thread.SetFile(QStringLiteral("14"), QString());
    QVERIFY(thread.wait(10000));
    QVERIFY(!Ask(thread, QString()).done);
    QVERIFY(!Ask(thread, QStringLiteral("pkA")).done);
    QCOMPARE(m_service.Requests(QStringLiteral("/pc/ufile/document")).size(), 0);
}

void TestPreviewThread::otherPickGetsNothing() {
    CPreviewThread thread;
    thread.SetFile(QStringLiteral("15"), QStringLiteral("pkA"));
    QTRY_VERIFY_WITH_TIMEOUT(Ask(thread, QStringLiteral("pkA")).done, 20000);
    QString url = QStringLiteral("kept"), message = QStringLiteral("kept");
    bool generating = true;
    QVERIFY(!thread.GetURL(QStringLiteral("pkB"), url, message, generating));
    QCOMPARE(url, QStringLiteral("kept"));
    QCOMPARE(message, QStringLiteral("kept"));
    QVERIFY(!generating);
}

void TestPreviewThread::newDocumentWhileRequestHangs() {
    QVERIFY(m_service.Script(QJsonObject{{"path", "/pc/ufile/document"},
                                         {"query", QJsonObject{{"pickcode", "pkOld"}}},
                                         {"never_answer", true},
                                         {"times", 1}}));
    CPreviewThread thread;
    thread.SetFile(QStringLiteral("16"), QStringLiteral("pkOld"));
    QTRY_COMPARE_WITH_TIMEOUT(Requests(QStringLiteral("pkOld")), 1, 20000);
    // The hanging request gives way: the new document is asked for, and the
    // GUI thread waited for the old one no longer than its bounded stop
    // (the rest of the bound is for a slow, loaded machine).
    QElapsedTimer blocked;
    blocked.start();
    thread.SetFile(QStringLiteral("17"), QStringLiteral("pkNew"));
    QVERIFY2(blocked.elapsed() < kGuiWaitBoundMs, qPrintable(QString::number(blocked.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(Ask(thread, QStringLiteral("pkNew")).url, Page(QStringLiteral("new.html")), 20000);
    QVERIFY(!Ask(thread, QStringLiteral("pkOld")).done);
    QCOMPARE(Requests(QStringLiteral("pkOld")), 1);
}

void TestPreviewThread::lateAnswerOfOldDocumentDropped() {
    // The old document's answer comes late; by then the window has moved on.
    QVERIFY(m_service.Script(QJsonObject{{"path", "/pc/ufile/document"},
                                         {"query", QJsonObject{{"pickcode", "pkOld"}}},
                                         {"delay_ms", 1500},
                                         {"times", 1}}));
    QVERIFY(m_service.Script(QJsonObject{{"path", "/pc/ufile/document"},
                                         {"query", QJsonObject{{"pickcode", "pkNew"}}},
                                         {"delay_ms", 3000},
                                         {"times", 1}}));
    CPreviewThread thread;
    thread.SetFile(QStringLiteral("18"), QStringLiteral("pkOld"));
    QTRY_COMPARE_WITH_TIMEOUT(Requests(QStringLiteral("pkOld")), 1, 20000);
    thread.SetFile(QStringLiteral("19"), QStringLiteral("pkNew"));
    QTRY_VERIFY_WITH_TIMEOUT(Ask(thread, QStringLiteral("pkNew")).done, 30000);
    const Answer a = Ask(thread, QStringLiteral("pkNew"));
    QCOMPARE(a.url, Page(QStringLiteral("new.html")));
    QVERIFY(!Ask(thread, QStringLiteral("pkOld")).done);
}

void TestPreviewThread::destroyedWhileRequestHangs() {
    QVERIFY(m_service.Script(QJsonObject{{"path", "/pc/ufile/document"},
                                         {"query", QJsonObject{{"pickcode", "pkA"}}},
                                         {"never_answer", true},
                                         {"times", 1}}));
    auto thread = std::make_unique<CPreviewThread>();
    thread->SetFile(QStringLiteral("20"), QStringLiteral("pkA"));
    QTRY_COMPARE_WITH_TIMEOUT(Requests(QStringLiteral("pkA")), 1, 20000);
    QVERIFY(thread->isRunning());
    // Going interrupts the request; the thread ends on its own, without
    // holding the GUI thread long.
    QElapsedTimer blocked;
    blocked.start();
    thread.reset();
    QVERIFY2(blocked.elapsed() < kGuiWaitBoundMs, qPrintable(QString::number(blocked.elapsed())));
}

QTEST_GUILESS_MAIN(TestPreviewThread)
#include "tst_previewthread.moc"
