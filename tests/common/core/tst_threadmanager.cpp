// The thread registry with real threads: creation by type, tags, stopping,
// the callers' waiting rounds, deletion of finished threads and the
// abandoning of a thread that ignores its stop request.
#include "basethread.h"
#include "threadmanager.h"

#include <QPointer>
#include <QtTest>

#include <atomic>

namespace {
std::atomic<int> g_live{0};          // test threads alive (constructed, not deleted)
std::atomic<bool> g_releaseAll{false};   // lets stubborn threads end

class CountedThread : public CBaseThread {
    Q_OBJECT

public:
    CountedThread() { ++g_live; }
    ~CountedThread() override { --g_live; }
    std::atomic<int> quitCalls{0};
    std::atomic<int> beats{0};
};

// Returns soon after Quit().
class CoopThread : public CountedThread {
    Q_OBJECT

public:
    void run() override {
        CBaseThread::run();
        while (quitCalls.load() == 0) {
            ++beats;
            msleep(1);
        }
    }
    void Quit() override { ++quitCalls; }
};

// Ignores Quit() until the test releases it.
class StubbornThread : public CountedThread {
    Q_OBJECT

public:
    void run() override {
        CBaseThread::run();
        while (!g_releaseAll.load()) {
            ++beats;
            msleep(1);
        }
    }
    void Quit() override { ++quitCalls; }
};

CountedThread* Counted(CBaseThread* t) {
    return qobject_cast<CountedThread*>(t);
}
}   // namespace

class TestThreadManager : public QObject {
    Q_OBJECT

private:
    ThreadManager* tm() { return ThreadManager::GetInstance(); }

private slots:
    void initTestCase() {
        QVERIFY(tm()->RegisterType(THREAD_DEMUX, &ThreadManager::Construct<CoopThread>));
        QVERIFY(tm()->RegisterType(THREAD_PUSH_DECODE, &ThreadManager::Construct<CoopThread>));
        QVERIFY(tm()->RegisterType(THREAD_OPEN, &ThreadManager::Construct<StubbornThread>));
        // THREAD_VIDEODECODE and THREAD_AUDIODECODE stay unregistered.
    }

    // Every test leaves no thread behind: release, hand all to the
    // abandoned list and clean until each test thread is deleted.
    void cleanup() {
        g_releaseAll = true;
        tm()->Destroy();
        QTRY_VERIFY_WITH_TIMEOUT((tm()->CleanThread(), g_live.load() == 0), 10000);
        g_releaseAll = false;
    }

    void cleanupTestCase() { ThreadManager::DestroyInstance(); }

