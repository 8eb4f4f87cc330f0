// 200 open/close cycles while playing: threads, file descriptors and heap
// memory come back to where they were; also after a close that had to leave
// a thread running.
#include "enginetestconsumers.h"
#include "enginetestmedia.h"
#include "enginetestsupport.h"
#include "media.h"
#include "threadmanager.h"

#include <QDir>
#include <QtTest>

#include <cstddef>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's count of live heap bytes (its malloc replaces glibc's).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {
int Entries(const char* dir) {
    return QDir(QString::fromLatin1(dir)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
}

qint64 HeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<qint64>(__sanitizer_get_current_allocated_bytes());
#else
    return static_cast<qint64>(mallinfo2().uordblks);
#endif
}
}   // namespace

class TestMediaCycles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EngineTest::Init(); }
    void cycles();
    void threadLeftRunningLeavesNothing();

private:
    void Cycle(const QString& path);
};

void TestMediaCycles::Cycle(const QString& path) {
    Media* media = Media::GetInstance();
    const int before = TestConsumers::Take().videoFrames;
    QCOMPARE(media->Open(path), 0);
    QVERIFY(EngineTest::WaitUntil([before] { return TestConsumers::Take().videoFrames > before + 2; }, 20000));
    QCOMPARE(media->Close(), 0);
}

void TestMediaCycles::cycles() {
    const QString path = TestMedia::Path("h264_aac.mp4");
    QVERIFY(!path.isEmpty());
    TestConsumers::SetPace(4);
    for (int i = 0; i < 10; ++i)   // warm-up: lazily made objects of Qt and FFmpeg
        Cycle(path);
    const int threads = Entries("/proc/self/task");
    const int fds = Entries("/proc/self/fd");
    const qint64 heap = HeapBytes();
    for (int i = 0; i < 200; ++i) {
        Cycle(path);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QString("cycle %1").arg(i)));
    }
    // A thread of the last cycle may still be on its way out (a loaded
    // machine may hold it there a while); one that stays is a leak.
    QTRY_COMPARE_WITH_TIMEOUT(Entries("/proc/self/task"), threads, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(Entries("/proc/self/fd"), fds, 20000);
    const qint64 grown = HeapBytes() - heap;
    QVERIFY2(grown < 2 * 1024 * 1024, qPrintable(QString("heap grew by %1 bytes").arg(grown)));
}

// A render thread that takes longer to stop than a close waits (a sound
// device slow to let go on a loaded machine) is left to end on its own, and
// the session's contexts with it; once it has ended, the next close frees
// them: the file the session read is closed.
void TestMediaCycles::threadLeftRunningLeavesNothing() {
    const QString path = TestMedia::Path("h264_aac.mp4");
    QVERIFY(!path.isEmpty());
    TestConsumers::SetPace(4);
    Cycle(path);
    const int fds = Entries("/proc/self/fd");
    Media* media = Media::GetInstance();
    const int before = TestConsumers::Take().videoFrames;
    QCOMPARE(media->Open(path), 0);
    QVERIFY(EngineTest::WaitUntil([before] { return TestConsumers::Take().videoFrames > before + 2; }, 20000));
    // Longer than the close waits (5 s) on any machine.
    TestConsumers::SetStopDelay(12000);
    QCOMPARE(media->Close(), 0);
    TestConsumers::SetStopDelay(0);
    ThreadManager* tm = ThreadManager::GetInstance();
    QVERIFY(tm->AbandonedRunning(THREAD_VIDEODECODE) || tm->AbandonedRunning(THREAD_AUDIODECODE));
    QVERIFY(EngineTest::WaitUntil([tm] {
        return !tm->AbandonedRunning(THREAD_VIDEODECODE) && !tm->AbandonedRunning(THREAD_AUDIODECODE);
    }, 60000));
    Cycle(path);
    QTRY_COMPARE_WITH_TIMEOUT(Entries("/proc/self/fd"), fds, 20000);
}

QTEST_GUILESS_MAIN(TestMediaCycles)
#include "tst_mediacycles.moc"