    void createsByType_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("tag");
        QTest::addColumn<QString>("className");
        QTest::newRow("demux") << int(THREAD_DEMUX) << QVariant("demux") << "CoopThread";
        QTest::newRow("open") << int(THREAD_OPEN) << QVariant("http://h/v.mp4") << "StubbornThread";
    }
    void createsByType() {
        QFETCH(int, type);
        QFETCH(QVariant, tag);
        QFETCH(QString, className);
        CBaseThread* t = tm()->CreateThread(type, tag);
        QVERIFY(t);
        QCOMPARE(QString(t->metaObject()->className()), className);
        QCOMPARE(t->GetType(), type);
        QCOMPARE(t->GetData(), tag);
        QVERIFY(t->GetValid());
        QTRY_VERIFY(t->GetThreadId() != 0);   // run() recorded its id
        QVERIFY(t->isRunning());
        QVERIFY(!tm()->IsFinished(type));
    }

    void refusesTypes_data() {
        QTest::addColumn<int>("type");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -1;
        QTest::newRow("above range") << int(THREAD_OPEN) + 1;
        QTest::newRow("unregistered") << int(THREAD_AUDIODECODE);
    }
    void refusesTypes() {
        QFETCH(int, type);
        QVERIFY(!tm()->CreateThread(type, QVariant("x")));
        QVERIFY(tm()->IsFinished(type));
        QCOMPARE(g_live.load(), 0);
        if (type < THREAD_DEMUX || type > THREAD_OPEN)
            QVERIFY(!tm()->RegisterType(type, &ThreadManager::Construct<CoopThread>));
    }

    void emptyRegistry() {
        QVERIFY(tm()->IsFinished(THREAD_VIDEODECODE));
        QVERIFY(tm()->IsAllFinished(0xff));
        QVERIFY(!tm()->QuitExistThread(THREAD_OPEN, 0, 30));
        QVERIFY(!tm()->IsInvalidThreadExist(THREAD_OPEN, QVariant("url"), 0, 30));
    }

    // A valid thread blocks another of its type and tag; a stopped one
    // does not, although it is still registered and running.
    void duplicateTag() {
        const QVariant url("http://h/a.mkv");
        QPointer<CBaseThread> first = tm()->CreateThread(THREAD_OPEN, url);
        QVERIFY(first);
        QVERIFY(!tm()->CreateThread(THREAD_OPEN, url));
        CBaseThread* otherTag = tm()->CreateThread(THREAD_OPEN, QVariant("http://h/b.mkv"));
        QVERIFY(otherTag);
        QVERIFY(tm()->CreateThread(THREAD_DEMUX, url));   // other type, same tag

        tm()->StopThread(THREAD_OPEN, url);
        QVERIFY(!first->GetValid());
        QCOMPARE(Counted(first)->quitCalls.load(), 1);
        QVERIFY(otherTag->GetValid());
        QCOMPARE(Counted(otherTag)->quitCalls.load(), 0);

        CBaseThread* second = tm()->CreateThread(THREAD_OPEN, url);
        QVERIFY(second);
        QVERIFY(second != first);
        QVERIFY(first->isRunning());
        QVERIFY(!tm()->IsFinished(THREAD_OPEN));   // the first one is still registered
    }

    // The media session's rounds: stop, then clean and ask again until no
    // stopped thread is left; a cooperative thread goes long before the limit.
    void waitingRoundsForCooperativeThread() {
        QPointer<CBaseThread> t = tm()->CreateThread(THREAD_DEMUX, QVariant("demux"));
        QVERIFY(t);
        QTRY_VERIFY(Counted(t)->beats.load() > 0);
        tm()->StopThread(THREAD_DEMUX, QVariant("demux"));
        int attempt = 0;
        for (; attempt < 100; ++attempt) {
            tm()->CleanThread();
            if (!tm()->IsInvalidThreadExist(THREAD_DEMUX, QVariant("demux"), attempt, 50))
                break;
            QTest::qWait(10);
        }
        QVERIFY(attempt <= 50);
        QVERIFY(t.isNull());   // finished and deleted, not abandoned
        QVERIFY(tm()->IsFinished(THREAD_DEMUX));
    }

    void invalidExistNeedsTag() {
        CBaseThread* blank = tm()->CreateThread(THREAD_OPEN, QVariant(QString()));
        QVERIFY(blank);
        QVERIFY(tm()->CreateThread(THREAD_OPEN, QVariant("url")));
        tm()->StopThread(THREAD_OPEN, QVariant(QString()));
        tm()->StopThread(THREAD_OPEN, QVariant("url"));
        QVERIFY(!blank->GetValid());
        QVERIFY(!tm()->IsInvalidThreadExist(THREAD_OPEN, QVariant(QString()), 0, 30));
        QVERIFY(!tm()->IsInvalidThreadExist(THREAD_OPEN, QVariant(), 0, 30));
        QVERIFY(tm()->IsInvalidThreadExist(THREAD_OPEN, QVariant("url"), 0, 30));
    }

    // Finished threads anywhere in the list go in one call; running ones stay.
    void cleanDeletesAllFinished() {
        QPointer<CBaseThread> a = tm()->CreateThread(THREAD_DEMUX, QVariant("a"));
        QPointer<CBaseThread> hang = tm()->CreateThread(THREAD_OPEN, QVariant("hang"));
        QPointer<CBaseThread> b = tm()->CreateThread(THREAD_DEMUX, QVariant("b"));
        QPointer<CBaseThread> c = tm()->CreateThread(THREAD_PUSH_DECODE, QVariant("c"));
        QVERIFY(a && hang && b && c);
        tm()->StopThread(THREAD_DEMUX, QVariant("a"));
        tm()->StopThread(THREAD_DEMUX, QVariant("b"));
        tm()->StopThread(THREAD_PUSH_DECODE, QVariant("c"));
        for (CBaseThread* t : {a.data(), b.data(), c.data()})
            QVERIFY(t->wait(5000));
        QVERIFY(!tm()->IsAllFinished(THREAD_OPEN));
        // Types are matched by shared bits: 2 meets only "c", 5 meets 1 and 5.
        QVERIFY(tm()->IsAllFinished(THREAD_PUSH_DECODE));

        tm()->CleanThread();
        QVERIFY(a.isNull());
        QVERIFY(b.isNull());
        QVERIFY(c.isNull());
        QVERIFY(hang);
        QVERIFY(hang->isRunning());
        QCOMPARE(g_live.load(), 1);
    }

    // A thread that ignores Quit() is asked again each round; past the
    // limit it is abandoned (never killed): callers see it gone, it keeps
    // running, and it is deleted once it has finished by itself.
    void abandonsAfterLimit_data() {
        QTest::addColumn<bool>("byTag");
        QTest::newRow("QuitExistThread") << false;
        QTest::newRow("IsInvalidThreadExist") << true;
    }
    void abandonsAfterLimit() {
        QFETCH(bool, byTag);
        const QVariant url("http://h/stuck.mp4");
        auto askAgain = [&](int attempt) {
            return byTag ? tm()->IsInvalidThreadExist(THREAD_OPEN, url, attempt, 30)
                         : tm()->QuitExistThread(THREAD_OPEN, attempt, 30);
        };
        QPointer<CBaseThread> stuck = tm()->CreateThread(THREAD_OPEN, url);
        QVERIFY(stuck);
        CountedThread* counted = Counted(stuck);
        tm()->StopThread(THREAD_OPEN, url);

        for (int attempt = 0; attempt <= 30; ++attempt) {
            tm()->CleanThread();
            QVERIFY2(askAgain(attempt), qPrintable(QString::number(attempt)));
        }
        QCOMPARE(counted->quitCalls.load(), 1 + 31);
        QVERIFY(!tm()->IsFinished(THREAD_OPEN));   // still registered at the limit
        QVERIFY(!tm()->AbandonedRunning(THREAD_OPEN));

        QVERIFY(askAgain(31));                     // abandoned now
        QVERIFY(!askAgain(32));                    // gone for the callers
        QVERIFY(tm()->IsFinished(THREAD_OPEN));
        QVERIFY(!tm()->QuitExistThread(THREAD_OPEN, 33, 30));

        tm()->CleanThread();
        QVERIFY(stuck);                            // running: not deleted
        QVERIFY(stuck->isRunning());
        QVERIFY(!stuck->GetValid());
        QVERIFY(tm()->AbandonedRunning(THREAD_OPEN));
        QVERIFY(!tm()->AbandonedRunning(THREAD_DEMUX));
        const int beats = counted->beats.load();
        QTRY_VERIFY(counted->beats.load() > beats);   // really still working

        QPointer<CBaseThread> next = tm()->CreateThread(THREAD_OPEN, url);
        QVERIFY(next);                             // the caller goes on

        g_releaseAll = true;
        QVERIFY(stuck->wait(5000));
        QVERIFY(!tm()->AbandonedRunning(THREAD_OPEN));   // finished, not yet deleted
        tm()->CleanThread();
        QVERIFY(stuck.isNull());
        QTRY_VERIFY((tm()->CleanThread(), next.isNull()));
    }
};

QTEST_GUILESS_MAIN(TestThreadManager)
#include "tst_threadmanager.moc"
